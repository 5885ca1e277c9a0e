/*
 * Feeds RTF strings to the reader and checks the text, character formats and paragraph formats
 * that land in a QTextDocument. A helper reads into a document and returns its plain text; where
 * formats matter, a character is found by a search in that text or by its number, and its format
 * is asked for at that position. This works because a paragraph end takes one position in the
 * document and one newline in the text. Documents are reused between reads, so a read must replace
 * what was there.
 */
#include "platform/richtext/rtf_reader.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using richtext::RtfReader;

namespace {

// The character format of the character at position pos.
QTextCharFormat FormatAt(QTextDocument& doc, int pos)
{
    // A cursor reports the format of the character before its position, so the selection runs
    // forward and ends just after the one wanted.
    QTextCursor c(&doc);
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

// Gives the first match only, which is why the tests search for text that does not occur earlier.
int IndexOf(const QTextDocument& doc, const QString& s)
{
    return int(doc.toPlainText().indexOf(s));
}

// toPlainText turns paragraph and line separators into newlines and no-break spaces into blanks,
// so a test that must tell them apart needs toRawText.
QString Read(QTextDocument& doc, const QString& rtf)
{
    RtfReader::Read(rtf, doc);
    return doc.toPlainText();
}

// The outer group is left open for the test to add its text and the closing brace. The colour
// table starts with a bare semicolon, which makes entry 0 the empty, automatic colour; \cf2 is
// then 128, 128, 255 and \cf4 is 255, 0, 0.
const QString kCardPrelude =
    uR"({\rtf1\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0\fprq2 Arial;})"
    uR"({\f1\fnil\fcharset0\fprq2 MagicSymbols;}}\pard\plain{\colortbl;\red0\green0\blue0;)"
    uR"(\red128\green128\blue255;\red56\green205\blue56;\red255\green0\blue0;)"
    uR"(\red250\green250\blue250;\red192\green192\blue192;\red255\green255\blue0;)"
    uR"(\red255\green255\blue255;\red0\green0\blue128;\red0\green128\blue128;)"
    uR"(\red0\green128\blue0;\red128\green0\blue128;\red128\green0\blue0;)"
    uR"(\red128\green128\blue0;\red128\green128\blue128;\red255\green255\blue255;})"_s;

} // namespace

TEST(RtfReader, CardTextDocumentWithSymbolsFlavourAndParagraphs)
{
    const QString rtf = kCardPrelude
        + uR"({\fs20\f0 Add \f1\fs22\cf2 U\fs20\cf0\f0 \f1\fs22\cf4 R\fs20\cf0\f0 .\par Next} )"
          uR"({\par\par\i\fs12\f0 Old words.}\i0\par \par })"_s;
    QTextDocument doc;
    // The input holds five \par words, yet there are five blocks and not six: the last \par closes
    // the final paragraph without opening another.
    EXPECT_EQ(Read(doc, rtf), u"Add UR.\nNext \n\nOld words.\n"_s);
    EXPECT_EQ(doc.blockCount(), 5);

    const QTextCharFormat text = FormatAt(doc, IndexOf(doc, u"Add"_s));
    EXPECT_EQ(text.fontFamilies().toStringList(), (QStringList{u"Arial"_s, u"Liberation Sans"_s}));
    // \fs counts half points, so \fs20 is 10 points, \fs22 is 11 and \fs12 is 6.
    EXPECT_DOUBLE_EQ(text.fontPointSize(), 10.0);
    EXPECT_FALSE(text.hasProperty(QTextFormat::ForegroundBrush)); // the automatic colour
    EXPECT_FALSE(text.fontItalic());

    const QTextCharFormat blue = FormatAt(doc, IndexOf(doc, u"U"_s));
    EXPECT_EQ(blue.fontFamilies().toStringList(), QStringList{u"MagicSymbols"_s});
    EXPECT_DOUBLE_EQ(blue.fontPointSize(), 11.0);
    EXPECT_EQ(blue.foreground().color(), QColor(128, 128, 255));

    const QTextCharFormat red = FormatAt(doc, IndexOf(doc, u"R."_s));
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));

    const QTextCharFormat after = FormatAt(doc, IndexOf(doc, u"."_s));
    EXPECT_FALSE(after.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_DOUBLE_EQ(after.fontPointSize(), 10.0);
    EXPECT_EQ(after.fontFamilies().toStringList().value(0), u"Arial"_s);

    const QTextCharFormat flavour = FormatAt(doc, IndexOf(doc, u"Old"_s));
    EXPECT_TRUE(flavour.fontItalic());
    EXPECT_DOUBLE_EQ(flavour.fontPointSize(), 6.0);

    // The blank after the body group is outside it: default size, not italic.
    const QTextCharFormat blank = FormatAt(doc, IndexOf(doc, u"Next "_s) + 4);
    EXPECT_DOUBLE_EQ(blank.fontPointSize(), 12.0);
}

TEST(RtfReader, CharacterPropertiesFollowGroupsAndResets)
{
    // Each letter of the text stands for one state of the properties. The \b0 before d is undone
    // when its group closes, so e is bold again, while the italic set in that group is gone; g
    // shows that the outer group's bold has ended too.
    const QString rtf =
        uR"({\rtf1\deff1{\fonttbl{\f0\fnil Helvetica;}{\f1\fswiss Times New Roman;}})"
        uR"({\colortbl;\red0\green0\blue0;\red192\green192\blue192;})"
        uR"(a{\b b{\i c\b0 d}\ul e\ulnone f}g\b\i\ul\cf2\fs40\f0 h\plain i\cf9 j\cf1 k\f7 l})"_s;
    QTextDocument doc;
    ASSERT_EQ(Read(doc, rtf), u"abcdefghijkl"_s);

    struct Want { char ch; bool bold, italic, underline; double size; const char* family; };
    const Want wants[] = {
        {'a', false, false, false, 12, "Times New Roman"}, // \deff1
        {'b', true, false, false, 12, "Times New Roman"},
        {'c', true, true, false, 12, "Times New Roman"},
        {'d', false, true, false, 12, "Times New Roman"},
        {'e', true, false, true, 12, "Times New Roman"},
        {'f', true, false, false, 12, "Times New Roman"},
        {'g', false, false, false, 12, "Times New Roman"},
        {'h', true, true, true, 20, "Helvetica"},
        {'i', false, false, false, 12, "Times New Roman"}, // \plain
        {'l', false, false, false, 12, "Times New Roman"}, // unknown font: the default
    };
    for (const auto& w : wants) {
        const QTextCharFormat f = FormatAt(doc, IndexOf(doc, QString(QChar(w.ch))));
        EXPECT_EQ(f.fontWeight() == QFont::Bold, w.bold) << w.ch;
        EXPECT_EQ(f.fontItalic(), w.italic) << w.ch;
        EXPECT_EQ(f.fontUnderline(), w.underline) << w.ch;
        EXPECT_DOUBLE_EQ(f.fontPointSize(), w.size) << w.ch;
        // Only the first family is compared, since substitutes may follow it in the list.
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), QString::fromLatin1(w.family)) << w.ch;
    }
    EXPECT_EQ(FormatAt(doc, IndexOf(doc, u"h"_s)).foreground().color(), QColor(192, 192, 192));
    EXPECT_EQ(FormatAt(doc, IndexOf(doc, u"k"_s)).foreground().color(), QColor(0, 0, 0));
    // A colour number beyond the table is the automatic colour.
    EXPECT_FALSE(FormatAt(doc, IndexOf(doc, u"j"_s)).hasProperty(QTextFormat::ForegroundBrush));
}

TEST(RtfReader, UnicodeHexAndEscapedCharacters)
{
    struct Case { QString rtf; QString want; };
    const Case cases[] = {
        {uR"({\rtf1 J\u246?tun})"_s, u"Jötun"_s},
        {uR"({\rtf1 \u-24691?x})"_s, QString(QChar(0x9F8D)) + u"x"_s},
        {uR"({\rtf1 \u-10179?\u-8704?!})"_s, QString::fromUcs4(U"\U0001F600!")},
        {uR"({\rtf1 \uc2\u233??ab\uc0\u233 c})"_s, u"éabéc"_s},
        {uR"({\rtf1 caf\'e9 \'80 \'9c})"_s, u"café € œ"_s},
        {uR"({\rtf1 a\\b\{c\}d})"_s, u"a\\b{c}d"_s},
        // A replacement character cut short by the group's end.
        {uR"({\rtf1 {\u233}x})"_s, u"éx"_s},
    };
    QTextDocument doc;
    for (const auto& c : cases)
        EXPECT_EQ(Read(doc, c.rtf), c.want) << c.rtf.toStdString();

    RtfReader::Read(uR"({\rtf1 1\tab 2\line 3\~4\par 5})"_s, doc);
    EXPECT_EQ(doc.toRawText(), u"1\t2"_s + QChar(QChar::LineSeparator) + u"3"_s + QChar(0xA0)
                                   + u"4"_s + QChar(QChar::ParagraphSeparator) + u"5"_s);
}

TEST(RtfReader, ParagraphsAlignmentAndTabStops)
{
    QTextDocument doc;
    EXPECT_EQ(Read(doc, uR"({\rtf1 one\par })"_s), u"one"_s);
    EXPECT_EQ(doc.blockCount(), 1);

    // \qc stays in force until \pard, also across groups that do not set it.
    const QString rtf = uR"({\rtf1 \qc{\f0\fs20\par short} \par\fs10\par{\i flav}\i0\par \pard left\par right\qr\par })"_s;
    // The first \par comes before any text, so the document starts with an empty paragraph. \qr
    // follows the word right and still aligns it: alignment belongs to the whole paragraph,
    // wherever in it the control word stands.
    EXPECT_EQ(Read(doc, rtf), u"\nshort \n\nflav\nleft\nright"_s);
    ASSERT_EQ(doc.blockCount(), 6);
    const Qt::Alignment want[] = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter,
                                  Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(doc.findBlockByNumber(i).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  want[i]) << i;
    // An empty paragraph keeps the size in force where it ends.
    EXPECT_DOUBLE_EQ(doc.findBlockByNumber(2).charFormat().fontPointSize(), 5.0);

    // A tab stop in twips, as the sideboard editor sets one.
    EXPECT_EQ(Read(doc, uR"({\rtf1 \pard\plain \widctlpar\tx2880{\b name}\tab\par x\par })"_s),
              u"name\t\nx"_s);
    // 1440 twips make an inch, counted here as 96 pixels: 2880 / 1440 * 96 = 192.
    const auto tabs = doc.firstBlock().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_DOUBLE_EQ(tabs[0].position, 192.0);
}

TEST(RtfReader, SkipsDestinationsAndUnknownWords)
{
    // The font entries have no groups of their own and end at their semicolons. The stylesheet and
    // info groups carry no \* and must be dropped all the same, whereas \* marks a group to skip
    // when its word is unknown. With an unknown plain word, its number and one blank go too:
    // b\foo123 c reads as bc.
    const QString rtf =
        uR"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl\f0\fswiss Arial;\f1\fnil MagicSymbols;})"
        uR"({\*\generator Some Writer;}{\stylesheet{\s1 Heading;}}{\info{\title T}})"
        uR"(\viewkind4\uc1\pard\sa200\sl276\slmult1\f1 A\f0 b\foo123 c\bar-5 d{\*\unknown e}f})"_s;
    QTextDocument doc;
    EXPECT_EQ(Read(doc, rtf), u"Abcdf"_s);
    EXPECT_EQ(FormatAt(doc, 0).fontFamilies().toStringList(), QStringList{u"MagicSymbols"_s});
    EXPECT_EQ(FormatAt(doc, 1).fontFamilies().toStringList().value(0), u"Arial"_s);
}

TEST(RtfReader, StatisticsPaneText)
{
    // One blank after a control word ends the word and is not text. Of the two after \cf0 the
    // second is kept, which puts the leading blank into both lines.
    const QString rtf =
        uR"({\rtf1\deff0\deflang1033{\fonttbl{\f0\fnil\fcharset0\fprq2 Helvetica;})"
        uR"({\f1\fnil\fcharset0\fprq2 MagicSymbols;}{\f2\fswiss\fcharset0\fprq2 Goudy Medieval;}})"
        uR"(\pard\plain{\colortbl;\red0\green0\blue0;\red192\green192\blue192;}\f0\fs16)"
        uR"( \cf0  4 Red \par \cf0  2 Gold \par })"_s;
    QTextDocument doc;
    EXPECT_EQ(Read(doc, rtf), u" 4 Red \n 2 Gold "_s);
    const QTextCharFormat f = FormatAt(doc, 1);
    EXPECT_DOUBLE_EQ(f.fontPointSize(), 8.0);
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), u"Helvetica"_s);
}

TEST(RtfReader, DamagedOrPlainInput)
{
    QTextDocument doc;
    // Not RTF: shown as it stands.
    EXPECT_EQ(Read(doc, u"just {text}\\par"_s), u"just {text}\\par"_s);
    // Missing closing braces, a cut-off control word or hex code, text after the end.
    EXPECT_EQ(Read(doc, uR"({\rtf1 {\b open)"_s), u"open"_s);
    EXPECT_EQ(Read(doc, uR"({\rtf1 x\)"_s), u"x"_s);
    // With only one digit there is no hex code, so the 4 stays as text.
    EXPECT_EQ(Read(doc, uR"({\rtf1 x\'4)"_s), u"x4"_s);
    EXPECT_EQ(Read(doc, uR"({\rtf1 x}}} tail {y})"_s), u"x"_s);
    EXPECT_EQ(Read(doc, uR"({\rtf1 \fs999999999999999999 big\cf-3 z\u99999999?q})"_s), u"bigzq"_s);
    // Very deep nesting reads without trouble.
    QString deep = u"{\\rtf1 "_s;
    // Each level puts \b in a group of its own, so 5000 groups have to be closed before the last
    // word.
    for (int i = 0; i < 5000; ++i)
        deep += u"{\\b "_s;
    deep += u"deep"_s;
    for (int i = 0; i < 5000; ++i)
        deep += u'}';
    deep += u" after}"_s;
    EXPECT_EQ(Read(doc, deep), u"deep after"_s);
    // Reading again replaces the content.
    EXPECT_EQ(Read(doc, uR"({\rtf1 new})"_s), u"new"_s);
}
