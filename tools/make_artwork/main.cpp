/*
 * Command-line entry that creates the data folder, has DrawAllArtwork fill it and reports the
 * count, exiting with 2 for wrong usage and 1 for a failure.
 */
#include "artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which picks its platform when constructed; offscreen needs
    // no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_artwork <data folder>\n");
        return 2;
    }
    const QString dir = args.at(1);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
        return 1;
    }
    const QStringList written = DrawAllArtwork(dir);
    if (written.isEmpty()) {
        std::fprintf(stderr, "failed to write the pictures into %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("%d pictures written to %s\n", int(written.size()), qPrintable(dir));
    return 0;
}
