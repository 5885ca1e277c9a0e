// Our mana-symbol font: the shipped file is what the tool writes, on every
// run; it draws every character the program sets in the symbol font; a
// fresh install registers it (and the card-name face) so that the faces the
// program names resolve to them; the foreign names of the shipped language
// list all have a font that draws them.
#include "app/app_state.h"
#include "app/first_start.h"
#include "app/symbol_fonts.h"
#include "db/card_vocabulary.h"
#include "support/test_support.h"
#include "symbol_glyphs.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

QByteArray ShippedFont() { return qvtest::readFile(qvtest::sourceFile("data/fonts/quorvane-mana.ttf")); }

QByteArray RunTool(const QString& out)
{
    QProcess p;
    p.start(QStringLiteral(QV_MAKE_SYMBOL_FONT_EXE), {out});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return qvtest::readFile(out);
}

quint32 Glyph(const QRawFont& font, char32_t c)
{
    const QList<quint32> g = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return g.isEmpty() ? 0 : g.first();
}

double Advance(const QRawFont& font, char32_t c)
{
    const QList<QPointF> a = font.advancesForGlyphIndexes({Glyph(font, c)});
    return a.isEmpty() ? -1 : a.first().x();
}

QRectF Bounds(const QRawFont& font, char32_t c) { return font.pathForGlyph(Glyph(font, c)).boundingRect(); }

} // namespace

TEST(SymbolFontTool, RunTwiceGivesTheShippedBytes)
{
    qvtest::TempDir dir;
    const QByteArray first = RunTool(dir.file("a.ttf"));
    const QByteArray second = RunTool(dir.file("b.ttf"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, ShippedFont()) << "data/fonts/quorvane-mana.ttf is not the tool's output; run make_symbol_font";
    EXPECT_EQ(QByteArray::fromStdString(symbolfont::BuildFont()), first);
}

TEST(SymbolFontTool, DrawsEveryCharacterShownInTheSymbolFont)
{
    const QRawFont font(ShippedFont(), 100);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), QLatin1String(symbolfont::FamilyName));

    // Every character the symbol test lets stand between "<" and ">", and
    // the lower-case symbol letters the card text wraps as well.
    QString wanted;
    for (char32_t c = 1; c < 0x10000; ++c)
        if (!(c >= 0xD800 && c <= 0xDFFF) && IsManaSymbolChar(QString::fromUcs4(&c, 1)))
            wanted += QString::fromUcs4(&c, 1);
    EXPECT_EQ(wanted.size(), 21); // the digits, blank, comma, the letters RBWUGTX, "<" and ">"
    wanted += QStringLiteral("rbwugtx/Oo") + QChar(0x00BA);
    for (const QChar ch : std::as_const(wanted)) {
        const char32_t c = ch.unicode();
        EXPECT_TRUE(font.supportsCharacter(c)) << QString(ch).toStdString();
        if (c != U' ') {
            EXPECT_FALSE(Bounds(font, c).isEmpty()) << "no outline for " << QString(ch).toStdString();
        }
    }

    // "O" is the cost circle: as wide as each symbol, which stands inside it;
    // "o" is the same circle with no width, drawn under the symbol after it.
    const QRectF circle = Bounds(font, U'O');
    EXPECT_NEAR(circle.width(), circle.height(), 1.0);
    const QString symbols = QStringLiteral("0123456789WUBRGXTwubrgxt") + QChar(0x00BA);
    for (const QChar ch : symbols) {
        EXPECT_DOUBLE_EQ(Advance(font, ch.unicode()), Advance(font, U'O')) << QString(ch).toStdString();
        EXPECT_TRUE(circle.contains(Bounds(font, ch.unicode()))) << QString(ch).toStdString();
    }
    EXPECT_EQ(Advance(font, U'o'), 0);
    EXPECT_EQ(Bounds(font, U'o'), circle);
    // Upper and lower case draw the same symbol; the five colours differ.
    EXPECT_EQ(font.pathForGlyph(Glyph(font, U'w')), font.pathForGlyph(Glyph(font, U'W')));
    const QString colours = QStringLiteral("WUBRG");
    for (int i = 0; i < colours.size(); ++i)
        for (int j = i + 1; j < colours.size(); ++j)
            EXPECT_NE(font.pathForGlyph(Glyph(font, colours[i].unicode())),
                      font.pathForGlyph(Glyph(font, colours[j].unicode())));
}

// A fresh install: the first start copies our fonts into the application
// folder and the start-up registers them, so the faces the documents and
// settings name ("MagicSymbols", "Goudy Medieval") resolve to them.
TEST(SymbolFontRegistration, FreshInstallUsesTheShippedFonts)
{
    qvtest::TempDir dir;
    AppState st;
    st.AppDir = dir.path() + "/";
    RunFirstStart(st);
    EXPECT_TRUE(st.StartupMessages.isEmpty());
    EXPECT_EQ(qvtest::readFile(st.AppDir + "data/fonts/quorvane-mana.ttf"), ShippedFont());
    EXPECT_TRUE(QFileInfo::exists(st.AppDir + "data/fonts/LICENSE-fonts.txt"));

    // Nothing of the user's, nothing shipped: both flags stay 0.
    RegisterSymbolFonts(st, {st.AppDir + "fonts/"});
    EXPECT_EQ(st.SymbolFontInstalled, 0);
    EXPECT_EQ(st.NameFontInstalled, 0);

    RegisterSymbolFonts(st, {st.AppDir + "fonts/"}, ShippedFontFolder(st.AppDir));
    EXPECT_EQ(st.SymbolFontInstalled, -1);
    EXPECT_EQ(st.NameFontInstalled, -1);
    EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(SymbolFontFace))).family(),
              QLatin1String(ShippedSymbolFontFamily));
    EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(NameFontFace))).family(), QLatin1String(ShippedNameFontFamily));
}

// The Japanese, Chinese and Korean names of the shipped language list each
// have an installed font that draws every one of their characters.
TEST(ForeignNameFonts, EveryShippedNameHasAFont)
{
    QList<QRawFont> fonts;
    for (auto system : {QFontDatabase::Japanese, QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese,
                        QFontDatabase::Korean})
        for (const QString& family : QFontDatabase::families(system))
            fonts << QRawFont::fromFont(QFont(family));
    ASSERT_FALSE(fonts.isEmpty()) << "no font for Japanese, Chinese or Korean is installed";

    QFile file(qvtest::sourceFile("data/language.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    const QStringList header = lines.value(1).split('\t');
    QList<int> columns;
    for (const char* language : {"Chinese", "Japanese", "Korean"})
        columns << header.indexOf(QLatin1String(language));
    int checked = 0;
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split('\t');
        for (int c : columns) {
            const QString name = fields.value(c).trimmed();
            for (const char32_t ch : name.toUcs4()) {
                if (ch < 0x2E80)
                    continue;
                ++checked;
                bool drawn = false;
                for (const QRawFont& f : fonts)
                    drawn = drawn || f.supportsCharacter(ch);
                EXPECT_TRUE(drawn) << name.toStdString() << ": no font for U+" << std::hex << unsigned(ch);
            }
        }
    }
    EXPECT_GT(checked, 0);
}
