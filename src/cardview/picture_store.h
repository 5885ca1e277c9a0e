#pragma once

// FindFileIgnoringCase lives with the other path helpers.
#include "app/path_helpers.h"

#include <QImage>
#include <QString>

// The program's built-in pictures (card frames, colour symbols, edition
// symbols, split cards, card backs), read by name from the files
// "<name>.png" of the application folder's data/graphics folder. Names and
// folder names are compared without regard to case. A build tree that has no
// application folder with pictures yet falls back to the source tree's
// data/graphics folder.
class PictureStore {
public:
    // The picture file for a name, "" when there is none.
    static QString PictureFile(const QString& appDir, const QString& name);
    // The picture for a name; a null image when there is none or it cannot be read.
    static QImage Picture(const QString& appDir, const QString& name);
};

