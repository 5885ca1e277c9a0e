#pragma once

#include <QByteArray>
#include <QImage>

// Writes an image as a GIF89a file. Qt reads GIF but cannot write it, so the
// edition symbols that carry a .gif name are encoded here. Pixels with alpha
// below 128 become transparent; colours are reduced to at most 255 entries.
QByteArray EncodeGif(const QImage& image);
bool WriteGif(const QImage& image, const QString& path);
