#include "symbol_glyphs.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace symbolfont {
namespace {

// Drawing units: 1000 to the em, y upwards, the baseline at 0. A symbol
// cell is 900 wide; its circle is centred at (450, 330) with radius 420 and
// the symbols keep within about 320 of that centre.
constexpr int Advance = 900;
constexpr double Cx = 450;
constexpr double Cy = 330;
constexpr double Ring = 420;
constexpr double SymbolScale = 1.12;
constexpr double Pi = 3.14159265358979323846;

struct P {
    double X, Y;
    bool On = true;
};

using Path = std::vector<P>;

double Rad(double degrees) { return degrees * Pi / 180.0; }

// Points of an elliptic arc from angle a0 to a1 (degrees, either way round)
// as quadratic pieces of at most 45 degrees; both ends on the curve.
void ArcTo(Path& path, double cx, double cy, double rx, double ry, double a0, double a1, bool withStart)
{
    const int pieces = std::max(1, int(std::ceil(std::fabs(a1 - a0) / 45.0 - 1e-9)));
    const double step = (a1 - a0) / pieces;
    const double k = 1.0 / std::cos(Rad(step / 2));
    if (withStart)
        path.push_back({cx + rx * std::cos(Rad(a0)), cy + ry * std::sin(Rad(a0))});
    for (int i = 0; i < pieces; ++i) {
        const double mid = a0 + step * (i + 0.5);
        const double end = a0 + step * (i + 1);
        path.push_back({cx + rx * k * std::cos(Rad(mid)), cy + ry * k * std::sin(Rad(mid)), false});
        path.push_back({cx + rx * std::cos(Rad(end)), cy + ry * std::sin(Rad(end))});
    }
}

double SignedArea(const Path& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const P& u = p[i];
        const P& v = p[(i + 1) % p.size()];
        a += u.X * v.Y - v.X * u.Y;
    }
    return a / 2;
}

// A glyph under construction: outlines are added filled (clockwise) or as
// holes (anticlockwise), whatever the order their points were given in.
class Shape {
public:
    void Fill(Path p) { Add(std::move(p), true); }
    void Hole(Path p) { Add(std::move(p), false); }

    void Disc(double cx, double cy, double r) { Ellipse(cx, cy, r, r); }
    void Ellipse(double cx, double cy, double rx, double ry, bool hole = false)
    {
        Path p;
        ArcTo(p, cx, cy, rx, ry, 0, 360, true);
        p.pop_back(); // the end point repeats the start
        Add(std::move(p), !hole);
    }

    // A stroke along a straight line, with round ends.
    void Line(double x0, double y0, double x1, double y1, double w)
    {
        const double dx = x1 - x0, dy = y1 - y0;
        const double len = std::hypot(dx, dy);
        if (len > 0) {
            const double nx = -dy / len * w / 2, ny = dx / len * w / 2;
            Fill({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}});
        }
        Disc(x0, y0, w / 2);
        Disc(x1, y1, w / 2);
    }

    // A stroke along an elliptic arc, with round ends.
    void Arc(double cx, double cy, double rx, double ry, double a0, double a1, double w)
    {
        Path p;
        ArcTo(p, cx, cy, rx + w / 2, ry + w / 2, a0, a1, true);
        ArcTo(p, cx, cy, rx - w / 2, ry - w / 2, a1, a0, true);
        Fill(std::move(p));
        Disc(cx + rx * std::cos(Rad(a0)), cy + ry * std::sin(Rad(a0)), w / 2);
        Disc(cx + rx * std::cos(Rad(a1)), cy + ry * std::sin(Rad(a1)), w / 2);
    }

    // The symbols are drawn a little small and enlarged about the circle's
    // centre, so that they fill more of it and read better in running text.
    Shape& Enlarged()
    {
        scale_ = SymbolScale;
        return *this;
    }

    ttf::Glyph Done(std::vector<char32_t> chars, int advance) const
    {
        ttf::Glyph g;
        g.Characters = std::move(chars);
        g.Advance = advance;
        for (const Path& p : paths_) {
            ttf::Contour c;
            for (const P& q : p) {
                const double x = Cx + (q.X - Cx) * scale_, y = Cy + (q.Y - Cy) * scale_;
                const ttf::Point pt{int(std::lround(x)), int(std::lround(y)), q.On};
                if (!c.empty() && c.back().X == pt.X && c.back().Y == pt.Y && c.back().OnCurve == pt.OnCurve)
                    continue;
                c.push_back(pt);
            }
            while (c.size() > 1 && c.front().X == c.back().X && c.front().Y == c.back().Y &&
                   c.front().OnCurve == c.back().OnCurve)
                c.pop_back();
            if (c.size() >= 3)
                g.Contours.push_back(std::move(c));
        }
        return g;
    }

private:
    void Add(Path p, bool filled)
    {
        const double area = SignedArea(p);
        // Clockwise (negative area) for filled outlines, anticlockwise for holes.
        if ((filled && area > 0) || (!filled && area < 0)) {
            Path r(p.rbegin(), p.rend());
            // Keep an on-curve point first.
            size_t first = 0;
            while (first < r.size() && !r[first].On)
                ++first;
            std::rotate(r.begin(), r.begin() + long(first), r.end());
            p = std::move(r);
        }
        paths_.push_back(std::move(p));
    }

    std::vector<Path> paths_;
    double scale_ = 1.0;
};

// Digits are strokes drawn in a box: u across and v up, both 0 to 1.
struct DigitBox {
    double X0, Y0, W, H, Stroke;
    double X(double u) const { return X0 + u * W; }
    double Y(double v) const { return Y0 + v * H; }
    void Line(Shape& s, double u0, double v0, double u1, double v1) const { s.Line(X(u0), Y(v0), X(u1), Y(v1), Stroke); }
    void Arc(Shape& s, double cu, double cv, double ru, double rv, double a0, double a1) const
    {
        s.Arc(X(cu), Y(cv), ru * W, rv * H, a0, a1, Stroke);
    }
    void Ring(Shape& s, double cu, double cv, double ru, double rv) const { Arc(s, cu, cv, ru, rv, 0, 360); }
};

void DrawDigit(Shape& s, const DigitBox& b, int digit)
{
    switch (digit) {
    case 0:
        b.Ring(s, 0.5, 0.5, 0.5, 0.5);
        break;
    case 1:
        b.Line(s, 0.58, 0, 0.58, 1);
        b.Line(s, 0.58, 1, 0.16, 0.76);
        b.Line(s, 0.18, 0, 0.98, 0);
        break;
    case 2:
        b.Arc(s, 0.5, 0.72, 0.48, 0.28, 165, -35);
        b.Line(s, 0.5 + 0.48 * std::cos(Rad(-35)), 0.72 + 0.28 * std::sin(Rad(-35)), 0.02, 0);
        b.Line(s, 0.02, 0, 1, 0);
        break;
    case 3:
        b.Arc(s, 0.5, 0.75, 0.44, 0.25, 155, -90);
        b.Arc(s, 0.5, 0.265, 0.5, 0.265, 90, -155);
        break;
    case 4:
        b.Line(s, 0.74, 0, 0.74, 1);
        b.Line(s, 0.74, 1, 0, 0.3);
        b.Line(s, 0, 0.3, 1, 0.3);
        break;
    case 5:
        b.Line(s, 0.95, 1, 0.14, 1);
        b.Line(s, 0.14, 1, 0.1, 0.56);
        b.Arc(s, 0.5, 0.31, 0.5, 0.31, 128, -150);
        break;
    case 6:
        b.Ring(s, 0.5, 0.31, 0.5, 0.31);
        b.Arc(s, 0.9, 0.31, 0.9, 0.69, 180, 95);
        break;
    case 7:
        b.Line(s, 0, 1, 1, 1);
        b.Line(s, 1, 1, 0.35, 0);
        break;
    case 8:
        b.Ring(s, 0.5, 0.76, 0.4, 0.24);
        b.Ring(s, 0.5, 0.27, 0.5, 0.27);
        break;
    case 9:
        b.Ring(s, 0.5, 0.69, 0.5, 0.31);
        b.Arc(s, 0.1, 0.69, 0.9, 0.69, 0, -85);
        break;
    default:
        break;
    }
}

const DigitBox SymbolDigits{320, 130, 260, 400, 110};

ttf::Glyph Digit(int d)
{
    Shape s;
    DrawDigit(s, SymbolDigits, d);
    return s.Enlarged().Done({char32_t(U'0' + d)}, Advance);
}

ttf::Glyph Ten()
{
    Shape s;
    DrawDigit(s, DigitBox{232, 150, 130, 360, 95}, 1);
    DrawDigit(s, DigitBox{430, 150, 215, 360, 95}, 0);
    return s.Enlarged().Done({U'\u00BA'}, Advance);
}

// White: a sun, a disc with eight rays.
ttf::Glyph Sun()
{
    Shape s;
    s.Disc(Cx, Cy, 125);
    for (int i = 0; i < 8; ++i) {
        const double a = Rad(90 + 45 * i);
        const double half = Rad(13);
        const double base = 165, tip = 300;
        s.Fill({{Cx + tip * std::cos(a), Cy + tip * std::sin(a)},
                {Cx + base * std::cos(a + half), Cy + base * std::sin(a + half)},
                {Cx + base * std::cos(a - half), Cy + base * std::sin(a - half)}});
    }
    return s.Enlarged().Done({U'W', U'w'}, Advance);
}

// Blue: a drop, round below and pointed above.
ttf::Glyph Drop()
{
    Shape s;
    const double cy = 245, r = 185, tipY = 640;
    const double spread = std::acos(r / (tipY - cy)) * 180 / Pi;
    Path p{{Cx, tipY}};
    ArcTo(p, Cx, cy, r, r, 90 + spread, 90 + 360 - spread, true);
    s.Fill(std::move(p));
    return s.Enlarged().Done({U'U', U'u'}, Advance);
}

// Black: a skull, a round head over a jaw, with eyes, nose and teeth.
ttf::Glyph Skull()
{
    Shape s;
    s.Disc(Cx, 395, 205);
    s.Fill({{335, 90}, {565, 90}, {565, 245}, {335, 245}});
    s.Ellipse(375, 385, 58, 68, true);
    s.Ellipse(525, 385, 58, 68, true);
    s.Hole({{Cx, 318}, {422, 262}, {478, 262}});
    for (double x : {405.0, 495.0})
        s.Hole({{x - 14, 90}, {x + 14, 90}, {x + 14, 175}, {x - 14, 175}});
    return s.Enlarged().Done({U'B', U'b'}, Advance);
}

// Red: a flame with a side tongue and a bright core.
ttf::Glyph Flame()
{
    Shape s;
    s.Fill({{470, 672},
            {570, 530, false},
            {605, 430},
            {665, 300, false},
            {625, 175},
            {580, 38, false},
            {450, 38},
            {298, 38, false},
            {272, 185},
            {250, 320, false},
            {330, 430},
            {325, 510, false},
            {295, 575},
            {395, 525, false},
            {425, 455},
            {475, 565, false}});
    s.Hole({{458, 335}, {382, 235, false}, {398, 150}, {418, 92, false}, {458, 92}, {512, 92, false},
            {518, 160}, {524, 245, false}});
    return s.Enlarged().Done({U'R', U'r'}, Advance);
}

// Green: a fir tree, two tiers of branches on a trunk.
ttf::Glyph Tree()
{
    Shape s;
    s.Fill({{Cx, 655}, {290, 415}, {610, 415}});
    s.Fill({{Cx, 540}, {240, 220}, {660, 220}});
    s.Fill({{405, 55}, {495, 55}, {495, 240}, {405, 240}});
    return s.Enlarged().Done({U'G', U'g'}, Advance);
}

ttf::Glyph Cross()
{
    Shape s;
    s.Line(315, 165, 585, 495, 115);
    s.Line(315, 495, 585, 165, 115);
    return s.Enlarged().Done({U'X', U'x'}, Advance);
}

// Tap: an arrow turning clockwise round three quarters of a circle.
ttf::Glyph Tap()
{
    Shape s;
    const double r = 175, w = 100, a0 = 155, a1 = -105;
    s.Arc(Cx, Cy, r, r, a0, a1, w);
    const double ex = Cx + r * std::cos(Rad(a1)), ey = Cy + r * std::sin(Rad(a1));
    const double dx = std::sin(Rad(a1)), dy = -std::cos(Rad(a1)); // direction of travel
    const double nx = -dy, ny = dx;
    s.Fill({{ex + dx * 120, ey + dy * 120}, {ex + nx * 120, ey + ny * 120}, {ex - nx * 120, ey - ny * 120}});
    return s.Enlarged().Done({U'T', U't'}, Advance);
}

ttf::Glyph Circle(char32_t c, int advance)
{
    Shape s;
    s.Disc(Cx, Cy, Ring);
    return s.Done({c}, advance);
}

ttf::Glyph Missing()
{
    Shape s;
    s.Fill({{100, 0}, {100, 700}, {600, 700}, {600, 0}});
    s.Hole({{160, 60}, {160, 640}, {540, 640}, {540, 60}});
    return s.Done({}, 700);
}

} // namespace

std::vector<ttf::Glyph> Glyphs()
{
    std::vector<ttf::Glyph> g;
    g.push_back(Missing());
    g.push_back(Shape().Done({U' '}, 250));
    {
        Shape s;
        s.Line(110, -40, 340, 700, 80);
        g.push_back(s.Done({U'/'}, 450));
    }
    {
        Shape s;
        s.Disc(150, 80, 60);
        s.Fill({{120, 80}, {210, 80}, {150, -110}});
        g.push_back(s.Done({U','}, 300));
    }
    {
        Shape s;
        s.Line(100, 330, 300, 330, 80);
        g.push_back(s.Done({U'-'}, 400));
    }
    for (const char32_t c : {U'<', U'>'}) {
        const double tip = c == U'<' ? 90 : 410, back = c == U'<' ? 410 : 90;
        Shape s;
        s.Line(back, 560, tip, 330, 70);
        s.Line(tip, 330, back, 100, 70);
        g.push_back(s.Done({c}, 500));
    }
    for (int d = 0; d <= 9; ++d)
        g.push_back(Digit(d));
    g.push_back(Sun());
    g.push_back(Drop());
    g.push_back(Skull());
    g.push_back(Flame());
    g.push_back(Tree());
    g.push_back(Cross());
    g.push_back(Tap());
    g.push_back(Circle(U'O', Advance));
    g.push_back(Circle(U'o', 0));
    g.push_back(Ten());
    return g;
}

ttf::FontInfo Info()
{
    ttf::FontInfo info;
    info.Family = FamilyName;
    info.Style = "Bold";
    info.Version = "Version 1.000";
    info.Copyright = "Copyright the Quorvane authors. Drawn for Quorvane.";
    info.License = "Free to use, copy, change and pass on, with or without changes; see LICENSE-fonts.txt.";
    info.PostScriptName = "QuorvaneMana-Bold";
    info.UnitsPerEm = 1000;
    info.Ascender = 800;
    info.Descender = -200;
    info.Weight = 700;
    return info;
}

std::string BuildFont() { return ttf::WriteFont(Info(), Glyphs()); }

} // namespace symbolfont
