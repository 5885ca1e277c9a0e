#include "app/symbol_fonts.h"

#include "app/app_state.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStandardPaths>

namespace {

// The file in folder whose name matches fileName without regard to case; "" when none.
QString findFont(const QString& folder, const QString& fileName)
{
    QDir dir(folder);
    if (!dir.exists())
        return QString();
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& n : names)
        if (n.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return QString();
}

int16_t registerFont(const QStringList& folders, const QString& fileName)
{
    for (const QString& folder : folders) {
        const QString path = findFont(folder, fileName);
        if (path.isEmpty())
            continue;
        if (QFontDatabase::addApplicationFont(path) >= 0)
            return -1;
    }
    return 0;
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

void RegisterSymbolFonts(AppState& state) { RegisterSymbolFonts(state, SymbolFontFolders(state.AppDir)); }

void RegisterSymbolFonts(AppState& state, const QStringList& folders)
{
    state.NameFontInstalled = registerFont(folders, QString::fromLatin1(NameFontFile));
    state.SymbolFontInstalled = registerFont(folders, QString::fromLatin1(SymbolFontFile));
}
