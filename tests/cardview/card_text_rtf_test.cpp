#include "cardview/card_text_rtf.h"
#include "platform/richtext/rtf_reader.h"

#include <QColor>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPrelude =
    uR"({\rtf1\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0\fprq2 Arial;})"
    uR"({\f1\fnil\fcharset0\fprq2 MagicSymbols;}}\pard\plain{\colortbl;)"
    uR"(\red0\green0\blue0;\red128\green128\blue255;\red56\green205\blue56;\red255\green0\blue0;)"
    uR"(\red250\green250\blue250;\red192\green192\blue192;\red255\green255\blue0;)"
    uR"(\red255\green255\blue255;\red0\green0\blue128;\red0\green128\blue128;\red0\green128\blue0;)"
    uR"(\red128\green0\blue128;\red128\green0\blue0;\red128\green128\blue0;\red128\green128\blue128;)"
    uR"(\red255\green255\blue255;})"_s;

// The whole document for a converted body and no flavour.
QString Doc(int size, const QString& body)
{
    return kPrelude + u"{\\fs"_s + QString::number(size) + u"\\f0"_s + body + u"} \\par }"_s;
}

QString Face(const QString& text, const QString& flavor = {}, bool symbols = true)
{
    QString t = text;
    return FormatCardTextRTF(t, flavor, 1, symbols);
}

} // namespace

TEST(CardTextRtf, BodySizeFollowsTheTextLength)
{
    struct Case { int length; int flavor; int target; int size; };
    const Case cases[] = {
        {0, 0, 2, 20}, {100, 0, 2, 20}, {101, 0, 2, 16}, {300, 0, 2, 16}, {301, 0, 2, 14},
        {500, 0, 2, 14}, {501, 0, 2, 12},
        // The card face gets 2 less when text and flavour exceed 200 together.
        {150, 51, 1, 14}, {150, 50, 1, 16}, {100, 101, 1, 18}, {501, 0, 1, 10},
        // The tab's size never depends on the flavour.
        {150, 500, 2, 16},
    };
    for (const auto& c : cases) {
        QString text(c.length, u'a');
        const QString doc = FormatCardTextRTF(text, QString(c.flavor, u'f'), c.target, true);
        const QString head = kPrelude + u"{\\fs"_s + QString::number(c.size) + u"\\f0"_s;
        EXPECT_TRUE(doc.startsWith(head)) << c.length << "+" << c.flavor << " target " << c.target;
    }
}

TEST(CardTextRtf, SymbolGroupsAreWrappedAndColoured)
{
    struct Case { QString text; QString body; };
    const Case cases[] = {
        {u"<U>"_s, uR"(\f1\fs22\cf2 U\fs20\cf0\f0 )"_s},
        {u"<w>"_s, uR"(\f1\fs22\cf8 w\fs20\cf0\f0 )"_s},
        {u"<g><r>"_s, uR"(\f1\fs22\cf3 g\fs20\cf0\f0 \f1\fs22\cf4 r\fs20\cf0\f0 )"_s},
        {u"<X><T>"_s, uR"(\f1\fs22\cf0 X\fs20\cf0\f0 \f1\fs22\cf0 T\fs20\cf0\f0 )"_s},
        {u"<B>"_s, uR"(\f1\fs22\cf0 B\fs20\cf0\f0 )"_s},
        {u"x<10>"_s, uR"(x\f1\fs22\cf0 1\fs20\cf0\f0 \f1\fs22\cf0 0\fs20\cf0\f0 )"_s},
        {u"x<2R>"_s, uR"(x\f1\fs22\cf0 2\fs20\cf0\f0 \f1\fs22\cf4 R\fs20\cf0\f0 )"_s},
        // The 2 is followed by a lower-case u, outside the neighbour class.
        {u"Pay <2u>"_s, uR"(Pay 2\f1\fs22\cf2 u\fs20\cf0\f0 )"_s},
        // A word in brackets stays text.
        {u"<Tap>: go"_s, u"Tap: go"_s},
        // Unclosed: the last character has nothing after it and stays plain.
        {u"x <2G"_s, uR"(x \f1\fs22\cf0 2\fs20\cf0\f0 G)"_s},
        // Each symbol is 27 characters, so after it the text keeps its place.
        {u"<U> and <u, W>"_s,
         uR"(\f1\fs22\cf2 U\fs20\cf0\f0  and \f1\fs22\cf2 u\fs20\cf0\f0 , \f1\fs22\cf8 W\fs20\cf0\f0 )"_s},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        EXPECT_EQ(FormatCardTextRTF(text, {}, 1, true), Doc(20, c.body)) << c.text.toStdString();
        EXPECT_EQ(text, c.body) << "rewritten in place: " << c.text.toStdString();
    }

    // The symbol returns to the body size of the text it stands in.
    QString longer = u"<U>"_s + QString(147, u'a');
    const QString doc = FormatCardTextRTF(longer, QString(60, u'f'), 1, true);
    EXPECT_TRUE(doc.contains(uR"({\fs14\f0\f1\fs22\cf2 U\fs14\cf0\f0 aaa)"_s));
}

TEST(CardTextRtf, LineBreaks)
{
    struct Case { QString text; QString body; };
    const Case cases[] = {
        {u"a; b"_s, uR"(a\par b)"_s},
        {u"a;; b"_s, uR"(a\par b)"_s},
        {u"a\r; b"_s, uR"(a\par b)"_s},
        {u"a\r\nb"_s, u"a\\par\nb"_s},
        {u"a\r b"_s, uR"(a\par b)"_s},
        {u"a;;; b"_s, uR"(a\par\par b)"_s},
        {u"a;;;; b"_s, uR"(a\par\par b)"_s},
        {u"<G>; b"_s, uR"(\f1\fs22\cf3 G\fs20\cf0\f0 \par b)"_s},
        {u"a;<G>"_s, uR"(a\par\f1\fs22\cf3 G\fs20\cf0\f0 )"_s},
        // A letter or digit right after the break would run into the code: a
        // blank ends the code there and is not shown.
        {u"a;b"_s, uR"(a\par b)"_s},
        {u"a;;2"_s, uR"(a\par 2)"_s},
        {u"a\r-1"_s, uR"(a\par -1)"_s},
        {u"a;."_s, uR"(a\par.)"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Face(c.text), Doc(20, c.body)) << c.text.toStdString();
}

TEST(CardTextRtf, FlavourEscapingAndMissingSymbolFont)
{
    // The flavour: italic at 6 points, shown as stored, special characters escaped.
    EXPECT_EQ(Face(u"Go."_s, u"Old <G>; {x} \\ é"_s),
              kPrelude + uR"({\fs20\f0Go.} {\par\par\i\fs12\f0 Old <G>; \{x\} \\ \u233?}\i0\par \par })"_s);

    // Card text escaped, non-ASCII as \uN? after the symbols are converted.
    EXPECT_EQ(CardFaceTextRTF(u"a\\b{c}; Æ<U>"_s, {}, true),
              Doc(20, uR"(a\\b\{c\}\par \u198?\f1\fs22\cf2 U\fs20\cf0\f0 )"_s));
    EXPECT_EQ(CardFaceTextRTF(u"\\par"_s, {}, true), Doc(20, uR"(\\par)"_s));

    // Without the symbol font the text stays as stored (escaped only).
    EXPECT_EQ(Face(u"<G>;x\r}"_s, {}, false), Doc(20, u"<G>;x\r}"_s));
    EXPECT_EQ(CardFaceTextRTF(u"<G>; {x}"_s, {}, false), Doc(20, uR"(<G>; \{x\})"_s));

    // A leading digit would merge with the font code before it.
    EXPECT_EQ(Face(u"2 life"_s), Doc(20, u" 2 life"_s));
    EXPECT_EQ(Face(u""_s), Doc(20, u""_s));
}

TEST(CardTextRtf, CardTextListing)
{
    CardTextListingValues v;
    v.Name = u"Shivan Dragon"_s;
    v.FoilWord = u" Non-Foil "_s;
    v.RarityWord = u"Uncommon"_s;
    const QString listing =
        uR"({\b\f0\fs22 Shivan Dragon}\par \f1\fs24 \fs16\f0\par  Type: \par  Non-Foil Uncommon)"
        uR"(\par  Artist: \par  Edition: \par\par )"_s;
    EXPECT_EQ(CardTextListing(v), listing);
    ASSERT_EQ(listing.size(), 121); // over 100: size 16
    EXPECT_EQ(CardTextTabRTF(v, {}, true), kPrelude + u"{\\fs16\\f0"_s + listing + u"} \\par }"_s);

    QTextDocument doc;
    richtext::RtfReader::Read(CardTextTabRTF(v, {}, true), doc);
    EXPECT_EQ(doc.toPlainText(),
              u"Shivan Dragon\n\n Type: \n Non-Foil Uncommon\n Artist: \n Edition: \n\n "_s);

    v.Name = u"Lightning {Bolt}"_s;
    v.Cost = u"R"_s;
    v.TypeText = u"Red Instant;"_s;
    v.FoilWord = u" Foil "_s;
    v.RarityWord = u"Common"_s;
    v.Artist = u"Foo & Bar"_s;
    v.Edition = u"A"_s;
    v.Text = u"Deals <3> damage.;Really."_s;
    const QString full = CardTextTabRTF(v, u"Zap!"_s, true);
    EXPECT_EQ(full,
              kPrelude
                  + uR"({\fs16\f0{\b\f0\fs22 Lightning \{Bolt\}}\par \f1\fs24 R\fs16\f0)"
                    uR"(\par  Type: Red Instant\par  Foil Common\par  Artist: Foo & Bar\par  Edition: A)"
                    uR"(\par\par Deals \f1\fs22\cf0 3\fs16\cf0\f0  damage.\par Really.} )"
                    uR"({\par\par\i\fs12\f0 Zap!}\i0\par \par })"_s);

    richtext::RtfReader::Read(full, doc);
    EXPECT_EQ(doc.toPlainText(),
              u"Lightning {Bolt}\nR\n Type: Red Instant\n Foil Common\n Artist: Foo & Bar\n"
              u" Edition: A\n\nDeals 3 damage.\nReally. \n\nZap!\n"_s);
    QTextCursor c(&doc);
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 11.0);
    const int three = int(doc.toPlainText().indexOf(u"3 damage"_s));
    c.setPosition(three);
    c.setPosition(three + 1, QTextCursor::KeepAnchor);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList(), QStringList{u"MagicSymbols"_s});
}

TEST(CardTextRtf, SymbolGroupLeavesTheListingCodesAlone)
{
    // A "<" in the name opens a group that runs over the listing's own codes
    // up to the ">" in the rules text: only card characters are examined.
    CardTextListingValues v;
    v.Name = u"Odd <Name"_s;
    v.Cost = u"2"_s;
    v.FoilWord = u" Non-Foil "_s;
    v.RarityWord = u"Rare"_s;
    v.Edition = u"4E"_s;
    v.Text = u"a> b <2> x"_s;
    const QString doc = CardTextTabRTF(v, {}, true);
    EXPECT_TRUE(doc.contains(uR"({\b\f0\fs22 Odd Name}\par \f1\fs24 2\fs16\f0\par  Type: )"
                             uR"(\par  Non-Foil Rare\par  Artist: \par  Edition: 4E\par\par a b )"
                             uR"(\f1\fs22\cf0 2\fs16\cf0\f0  x} \par })"_s))
        << doc.toStdString();
    QTextDocument read;
    richtext::RtfReader::Read(doc, read);
    EXPECT_EQ(read.toPlainText(),
              u"Odd Name\n2\n Type: \n Non-Foil Rare\n Artist: \n Edition: 4E\n\na b 2 x "_s);
}

