/*
 * Turns a QImage into GIF89a bytes in memory and writes them to a path. EncodeGif has buildPalette
 * choose the colours together with a shift, then masks each opaque pixel with that same shift to
 * find its index. BitWriter packs the indices as 9-bit codes, which follow the header and colour
 * table in length-prefixed blocks.
 */
#include "gif_writer.h"

#include <QFile>
#include <QHash>
#include <QVector>

namespace {

// Collects the opaque colours, dropping low bits until at most 255 remain.
QVector<QRgb> buildPalette(const QImage& img, int& shift)
{
    // Each pass clears one more low bit per channel and recounts. At shift 6 a channel has 4
    // levels left, so 64 colours at most, and the limit is met.
    for (shift = 0; shift <= 6; ++shift) {
        QHash<QRgb, int> seen;
        bool tooMany = false;
        for (int y = 0; y < img.height() && !tooMany; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                if (qAlpha(line[x]) < 128)
                    continue;
                const int mask = (0xFF << shift) & 0xFF;
                QRgb c = qRgb(qRed(line[x]) & mask, qGreen(line[x]) & mask, qBlue(line[x]) & mask);
                if (!seen.contains(c)) {
                    seen.insert(c, seen.size());
                    // Stops at the 256th colour, since index 0 is kept for transparent pixels.
                    if (seen.size() > 255) {
                        tooMany = true;
                        break;
                    }
                }
            }
        }
        if (!tooMany) {
            QVector<QRgb> palette(seen.size());
            for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                palette[it.value()] = it.key();
            return palette;
        }
    }
    return {};
}

// Bit packer for the LZW code stream.
class BitWriter {
public:
    // Packs low bits first. From empty, 256 in 9 bits emits 0x00 and keeps a 1; a following code 1
    // makes 3, emitted as 0x03 with 2 bits left.
    void put(int code, int bits)
    {
        acc_ |= quint32(code) << nbits_;
        nbits_ += bits;
        while (nbits_ >= 8) {
            bytes_.append(char(acc_ & 0xFF));
            acc_ >>= 8;
            nbits_ -= 8;
        }
    }
    QByteArray finish()
    {
        if (nbits_ > 0)
            bytes_.append(char(acc_ & 0xFF));
        acc_ = 0;
        nbits_ = 0;
        return bytes_;
    }

private:
    QByteArray bytes_;
    quint32 acc_ = 0;
    int nbits_ = 0;
};

// Low byte first, as GIF stores its 16-bit numbers: 300 becomes 0x2C, 0x01.
void putWord(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

} // namespace

QByteArray EncodeGif(const QImage& source)
{
    // The scan line casts rely on this format's one QRgb per pixel.
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    int shift = 0;
    QVector<QRgb> palette = buildPalette(img, shift);
    // Index 0 is the transparent colour; real colours follow.
    QHash<QRgb, int> index;
    for (int i = 0; i < palette.size(); ++i)
        index.insert(palette[i], i + 1);
    const int mask = (0xFF << shift) & 0xFF;

    QByteArray out("GIF89a");
    putWord(out, img.width());
    putWord(out, img.height());
    out.append(char(0xF7)); // global table of 256 colours, 8 bits per channel
    out.append(char(0));    // background index
    out.append(char(0));    // no aspect ratio
    // The header promises 256 entries, so those past the palette are filled with white.
    for (int i = 0; i < 256; ++i) {
        QRgb c = (i == 0 || i > palette.size()) ? qRgb(255, 255, 255) : palette[i - 1];
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Graphic control extension: colour 0 is transparent.
    out.append(QByteArray::fromHex("21F904010000"));
    out.append(char(0));
    out.append(char(0));
    // Image descriptor.
    out.append(char(0x2C));
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, img.width());
    putWord(out, img.height());
    out.append(char(0));

    // LZW with 8-bit literals only: a clear code is sent often enough that
    // the code width never grows beyond 9 bits.
    const int minCodeSize = 8;
    const int clearCode = 256;
    const int endCode = 257;
    out.append(char(minCodeSize));
    BitWriter bits;
    bits.put(clearCode, 9);
    int sinceClear = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            int code = 0;
            if (qAlpha(line[x]) >= 128) {
                // Needs the mask buildPalette ended with; a colour not in the index would come out
                // as 0, transparent.
                QRgb c = qRgb(qRed(line[x]) & mask, qGreen(line[x]) & mask, qBlue(line[x]) & mask);
                code = index.value(c, 0);
            }
            bits.put(code, 9);
            // 250 codes after a clear add at most 249 table entries, 258 to 506, below the 512
            // where codes would need 10 bits.
            if (++sinceClear == 250) {
                bits.put(clearCode, 9);
                sinceClear = 0;
            }
        }
    }
    bits.put(endCode, 9);
    const QByteArray data = bits.finish();
    // A block's length is one byte, so 600 bytes are split into 255, 255 and 90.
    for (int pos = 0; pos < data.size(); pos += 255) {
        const int n = qMin(255, int(data.size()) - pos);
        out.append(char(n));
        out.append(data.mid(pos, n));
    }
    out.append(char(0));    // end of image data
    out.append(char(0x3B)); // trailer
    return out;
}

bool WriteGif(const QImage& image, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = EncodeGif(image);
    return f.write(bytes) == bytes.size();
}
