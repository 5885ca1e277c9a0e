/*
 * Checks the settings table by running its values through a real INI file. The round trip gives
 * each written key a test value, saves, loads into a second AppState and compares the two field by
 * field as text. FieldOf links a table entry to its storage, so the tests need no field list of
 * their own. The others check uniqueness, limits and refused requests.
 */
#include "app/app_state.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"
#include "platform/ini/ini_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <set>

using qvtest::TempDir;

namespace {

// A value of the key's form that differs from its default.
void SetDistinct(const SettingKey& k, AppState& st, int n)
{
    const SettingField f = FieldOf(k, st);
    switch (k.Form) {
    case SettingForm::Integer:
    case SettingForm::WholeNumber:
        // Without a range, n % 5 keeps the value between 7 and 11; n = 13 gives 10.
        SetNumber(f, k.HasRange() ? k.Max : 7 + n % 5);
        return;
    case SettingForm::Colour:
        SetNumber(f, 100000 + n);
        return;
    case SettingForm::YesNo:
        SetNumber(f, k.Default == "True" ? 0 : -1);
        return;
    case SettingForm::LeadingFraction:
    case SettingForm::Fraction:
        SetNumber(f, 12.5 + n);
        return;
    case SettingForm::Text:
        *std::get<QString*>(f) = QStringLiteral("text %1").arg(n);
        return;
    case SettingForm::Path:
        *std::get<QString*>(f) = QStringLiteral("/some where/%1/file.mdb").arg(n) + QString(200, 'p');
        return;
    // The CR LF pair must survive storage in an INI entry, which is a single line.
    case SettingForm::Escaped:
    case SettingForm::Filter:
        *std::get<QString*>(f) = QStringLiteral("WHERE [Qty] > %1\r\nAND [Buy] > 0").arg(n);
        return;
    case SettingForm::Fixed:
        *std::get<QString*>(f) = QStringLiteral("N%1").arg(n).leftJustified(k.Limit);
        return;
    case SettingForm::FixedPath:
        *std::get<QString*>(f) = (QStringLiteral("/decks/%1.mdb").arg(n) + QString(100, 'd'));
        return;
    }
}

QString Shown(const SettingField& f)
{
    if (auto p = std::get_if<QString*>(&f))
        return **p;
    // Nine significant digits are enough to tell any two different floats apart.
    return QString::number(NumberOf(f), 'g', 9);
}

} // namespace

// Every key the table writes reads back whole into the same field.
TEST(SettingKeys, EveryWrittenKeyReadsBackWhole)
{
    TempDir dir;
    AppState st;
    st.AppDir = dir.path() + "/";
    LoadINIFile(st);
    int n = 0;
    for (const SettingKey& k : SettingKeys()) {
        if (!k.Has(settingflag::NotWritten))
            SetDistinct(k, st, n++);
    }
    ASSERT_TRUE(SaveINIFile(st));

    // Only AppDir is carried over, so the values compared below must come from disk.
    AppState again;
    again.AppDir = st.AppDir;
    LoadINIFile(again);
    for (const SettingKey& k : SettingKeys()) {
        if (k.Has(settingflag::NotWritten))
            continue;
        EXPECT_EQ(Shown(FieldOf(k, again)), Shown(FieldOf(k, st))) << k.Name.toStdString();
    }
}

TEST(SettingKeys, NamesAreUniqueAndKeysUniqueWithinTheirSection)
{
    std::set<QString> names;
    std::set<QString> keys;
    for (const SettingKey& k : SettingKeys()) {
        EXPECT_TRUE(names.insert(k.Name).second) << k.Name.toStdString();
        // Lower-casing both parts makes entries that differ only in case count as duplicates.
        EXPECT_TRUE(keys.insert(k.Section.toLower() + "/" + k.Key.toLower()).second) << k.Key.toStdString();
        // Exactly one of the two must be set; both or neither fails.
        EXPECT_TRUE((k.Record != nullptr) != (k.State != nullptr)) << k.Name.toStdString();
    }
    EXPECT_EQ(SettingKeyNamed(u"Settings.Playtest.CardSize").Key, "Card Size");
    EXPECT_THROW(SettingKeyNamed(u"Settings.NoSuchField"), std::out_of_range);
}

TEST(SettingKeys, RecordFieldsOfACopyAndLimits)
{
    SettingsType copy;
    const SettingKey& size = SettingKeyNamed(u"Settings.Playtest.CardSize");
    SetNumber(FieldOf(size, copy), 2);
    EXPECT_EQ(copy.Playtest.CardSize, 2);
    // CardSize runs from 0 to 2, so 7 drops to 2, -3 rises to 0 and 1 stays.
    EXPECT_EQ(WithinRange(size, 7), 2);
    EXPECT_EQ(WithinRange(size, -3), 0);
    EXPECT_EQ(WithinRange(size, 1), 1);
    EXPECT_DOUBLE_EQ(WithinRange(SettingKeyNamed(u"Settings.CardValueFactor"), 0.01), 0.1);
    EXPECT_THROW(FieldOf(SettingKeyNamed(u"DBName(1)"), copy), std::logic_error);
    // SetNumber throws where WithinRange would clamp, and the field keeps the 2 set earlier.
    EXPECT_THROW(SetNumber(FieldOf(size, copy), 40000), std::out_of_range);
    EXPECT_EQ(copy.Playtest.CardSize, 2);
}
