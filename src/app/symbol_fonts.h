#pragma once

#include <QString>
#include <QStringList>

struct AppState;

// The two symbol fonts the grids, the card view and printing may use.
inline constexpr const char* NameFontFile = "magic.ttf";
inline constexpr const char* NameFontFace = "Goudy Medieval";
inline constexpr const char* SymbolFontFile = "magis___.ttf";
inline constexpr const char* SymbolFontFace = "MagicSymbols";

// The folders searched for the font files, in order: AppDir + "fonts/", then
// the user's font folders.
QStringList SymbolFontFolders(const QString& appDir);

// Registers "magic.ttf" and "magis___.ttf" for this process from the first
// folder of SymbolFontFolders that holds them (file names matched without
// regard to case) and sets NameFontInstalled and SymbolFontInstalled: -1 when
// the font was registered, else 0. A missing or unusable file leaves its flag
// at 0 without a message.
void RegisterSymbolFonts(AppState& state);
void RegisterSymbolFonts(AppState& state, const QStringList& folders);
