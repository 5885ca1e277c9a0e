#include "app/settings_keys.h"

#include "app/app_state.h"
#include "app/column_layout.h"
#include "platform/dao/jet_sql.h"
#include "platform/text/vb.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace settingflag;

// Accessors of the settings record and of the state beside it. `i` is the
// grid (1 top, 2 bottom), the database kind (1..4), the slot or the
// position in a list, as the key's Index says.
#define REC(expr) [](SettingsType& s, int i) -> SettingField { (void)i; return &(expr); }
#define ST(expr) [](AppState& st, int i) -> SettingField { (void)i; return &(expr); }

struct TableBuilder {
    std::vector<SettingKey> rows;
    QString section;

    SettingKey& add(QString name, QString key, SettingForm form, QString def, int flags = None)
    {
        SettingKey k;
        k.Name = std::move(name);
        k.Section = section;
        k.Key = std::move(key);
        k.Form = form;
        k.Default = std::move(def);
        k.Flags = flags;
        if (form == SettingForm::Text || form == SettingForm::Fixed || form == SettingForm::LeadingFraction
            || form == SettingForm::Fraction)
            k.Limit = 143;
        rows.push_back(std::move(k));
        return rows.back();
    }
    // A switch: Integer, abs, 0 off and anything else on.
    SettingKey& onOff(QString name, QString key, int def, SettingField (*rec)(SettingsType&, int))
    {
        SettingKey& k = add(std::move(name), std::move(key), SettingForm::Integer, QString::number(def), Abs | OnOff);
        k.Record = rec;
        return k;
    }
    SettingKey& integer(QString name, QString key, int def, SettingField (*rec)(SettingsType&, int), int flags = None)
    {
        SettingKey& k = add(std::move(name), std::move(key), SettingForm::Integer, QString::number(def), flags);
        k.Record = rec;
        return k;
    }
};

SettingKey& range(SettingKey& k, double min, double max)
{
    k.Min = min;
    k.Max = max;
    return k;
}

const char* const GridWord[3] = {"", "Top", "Bottom"};
const char* const KindSectionName[5] = {"", "Deck Database", "Inventory Database", "Master Database",
                                        "Language Database"};

std::vector<SettingKey> BuildTable()
{
    TableBuilder t;

    t.section = QStringLiteral("General");
    t.onOff("Settings.Sound", "Sound", 1, REC(s.Sound));
    t.onOff("Settings.AutoBackup", "Auto Backup Databases", 0, REC(s.AutoBackup));
    t.onOff("Settings.UpdateCardCount", "Update Card Count on DB Selects", 1, REC(s.UpdateCardCount));
    t.onOff("Settings.SortDeckDBs", "Sort Deck DBs when loaded", 0, REC(s.SortDeckDBs));
    t.onOff("Settings.ResizePictures", "Resize Pictures", 1, REC(s.ResizePictures));
    t.onOff("Settings.SearchNameOnly", "Search Name field only", 0, REC(s.SearchNameOnly));
    t.onOff("Settings.SearchOnEnterOnly", "Search on ENTER only", 0, REC(s.SearchOnEnterOnly));
    t.onOff("Settings.CountU1AsRare", "Count U1 as Rare", 1, REC(s.CountU1AsRare));
    range(t.add("Settings.CardValueFactor", "Card Value Conversion Factor", SettingForm::LeadingFraction, "1.0"),
          0.1, 1000)
        .Record = REC(s.CardValueFactor);
    t.onOff("Settings.ViewCardOnTop", "View Card Window On Top", 1, REC(s.ViewCardOnTop));
    t.onOff("Settings.ManaCurveOnTop", "Mana Curve Window On Top", 1, REC(s.ManaCurveOnTop));
    t.integer("Settings.ViewCardTab", "View Card Current Tab", 0, REC(s.ViewCardTab), Abs);
    t.add("Settings.DefaultLanguage", "Default Language", SettingForm::Text, "English").Record =
        REC(s.DefaultLanguage);
    t.add("Settings.PicturePath", "Picture Path", SettingForm::Path, "pics/", DefaultInAppDir).Record =
        REC(s.PicturePath);
    SettingKey& find = t.add("Settings.SelectOnFind", "Select on Find", SettingForm::WholeNumber, "1", OnOff);
    find.Record = REC(s.SelectOnFind);
    for (int n = 1; n <= 5; ++n) {
        SettingKey& k = t.add(QStringLiteral("RecentFiles(%1)").arg(n), QStringLiteral("Recent File #%1").arg(n),
                              SettingForm::Path, QString());
        k.State = ST(st.RecentFiles[size_t(i)]);
        k.Index = n;
    }
    t.add("Settings.DebugLog", "Debug", SettingForm::YesNo, "False", NotWritten | OnOff).Record = REC(s.DebugLog);

    t.section = QStringLiteral("Print");
    t.onOff("Settings.PrintNotes", "Print Notes", -1, REC(s.PrintNotes));
    t.onOff("Settings.PrintStats", "Print Stats", -1, REC(s.PrintStats));
    t.onOff("Settings.PrintUnderlines", "Print Underlines", -1, REC(s.PrintUnderlines));
    t.onOff("Settings.PrintHeader", "Print Header", -1, REC(s.PrintHeader));
    t.onOff("Settings.PrintMargin", "Print Margin", 0, REC(s.PrintMargin));
    t.onOff("Settings.DoubleSided", "Double Sided", 0, REC(s.DoubleSided));
    {
        SettingKey& k = t.add("SortOrder(5)", "Trade List Sort Order", SettingForm::Text, TradeListSortOrder(),
                              CurrentFormatOnly);
        k.Limit = WholeValue;
        k.OlderDefault = OldTradeListSortOrder();
        k.State = ST(st.Paths.SortOrder[5]);
    }
    t.add("SelectFilter(5)", "Trade List Select Filter", SettingForm::Filter, QString()).State =
        ST(st.Paths.SelectFilter[5]);
    range(t.integer("Settings.TradeListBuySell", "Trade List Print Buy&Sell", 3, REC(s.TradeListBuySell)), 1, 3);
    t.onOff("Settings.ProxyColor", "Use Color for Proxy Cards", 0, REC(s.ProxyColor));
    t.onOff("Settings.ProxyMagicFont", "Use Magic Font for Proxy Cards", 0, REC(s.ProxyMagicFont));
    t.onOff("Settings.ListMagicFont", "Use Magic Font for Card Lists", 0, REC(s.ListMagicFont));
    t.onOff("Settings.ListManaFont", "Use Mana Font for Card Lists", 0, REC(s.ListManaFont));
    t.onOff("Settings.TruncateText", "Truncate Text fields", 0, REC(s.TruncateText));
    t.integer("Settings.ProxiesPerPage", "Num Proxies Per Page", 4, REC(s.ProxiesPerPage), Abs);
    t.onOff("Settings.ProxySpacing", "Proxy Spacing", 1, REC(s.ProxySpacing));
    t.onOff("Settings.ProxyTemplate", "Use Proxy Template", 1, REC(s.ProxyTemplate));
    t.onOff("Settings.ProxyEditionSymbols", "Use Proxy Edition Symbols", 1, REC(s.ProxyEditionSymbols));
    // Where the print dialog offers the next PDF file: the folder of the one printed last.
    t.add("Settings.PdfFolder", "PDF Folder", SettingForm::Path, QString()).Record = REC(s.PdfFolder);

    static constexpr int16_t rowHeight[5] = {0, -1, -1, 420, -1};
    static constexpr int16_t fixedColumns[5] = {0, 2, 4, 1, 1};
    for (int kind : {3, 2, 1, 4}) {
        t.section = QString::fromLatin1(KindSectionName[kind]);
        if (kind == 3) {
            t.add("DBName(3)", "Database Name", SettingForm::Path, "master.mdb", DefaultInAppDir).State =
                ST(st.Slots.StartPaths.Master);
            t.add("Settings.AllowEdits", "Allow Edits", SettingForm::YesNo, "False", OnOff).Record =
                REC(s.AllowEdits);
        }
        {
            // The language lists' order is read from files of every version.
            SettingKey& k = t.add(QStringLiteral("SortOrder(%1)").arg(kind), "Sort Order", SettingForm::Text,
                                  BuiltInSortOrder(KindFromNumber(kind)), kind == 4 ? None : CurrentFormatOnly);
            k.Limit = WholeValue;
            k.OlderDefault = BuiltInSortOrder(KindFromNumber(kind));
            k.State = ST(st.Paths.SortOrder[size_t(i)]);
            k.Index = kind;
        }
        {
            SettingKey& k =
                t.add(QStringLiteral("SelectFilter(%1)").arg(kind), "Select Filter", SettingForm::Filter, QString());
            k.State = ST(st.Paths.SelectFilter[size_t(i)]);
            k.Index = kind;
        }
        if (kind == 2)
            t.add("DBName(5)", "Default Inventory Database Name", SettingForm::Path, QString()).State =
                ST(st.Slots.DefaultInventoryPath);
        SettingKey& rh = t.integer(QStringLiteral("Settings.RowHeight(%1)").arg(kind), "Row Height", rowHeight[kind],
                                   REC(s.RowHeight[size_t(i)]));
        rh.Index = kind;
        SettingKey& fc = t.integer(QStringLiteral("Settings.FixedColumns(%1)").arg(kind), "Fixed Columns",
                                   fixedColumns[kind], REC(s.FixedColumns[size_t(i)]));
        fc.Index = kind;
    }

    t.section = QStringLiteral("Grids");
    // Written from the lower pane's current height (the settings file does that itself).
    t.integer("Settings.BottomGridHeight", "Bottom Grid Height", 3000, REC(s.BottomGridHeight), NotWritten);
    // A line added by hand changes it; a value outside the range reads as the default.
    range(t.integer("Settings.QueryRowLimit", "Query Row Limit", int(dao::DefaultKeysetRowLimit), REC(s.QueryRowLimit),
                    NotWritten | ResetOutOfRange),
          1000, 500'000'000);
    t.onOff("Settings.GridMagicFont", "Use Magic Font", 1, REC(s.GridMagicFont));
    t.onOff("Settings.GridManaFont", "Use Mana Font", 1, REC(s.GridManaFont));
    t.add("Settings.UseCurrencyFormat", "Use Currency Format", SettingForm::YesNo, "True", OnOff).Record =
        REC(s.UseCurrencyFormat);
    for (int g = 1; g <= 2; ++g) {
        const QString w = QString::fromLatin1(GridWord[g]);
        auto withGrid = [g](SettingKey& k) { k.Index = g; };
        {
            SettingKey& k = t.add(QStringLiteral("DBName(%1)").arg(g), w + " Grid Database", SettingForm::Path,
                                  g == 2 ? QStringLiteral("master.mdb") : QString(),
                                  g == 2 ? DefaultInAppDir : None);
            if (g == 1)
                k.State = ST(st.Slots.StartPaths.Top);
            else
                k.State = ST(st.Slots.StartPaths.Bottom);
            withGrid(k);
        }
        {
            SettingKey& k = t.add(QStringLiteral("Settings.GridFontName(%1)").arg(g), w + " Grid Font Name",
                                  SettingForm::Text, "MS Sans Serif");
            k.Record = REC(s.GridFontName[size_t(i)]);
            withGrid(k);
        }
        withGrid(range(t.integer(QStringLiteral("Settings.GridFontSize(%1)").arg(g), w + " Grid Font Size", 8,
                                 REC(s.GridFontSize[size_t(i)])),
                       4, 16));
        struct Colour {
            const char* name;
            const char* key;
            const char* def;
            SettingField (*rec)(SettingsType&, int);
        };
        const Colour colours[] = {
            {"ForeColorEven", "ForeColorEven", "&H0&", REC(s.ForeColorEven[size_t(i)])},
            {"BackColorEven", "BackColorEven", "&HFFFFFF", REC(s.BackColorEven[size_t(i)])},
            {"ForeColorOdd", "ForeColorOdd", "&H0&", REC(s.ForeColorOdd[size_t(i)])},
            {"BackColorOdd", "BackColorOdd", "&HA0A0A0", REC(s.BackColorOdd[size_t(i)])},
        };
        for (const Colour& c : colours) {
            SettingKey& k = t.add(QStringLiteral("Settings.%1(%2)").arg(QLatin1String(c.name)).arg(g),
                                  w + " " + QLatin1String(c.key), SettingForm::Colour, QString::fromLatin1(c.def));
            k.Record = c.rec;
            withGrid(k);
        }
    }

    t.section = QStringLiteral("Stats Window");
    // An empty parameter gives all five their defaults (the settings file's rule).
    const char* const advice[6] = {"", "2", "3", "33.333332", "40", "45"};
    for (int n = 1; n <= 5; ++n) {
        SettingKey& k = t.add(QStringLiteral("Settings.ManaAdvice(%1)").arg(n),
                              QStringLiteral("Mana Advice Parameter #%1").arg(n), SettingForm::Fraction,
                              QString::fromLatin1(advice[n]));
        k.Record = REC(s.ManaAdvice[size_t(i)]);
        k.Index = n;
        if (n == 3) {
            range(k, 0, 99);
            k.Flags |= ResetOutOfRange;
        }
    }

    t.section = QStringLiteral("Playtest Window");
    t.integer("Settings.Playtest.WindowX", "WindowX", -1, REC(s.Playtest.WindowX));
    t.integer("Settings.Playtest.WindowY", "WindowY", -1, REC(s.Playtest.WindowY));
    t.integer("Settings.Playtest.WindowH", "WindowH", 6800, REC(s.Playtest.WindowH));
    t.integer("Settings.Playtest.WindowW", "WindowW", 9000, REC(s.Playtest.WindowW));
    t.integer("Settings.Playtest.Player1X", "Player 1 X", 2376, REC(s.Playtest.Player1X));
    t.integer("Settings.Playtest.Player1Y", "Player 1 Y", 4068, REC(s.Playtest.Player1Y));
    t.integer("Settings.Playtest.Player2X", "Player 2 X", 2376, REC(s.Playtest.Player2X));
    t.integer("Settings.Playtest.Player2Y", "Player 2 Y", 36, REC(s.Playtest.Player2Y));
    t.add("Settings.Playtest.BackgroundColor", "Background Color", SettingForm::Colour, "8454143").Record =
        REC(s.Playtest.BackgroundColor);
    range(t.integer("Settings.Playtest.CardSize", "Card Size", 1, REC(s.Playtest.CardSize)), 0, 2);
    t.onOff("Settings.Playtest.AutoMaximize", "Auto Maximize Window", 1, REC(s.Playtest.AutoMaximize));
    for (int p = 1; p <= 2; ++p) {
        SettingKey& name = t.add(QStringLiteral("Settings.Playtest.Player%1Name").arg(p),
                                 QStringLiteral("Player %1 Name").arg(p), SettingForm::Fixed,
                                 QStringLiteral("Player %1").arg(p));
        name.Limit = 15;
        name.Record = p == 1 ? REC(s.Playtest.Player1Name) : REC(s.Playtest.Player2Name);
    }
    for (int p = 1; p <= 2; ++p) {
        SettingKey& deck = t.add(QStringLiteral("Settings.Playtest.Player%1Deck").arg(p),
                                 QStringLiteral("Player %1 Deck Name").arg(p), SettingForm::FixedPath, QString());
        deck.Limit = 80;
        deck.Record = p == 1 ? REC(s.Playtest.Player1Deck) : REC(s.Playtest.Player2Deck);
    }
    return t.rows;
}

#undef REC
#undef ST

} // namespace

const std::vector<SettingKey>& SettingKeys()
{
    static const std::vector<SettingKey> table = BuildTable();
    return table;
}

const SettingKey& SettingKeyNamed(QStringView name)
{
    for (const SettingKey& k : SettingKeys()) {
        if (k.Name == name)
            return k;
    }
    throw std::out_of_range("no settings key named " + name.toString().toStdString());
}

SettingField FieldOf(const SettingKey& key, AppState& state)
{
    if (key.State)
        return key.State(state, key.Index);
    return key.Record(state.Settings, key.Index);
}

SettingField FieldOf(const SettingKey& key, SettingsType& record)
{
    if (!key.Record)
        throw std::logic_error("the settings key " + key.Name.toStdString() + " is not a field of the record");
    return key.Record(record, key.Index);
}

QString DefaultText(const SettingKey& key, const AppState& state)
{
    return key.Has(settingflag::DefaultInAppDir) ? state.AppDir + key.Default : key.Default;
}

double NumberOf(const SettingField& field)
{
    if (auto p = std::get_if<int16_t*>(&field))
        return **p;
    if (auto p = std::get_if<int32_t*>(&field))
        return **p;
    if (auto p = std::get_if<float*>(&field))
        return **p;
    return 0;
}

void SetNumber(const SettingField& field, double value)
{
    if (auto p = std::get_if<int16_t*>(&field)) {
        const double r = vb::RoundHalfEven(value);
        if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max())
            throw std::out_of_range("value beyond the setting's 16-bit range");
        **p = static_cast<int16_t>(r);
    } else if (auto p = std::get_if<int32_t*>(&field)) {
        const double r = vb::RoundHalfEven(value);
        if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
            throw std::out_of_range("value beyond the setting's 32-bit range");
        **p = static_cast<int32_t>(r);
    } else if (auto p = std::get_if<float*>(&field)) {
        **p = static_cast<float>(value);
    }
}

double WithinRange(const SettingKey& key, double value)
{
    if (!key.HasRange() || std::isnan(value))
        return key.HasRange() ? key.Min : value;
    if (value < key.Min)
        return key.Min;
    if (value > key.Max)
        return key.Max;
    return value;
}
