/*
 * Builds a complete TrueType font in memory and returns it as one byte string. Each table is
 * assembled in a big-endian byte buffer. Glyphs are walked once to fill the outline, offset and
 * metric tables and to gather the extremes that the header tables need, so those headers are built
 * afterwards. The directory, with a checksum and offset for each table, goes in front of the
 * padded table data, and a whole-file checksum is patched into the finished bytes last. Input that
 * breaks one of the checks raises std::invalid_argument, so no partial font is returned.
 */
#include "truetype_writer.h"

#include <algorithm>
#include <climits>
#include <map>
#include <stdexcept>
#include <utility>

namespace ttf {
namespace {

// Append-only buffer. The wider writers all go through U8, high byte first, which gives the
// big-endian order that TrueType requires. The unsigned writers silently keep the low bits, so
// callers must check ranges themselves; only I16 throws.
class Bytes {
public:
    void U8(unsigned v) { s_.push_back(char(v & 0xFF)); }
    void U16(unsigned v)
    {
        U8(v >> 8);
        U8(v);
    }
    void I16(int v)
    {
        if (v < -32768 || v > 32767)
            throw std::invalid_argument("a value does not fit 16 bits");
        // Two's complement: -1 is stored as FF FF.
        U16(unsigned(v) & 0xFFFF);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void I64(int64_t v)
    {
        U32(uint32_t(uint64_t(v) >> 32));
        U32(uint32_t(uint64_t(v) & 0xFFFFFFFFu));
    }
    // Takes exactly four characters and no terminator, so the tag must have at least four.
    void Tag(const char* t) { s_.append(t, 4); }
    void Append(const std::string& s) { s_ += s; }
    void PadTo4()
    {
        while (s_.size() % 4)
            U8(0);
    }
    size_t Size() const { return s_.size(); }
    const std::string& Str() const { return s_; }
    std::string& Str() { return s_; }

private:
    std::string s_;
};

// Sums the data as big-endian 32-bit words, wrapping on overflow. Missing bytes of the last word
// count as zero, so a table has the same sum before and after its padding.
uint32_t Checksum(const std::string& data)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? uint8_t(data[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// Starts inverted, with minimum above maximum, so the first point added sets all four sides and an
// untouched box reads as empty.
struct Box {
    int XMin = INT_MAX, YMin = INT_MAX, XMax = INT_MIN, YMax = INT_MIN;
    bool Empty() const { return XMin > XMax; }
    void Add(int x, int y)
    {
        XMin = std::min(XMin, x);
        YMin = std::min(YMin, y);
        XMax = std::max(XMax, x);
        YMax = std::max(YMax, y);
    }
    void Add(const Box& b)
    {
        // Merging an empty box would feed INT_MAX and INT_MIN into the sides and ruin the result.
        if (!b.Empty()) {
            Add(b.XMin, b.YMin);
            Add(b.XMax, b.YMax);
        }
    }
};

// Off-curve control points count too, so the box encloses the curves but may be larger than they
// are.
Box BoxOf(const Glyph& g)
{
    Box b;
    for (const Contour& c : g.Contours)
        for (const Point& p : c)
            b.Add(p.X, p.Y);
    return b;
}

// Encodes one glyph record, or nothing for a glyph without contours, such as a space. Its two
// neighbouring loca offsets are then equal, which is how the format marks a glyph with no outline.
std::string GlyphData(const Glyph& g, const Box& box)
{
    Bytes out;
    if (g.Contours.empty())
        return {};
    out.I16(int(g.Contours.size()));
    out.I16(box.XMin);
    out.I16(box.YMin);
    out.I16(box.XMax);
    out.I16(box.YMax);
    // Contours are stored by the index of their last point, counted through the whole glyph:
    // contours of 4 and 3 points give 3 and 6.
    int end = -1;
    for (const Contour& c : g.Contours) {
        if (c.size() < 2)
            throw std::invalid_argument("an outline needs two points at least");
        end += int(c.size());
        out.U16(unsigned(end));
    }
    out.U16(0); // no instructions
    for (const Contour& c : g.Contours)
        for (const Point& p : c)
            out.U8(p.OnCurve ? 1 : 0); // coordinates as 16-bit deltas
    // Deltas run on across contour boundaries; only the switch from x to y resets them. X values
    // 100, 300, 250 are stored as 100, 200, -50. A step must fit 16 bits as well, so going from
    // -20000 to 20000 throws although both ends fit.
    int last = 0;
    for (const Contour& c : g.Contours)
        for (const Point& p : c) {
            out.I16(p.X - last);
            last = p.X;
        }
    last = 0;
    for (const Contour& c : g.Contours)
        for (const Point& p : c) {
            out.I16(p.Y - last);
            last = p.Y;
        }
    // Keeps the start of every glyph in glyf on a multiple of four.
    out.PadTo4();
    return out.Str();
}

// Exponent of the largest power of two not above n, for the binary-search fields: 10 gives 3. Both
// 0 and 1 give 0.
int Log2Floor(unsigned n)
{
    int e = 0;
    while ((2u << e) <= n)
        ++e;
    return e;
}

// Groups the characters into runs where code and glyph number rise together. The map's ascending
// order is what makes runs adjacent and leaves the segments sorted, as the format demands.
std::string CmapTable(const std::map<char32_t, int>& map)
{
    struct Segment {
        unsigned Start, End;
        int Delta;
    };
    std::vector<Segment> segments;
    for (const auto& [code, glyph] : map) {
        const int delta = glyph - int(code);
        // With 65 to glyph 1 and 66 to glyph 2, both deltas are -64 and share a segment; 67 to
        // glyph 5 has delta -62 and starts a new one.
        if (!segments.empty() && segments.back().End + 1 == code && segments.back().Delta == delta)
            segments.back().End = code;
        else
            segments.push_back({unsigned(code), unsigned(code), delta});
    }
    // The format needs a closing segment at 0xFFFF. Delta 1 wraps it to glyph 0.
    segments.push_back({0xFFFF, 0xFFFF, 1});
    const unsigned segCount = unsigned(segments.size());
    const unsigned searchRange = 2u << Log2Floor(segCount);
    Bytes sub;
    sub.U16(4);
    sub.U16(16 + 8 * segCount);
    sub.U16(0);
    sub.U16(segCount * 2);
    sub.U16(searchRange);
    sub.U16(unsigned(Log2Floor(segCount)));
    sub.U16(segCount * 2 - searchRange);
    for (const Segment& s : segments)
        sub.U16(s.End);
    sub.U16(0);
    for (const Segment& s : segments)
        sub.U16(s.Start);
    // Masked instead of written with I16, because readers add the delta modulo 65536. Code 0xE000
    // to glyph 1 has delta -57343, stored as 8193, and 57344 + 8193 wraps to 1.
    for (const Segment& s : segments)
        sub.U16(unsigned(s.Delta) & 0xFFFF);
    // A zero range offset tells readers to use the delta alone.
    for (size_t i = 0; i < segments.size(); ++i)
        sub.U16(0);

    Bytes out;
    out.U16(0);
    out.U16(2);
    out.U16(0); // Unicode, BMP
    out.U16(3);
    // Both encoding records point at the same subtable, just past the 4-byte header and two 8-byte
    // records.
    out.U32(20);
    out.U16(3); // Windows, Unicode BMP
    out.U16(1);
    out.U32(20);
    out.Append(sub.Str());
    return out.Str();
}

// Widens each character with a zero high byte, which is valid UTF-16 only for ASCII; the cast
// makes negative chars fail the check as well.
std::string Utf16BE(const std::string& ascii)
{
    std::string s;
    for (char c : ascii) {
        if (uint8_t(c) > 0x7E)
            throw std::invalid_argument("names are plain ASCII");
        s.push_back(0);
        s.push_back(c);
    }
    return s;
}

std::string NameTable(const FontInfo& info)
{
    const std::string full = info.Style == "Regular" ? info.Family : info.Family + " " + info.Style;
    // Kept in ascending id order, since name records must be sorted.
    const std::vector<std::pair<int, std::string>> names = {
        {0, info.Copyright},
        {1, info.Family},
        {2, info.Style},
        {3, info.Family + " " + info.Style + " " + info.Version},
        {4, full},
        {5, info.Version},
        {6, info.PostScriptName},
        {13, info.License},
    };
    Bytes out;
    out.U16(0);
    out.U16(unsigned(names.size()));
    out.U16(unsigned(6 + 12 * names.size()));
    std::string strings;
    for (const auto& [id, text] : names) {
        const std::string encoded = Utf16BE(text);
        out.U16(3);
        out.U16(1);
        out.U16(0x409);
        out.U16(unsigned(id));
        out.U16(unsigned(encoded.size()));
        // Offsets count from the start of the string storage, so this must be written before the
        // text is appended.
        out.U16(unsigned(strings.size()));
        strings += encoded;
    }
    out.Append(strings);
    return out.Str();
}

} // namespace

// The character map is checked first, then the outlines are measured, then the tables that depend
// on both are written.
std::string WriteFont(const FontInfo& info, const std::vector<Glyph>& glyphs)
{
    if (glyphs.empty())
        throw std::invalid_argument("a font needs the missing-character glyph");
    if (glyphs.size() > 65535)
        throw std::invalid_argument("too many glyphs");

    // Character map.
    std::map<char32_t, int> cmap;
    for (size_t i = 1; i < glyphs.size(); ++i)
        for (char32_t c : glyphs[i].Characters) {
            // 0xFFFF itself is refused too, because the closing cmap segment occupies it.
            if (c >= 0xFFFF)
                throw std::invalid_argument("a character outside the Basic Multilingual Plane");
            // Also throws when one glyph lists the same character twice.
            if (!cmap.emplace(c, int(i)).second)
                throw std::invalid_argument("a character is mapped twice");
        }

    // Outlines and metrics.
    Bytes glyf, loca, hmtx;
    Box fontBox;
    int advanceMax = 0, minLsb = INT_MAX, minRsb = INT_MAX, maxExtent = INT_MIN;
    int maxPoints = 0, maxContours = 0;
    long widthSum = 0;
    int widthCount = 0;
    for (const Glyph& g : glyphs) {
        const Box box = BoxOf(g);
        // Taken before the append, so it is where this glyph starts.
        loca.U32(uint32_t(glyf.Size()));
        glyf.Append(GlyphData(g, box));
        if (g.Advance < 0 || g.Advance > 65535)
            throw std::invalid_argument("advance out of range");
        hmtx.U16(unsigned(g.Advance));
        hmtx.I16(box.Empty() ? 0 : box.XMin);
        advanceMax = std::max(advanceMax, g.Advance);
        // Zero-width glyphs stay out of the average: advances 600, 0 and 500 give 550.
        if (g.Advance > 0) {
            widthSum += g.Advance;
            ++widthCount;
        }
        if (!box.Empty()) {
            fontBox.Add(box);
            minLsb = std::min(minLsb, box.XMin);
            minRsb = std::min(minRsb, g.Advance - box.XMax);
            maxExtent = std::max(maxExtent, box.XMax);
            int points = 0;
            for (const Contour& c : g.Contours)
                points += int(c.size());
            maxPoints = std::max(maxPoints, points);
            maxContours = std::max(maxContours, int(g.Contours.size()));
        }
    }
    // One extra entry marks the end of the last glyph, so loca holds one more offset than there
    // are glyphs.
    loca.U32(uint32_t(glyf.Size()));
    // Without any outline the extremes still hold their INT_MAX and INT_MIN start values, which
    // I16 would reject.
    if (fontBox.Empty()) {
        fontBox.Add(0, 0);
        minLsb = minRsb = maxExtent = 0;
    }
    // One flag feeds both head and OS/2, so the two tables agree. It follows the weight, not the
    // style name.
    const bool bold = info.Weight >= 700;

    Bytes head;
    head.U32(0x00010000);
    head.U32(0x00010000);
    head.U32(0); // checksum adjustment, set at the end
    head.U32(0x5F0F3CF5);
    head.U16(0x000B);
    head.U16(unsigned(info.UnitsPerEm));
    head.I64(0); // created: fixed, so that the file is the same on every run
    head.I64(0); // modified
    head.I16(fontBox.XMin);
    head.I16(fontBox.YMin);
    head.I16(fontBox.XMax);
    head.I16(fontBox.YMax);
    head.U16(bold ? 1 : 0);
    head.U16(8);
    head.I16(2);
    head.I16(1); // long offsets in loca
    head.I16(0);

    Bytes hhea;
    hhea.U32(0x00010000);
    hhea.I16(info.Ascender);
    hhea.I16(info.Descender);
    hhea.I16(0);
    hhea.U16(unsigned(advanceMax));
    hhea.I16(minLsb);
    hhea.I16(minRsb);
    hhea.I16(maxExtent);
    hhea.I16(1);
    hhea.I16(0);
    hhea.I16(0);
    for (int i = 0; i < 4; ++i)
        hhea.I16(0);
    hhea.I16(0);
    // Equal to the glyph count because hmtx stores a full advance and bearing pair for every
    // glyph.
    hhea.U16(unsigned(glyphs.size()));

    Bytes maxp;
    maxp.U32(0x00010000);
    maxp.U16(unsigned(glyphs.size()));
    maxp.U16(unsigned(maxPoints));
    maxp.U16(unsigned(maxContours));
    maxp.U16(0);
    maxp.U16(0);
    maxp.U16(2);
    for (int i = 0; i < 8; ++i)
        maxp.U16(0);

    // Widened to cover outlines that pass the nominal limits. The descent is counted positive
    // downwards: descender -200 with a lowest point of -250 gives 250.
    const int winAscent = std::max(info.Ascender, fontBox.YMax);
    const int winDescent = std::max(-info.Descender, -fontBox.YMin);
    Bytes os2;
    os2.U16(4);
    os2.I16(widthCount ? int(widthSum / widthCount) : 0);
    os2.U16(unsigned(info.Weight));
    os2.U16(5);
    os2.U16(0); // installable
    for (int v : {650, 600, 0, 75, 650, 600, 0, 350})
        os2.I16(v);
    os2.I16(50);
    os2.I16(300);
    os2.I16(0);
    for (int i = 0; i < 10; ++i)
        os2.U8(0);
    os2.U32(0x3); // Basic Latin, Latin-1 Supplement
    os2.U32(0);
    os2.U32(0);
    os2.U32(0);
    os2.Tag("QRVN");
    os2.U16(bold ? 0x20 : 0x40);
    os2.U16(cmap.empty() ? 0 : unsigned(cmap.begin()->first));
    os2.U16(cmap.empty() ? 0 : unsigned(cmap.rbegin()->first));
    os2.I16(info.Ascender);
    os2.I16(info.Descender);
    os2.I16(0);
    os2.U16(unsigned(winAscent));
    os2.U16(unsigned(winDescent));
    os2.U32(0x1); // Latin 1
    os2.U32(0);
    // These two heights are proportions of the ascender, not measured from glyphs: 800 gives 400
    // and 560.
    os2.I16(info.Ascender / 2);
    os2.I16(info.Ascender * 7 / 10);
    os2.U16(0);
    os2.U16(32);
    os2.U16(0);

    Bytes post;
    post.U32(0x00030000);
    post.U32(0);
    post.I16(-100);
    post.I16(50);
    for (int i = 0; i < 5; ++i)
        post.U32(0);

    // Tables in tag order.
    const std::vector<std::pair<const char*, std::string>> tables = {
        {"OS/2", os2.Str()},   {"cmap", CmapTable(cmap)}, {"glyf", glyf.Str()},       {"head", head.Str()},
        {"hhea", hhea.Str()},  {"hmtx", hmtx.Str()},      {"loca", loca.Str()},       {"maxp", maxp.Str()},
        {"name", NameTable(info)}, {"post", post.Str()},
    };
    const unsigned n = unsigned(tables.size());
    // For the 10 tables here: 16 << 3 = 128, exponent 3, remainder 160 - 128 = 32.
    const unsigned searchRange = 16u << Log2Floor(n);
    Bytes file;
    file.U32(0x00010000);
    file.U16(n);
    file.U16(searchRange);
    file.U16(unsigned(Log2Floor(n)));
    file.U16(n * 16 - searchRange);
    size_t offset = 12 + 16 * tables.size();
    size_t headOffset = 0;
    for (const auto& [tag, data] : tables) {
        file.Tag(tag);
        file.U32(Checksum(data));
        file.U32(uint32_t(offset));
        file.U32(uint32_t(data.size()));
        if (std::string(tag, 4) == "head")
            headOffset = offset;
        // Rounds up just as PadTo4 does in the next loop, and the two must agree or the directory
        // points at wrong bytes. The 54 bytes of head take up 56, while the directory keeps the
        // unpadded size.
        offset += (data.size() + 3) / 4 * 4;
    }
    for (const auto& [tag, data] : tables) {
        file.Append(data);
        file.PadTo4();
    }
    // Computed while the adjustment field is still zero. Once it is stored, the words of the whole
    // file sum to 0xB1B0AFBA.
    const uint32_t adjust = 0xB1B0AFBAu - Checksum(file.Str());
    std::string& out = file.Str();
    // The field lies 8 bytes into head, after two 32-bit values, and is overwritten in place, high
    // byte first.
    for (int k = 0; k < 4; ++k)
        out[headOffset + 8 + size_t(k)] = char((adjust >> (24 - 8 * k)) & 0xFF);
    return out;
}

} // namespace ttf
