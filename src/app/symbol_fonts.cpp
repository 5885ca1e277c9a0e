#include "app/symbol_fonts.h"

#include "app/app_state.h"
#include "platform/richtext/font_substitution.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QStandardPaths>

namespace {

// The file in folder whose name matches fileName without regard to case; "" when none.
QString findFont(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty())
        return QString();
    QDir dir(folder);
    if (!dir.exists())
        return QString();
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& n : names)
        if (n.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return QString();
}

// The font is read into memory, so that it stays usable for the whole run
// whatever becomes of its file.
bool registerFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QFontDatabase::addApplicationFontFromData(file.readAll()) >= 0;
}

bool registerFont(const QStringList& folders, const QString& fileName)
{
    for (const QString& folder : folders)
        if (registerFile(findFont(folder, fileName)))
            return true;
    return false;
}

bool familyInstalled(const QString& family)
{
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Our font stands in for the face the documents and settings name. The
// substitute is set before the font is added, since adding a font clears
// the font caches that may hold an earlier fallback.
bool registerStandIn(const QString& face, const QString& family, const QString& path, bool systemFontToo)
{
    QFont::removeSubstitutions(face);
    QFont::insertSubstitution(face, family);
    if (registerFile(path) || (systemFontToo && familyInstalled(family)))
        return true;
    QFont::removeSubstitutions(face);
    return false;
}

} // namespace

QStringList SymbolFontFolders(const QString& appDir)
{
    QStringList folders;
    folders << appDir + QStringLiteral("fonts/");
    const QString home = QDir::homePath();
    folders << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/fonts/");
    folders << home + QStringLiteral("/.fonts/");
    folders.removeDuplicates();
    return folders;
}

QString ShippedFontFolder(const QString& appDir) { return appDir + QStringLiteral("data/fonts/"); }

void RegisterSymbolFonts(AppState& state)
{
    RegisterSymbolFonts(state, SymbolFontFolders(state.AppDir), ShippedFontFolder(state.AppDir));
}

void RegisterSymbolFonts(AppState& state, const QStringList& folders, const QString& shippedFolder)
{
    bool name = registerFont(folders, QString::fromLatin1(NameFontFile));
    if (!name && !shippedFolder.isEmpty())
        name = registerStandIn(QString::fromLatin1(NameFontFace), QString::fromLatin1(ShippedNameFontFamily),
                               findFont(shippedFolder, QString::fromLatin1(ShippedNameFontFile)), true);
    bool symbol = registerFont(folders, QString::fromLatin1(SymbolFontFile));
    if (!symbol && !shippedFolder.isEmpty())
        symbol = registerStandIn(QString::fromLatin1(SymbolFontFace), QString::fromLatin1(ShippedSymbolFontFamily),
                                 findFont(shippedFolder, QString::fromLatin1(ShippedSymbolFontFile)), false);
    // The faces' families are looked up again with these fonts in place.
    richtext::ForgetInstalledFontFamilies();
    state.NameFontInstalled = name ? -1 : 0;
    state.SymbolFontInstalled = symbol ? -1 : 0;
}
