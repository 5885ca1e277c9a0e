// Builds the databases the program ships from their text sources, with the
// program's own database code:
//
//   build_data <data source folder> <output folder>
//       master.txt -> master.mdb, language.txt -> Language.mdb,
//       rulings.txt -> Rulings.Dat (its cards checked against master.txt)
//   build_data --table <card list text> <database file>
//       one card list (master, inventory or deck text, as tools/gen_master
//       writes them) -> a card database of that kind
//
// Any bad row stops the run with a message and a non-zero exit; the outputs
// are then left as they were.
#include "card_text_file.h"

#include "db/db_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: build_data <data source folder> <output folder>\n"
                 "       build_data --table <card list text> <database file>\n");
    return 2;
}

int failed(const QString& error)
{
    std::fprintf(stderr, "build_data: %s\n", qPrintable(error));
    return 1;
}

// The file is built under a temporary name and published over Target only
// when every file of the run has been built.
QString buildName(const QString& target) { return target + QStringLiteral(".build"); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    QString error;

    if (args.size() == 4 && args.at(1) == QLatin1String("--table")) {
        const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(args.at(3)));
        CardTextFile file;
        if (!ReadCardTextFile(args.at(2), &file, &error))
            return failed(error);
        RemoveDatabaseFiles(buildName(target));
        if (!WriteCardDatabase(file, buildName(target), &error))
            return failed(error);
        if (!PublishDatabase(buildName(target), target, &error))
            return failed(error);
        return 0;
    }
    if (args.size() != 3 || args.at(1).startsWith(QLatin1Char('-')))
        return usage();

    const QDir source(args.at(1));
    const QDir out(args.at(2));
    if (!QDir().mkpath(out.absolutePath()))
        return failed(QStringLiteral("cannot create the folder ") + out.absolutePath());

    const QString master = out.absoluteFilePath(QStringLiteral("master.mdb"));
    const QString language = out.absoluteFilePath(QStringLiteral("Language.mdb"));
    const QString rulings = out.absoluteFilePath(QStringLiteral("Rulings.Dat"));
    for (const QString& target : {master, language, rulings})
        RemoveDatabaseFiles(buildName(target));
    auto cleanUp = [&]() {
        for (const QString& target : {master, language, rulings})
            RemoveDatabaseFiles(buildName(target));
    };

    CardTextFile masterText;
    CardTextFile languageText;
    if (!ReadCardTextFile(source.absoluteFilePath(QStringLiteral("master.txt")), &masterText, &error))
        return failed(error);
    if (masterText.Kind != DatabaseKind::Master)
        return failed(masterText.Path + QStringLiteral(": not a master card list"));
    if (!ReadCardTextFile(source.absoluteFilePath(QStringLiteral("language.txt")), &languageText, &error))
        return failed(error);
    if (languageText.Kind != DatabaseKind::Language)
        return failed(languageText.Path + QStringLiteral(": not a list of foreign card names"));

    QStringList cardNames;
    for (const QStringList& row : masterText.Rows)
        cardNames << row.at(0);

    if (!WriteCardDatabase(masterText, buildName(master), &error) ||
        !WriteCardDatabase(languageText, buildName(language), &error) ||
        !WriteRulingsDatabase(source.absoluteFilePath(QStringLiteral("rulings.txt")), cardNames,
                              buildName(rulings), &error)) {
        cleanUp();
        return failed(error);
    }
    for (const QString& target : {master, language, rulings}) {
        if (!PublishDatabase(buildName(target), target, &error)) {
            cleanUp();
            return failed(error);
        }
    }
    return 0;
}
