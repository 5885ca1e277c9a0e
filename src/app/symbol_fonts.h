#pragma once

#include <QString>
#include <QStringList>

struct AppState;

// The two symbol fonts the grids, the card view and printing may use.
inline constexpr const char* NameFontFile = "magic.ttf";
inline constexpr const char* NameFontFace = "Goudy Medieval";
inline constexpr const char* SymbolFontFile = "magis___.ttf";
inline constexpr const char* SymbolFontFace = "MagicSymbols";

// Our own stand-ins, used when the user has not got those files: the
// mana-symbol font of our own drawing (same character meanings) and an
// openly licensed card-name face. Both are shipped with the data and copied
// into AppDir + "data/fonts/" on the first start; the card-name face may
// also be installed on the system.
inline constexpr const char* ShippedSymbolFontFile = "quorvane-mana.ttf";
inline constexpr const char* ShippedSymbolFontFamily = "Quorvane Mana";
inline constexpr const char* ShippedNameFontFile = "GoudyBookletter1911.otf";
inline constexpr const char* ShippedNameFontFamily = "Goudy Bookletter 1911";

// The folders searched for the user's font files, in order: AppDir + "fonts/",
// then the user's font folders.
QStringList SymbolFontFolders(const QString& appDir);

// The folder of our shipped fonts: AppDir + "data/fonts/".
QString ShippedFontFolder(const QString& appDir);

// Registers "magic.ttf" and "magis___.ttf" for this process from the first
// folder of `folders` that holds them (file names matched without regard to
// case). A font the user has not got is replaced by our own from
// `shippedFolder` (the card-name face also from the system's fonts), and its
// face name is made to resolve to ours wherever it is asked for. Sets
// NameFontInstalled and SymbolFontInstalled: -1 when a font was registered,
// else 0. A missing or unusable file leaves its flag at 0 without a message.
void RegisterSymbolFonts(AppState& state);
void RegisterSymbolFonts(AppState& state, const QStringList& folders, const QString& shippedFolder = QString());
