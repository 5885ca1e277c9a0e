/*
 * Checks how plain strings are made fit for RTF and which font families stand in for a face name.
 * A table runs the whole escape, then one string goes through its two halves to show that each
 * leaves the other's characters alone. The font part looks at the substitute, then at the family
 * list, then at a font given that list.
 */
#include "platform/richtext/font_substitution.h"
#include "platform/richtext/rtf_escape.h"

#include <QFont>
#include <gtest/gtest.h>

using namespace richtext;
using namespace Qt::StringLiterals;

TEST(RtfEscape, EscapesBracesBackslashesAndNonAscii)
{
    struct Case { QString in; QString want; };
    const Case cases[] = {
        {u""_s, u""_s},
        {u"Plain text, 2 <G>; ok"_s, u"Plain text, 2 <G>; ok"_s},
        {u"a\\b{c}d"_s, u"a\\\\b\\{c\\}d"_s},
        {u"\\par"_s, u"\\\\par"_s},
        {u"Jötun"_s, u"J\\u246?tun"_s},
        {u"Æther"_s, u"\\u198?ther"_s},
        // Code units from 0x8000 up are written as negative numbers.
        {QString(QChar(0x9F8D)), u"\\u-24691?"_s},
        {QString(QChar(0xFFFF)), u"\\u-1?"_s},
        // Outside the BMP: one code per surrogate.
        {QString::fromUcs4(U"\U0001F600"), u"\\u-10179?\\u-8704?"_s},
        {u"{é}"_s, u"\\{\\u233?\\}"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RtfEscape(c.in), c.want) << c.in.toStdString();

    EXPECT_EQ(RtfEscapeSpecials(u"{é}\\"_s), u"\\{é\\}\\\\"_s);
    EXPECT_EQ(RtfEscapeNonAscii(u"{é}\\"_s), u"{\\u233?}\\"_s);
}

TEST(FontSubstitution, WindowsFacesMapToLiberationFonts)
{
    EXPECT_EQ(SubstituteFontFamily(u"Arial"_s), u"Liberation Sans"_s);
    EXPECT_EQ(SubstituteFontFamily(u"arial"_s), u"Liberation Sans"_s);
    EXPECT_EQ(SubstituteFontFamily(u"MS Sans Serif"_s), u"Liberation Sans"_s);
    EXPECT_EQ(SubstituteFontFamily(u"Times New Roman"_s), u"Liberation Serif"_s);
    EXPECT_EQ(SubstituteFontFamily(u"MagicSymbols"_s), QString());

    // The asked face stays first, so Qt tries it before the substitute.
    EXPECT_EQ(FontFamiliesFor(u"Arial"_s), (QStringList{u"Arial"_s, u"Liberation Sans"_s}));
    EXPECT_EQ(FontFamiliesFor(u"MagicSymbols"_s), QStringList{u"MagicSymbols"_s});
    EXPECT_TRUE(FontFamiliesFor(u"  "_s).isEmpty());

    QFont f;
    ApplyFontFace(f, u"Times New Roman"_s);
    EXPECT_EQ(f.families(), (QStringList{u"Times New Roman"_s, u"Liberation Serif"_s}));
}
