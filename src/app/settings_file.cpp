#include "app/settings_file.h"

#include "app/app_dir.h"
#include "app/path_helpers.h"
#include "platform/text/number_text.h"
#include "app/app_state.h"
#include "platform/ini/ini_file.h"
#include "search/filter_grammar.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "platform/text/caught.h"

#include <QDir>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr float OneThirdPercent = 33.333332f; // single nearest to 100/3

const char* const KindSection[5] = {"", "Deck Database", "Inventory Database", "Master Database", "Language Database"};
const char* const KindWord[5] = {"", "Deck", "Inventory", "Master", "Language"};
const char* const GridWord[3] = {"", "Top", "Bottom"};

// "True"/"False" in any case, or a number (not 0 is true).
std::optional<int16_t> yesNo(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return int16_t(-1);
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return int16_t(0);
    double v = 0;
    if (StrictNumber(t, v))
        return int16_t(v != 0 ? -1 : 0);
    return std::nullopt;
}

// Reads keys of one section in the value forms of the settings file.
class Reader {
public:
    Reader(const IniFile& ini, const char* section) : ini_(ini), section_(QString::fromLatin1(section)) {}

    // The stored value, or nothing when the key is missing.
    std::optional<QString> raw(const QString& key) const
    {
        if (!ini_.contains(section_, key))
            return std::nullopt;
        return ini_.value(section_, key);
    }

    template <typename T>
    void integer(const QString& key, T& target, long long def, bool abs = false) const
    {
        const auto v = raw(key);
        long long n = (!v || v->isEmpty()) ? def : LeadingInteger(*v);
        if (abs && n < 0)
            n = -n;
        if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
            return; // out of range for the field: it keeps its value
        target = static_cast<T>(n);
    }

    void text(const QString& key, QString& target, const QString& def, int limit) const
    {
        target = raw(key).value_or(def).left(limit);
    }

    void path(const QString& key, QString& target, const QString& def, int limit) const
    {
        text(key, target, def, limit);
        target = LocalPath(target);
    }

    void escaped(const QString& key, QString& target, const QString& def, int limit) const
    {
        text(key, target, def, limit);
        target = ConvertLineBreaks(target, 2);
    }

    void fixed(const QString& key, QString& target, const QString& def, int width) const
    {
        QString t;
        text(key, t, def, 143);
        target = FixedText(t, width);
    }

    void yesNoWord(const QString& key, int16_t& target, const QString& def) const
    {
        if (const auto b = yesNo(raw(key).value_or(def)))
            target = *b;
    }

    void wholeNumber(const QString& key, int16_t& target, const QString& def) const
    {
        double v = 0;
        if (!StrictNumber(raw(key).value_or(def), v))
            return;
        try {
            target = vb::CInt(v);
        } catch (const VbError&) {
            TraceCaught("reading a whole-number setting (out of range: the setting keeps its value)");
        }
    }

    void colour(const QString& key, int32_t& target, const QString& def) const
    {
        double v = 0;
        if (!StrictNumber(raw(key).value_or(def), v))
            return;
        const QString t = raw(key).value_or(def).trimmed();
        if (t.startsWith(u'&')) {
            target = static_cast<int32_t>(static_cast<uint32_t>(v)); // hexadecimal: all 32 bits
            return;
        }
        try {
            target = vb::CLng(v);
        } catch (const VbError&) {
            TraceCaught("reading a colour setting (out of range: the setting keeps its value)");
        }
    }

private:
    const IniFile& ini_;
    QString section_;
};

class Writer {
public:
    Writer(IniFile& ini, const char* section) : ini_(ini), section_(QString::fromLatin1(section)) {}

    void text(const QString& key, const QString& value) { ini_.setValue(section_, key, value); }
    void number(const QString& key, long long value) { text(key, QString::number(value)); }
    void escaped(const QString& key, const QString& value) { text(key, ConvertLineBreaks(value, 1)); }
    void yesNoWord(const QString& key, int value) { text(key, value != 0 ? QStringLiteral("True") : QStringLiteral("False")); }

private:
    IniFile& ini_;
    QString section_;
};

// Applies the rules that keep a window's numbers on the screen.
void keepOnScreen(int32_t& left, int32_t& top, int32_t& width, int32_t& height, const ScreenTwips& screen)
{
    if (top > screen.Height)
        top = 0;
    if (left > screen.Width)
        left = 0;
    if (static_cast<long long>(left) + width > screen.Width) {
        left = 0;
        if (width > screen.Width)
            width = screen.Width;
    }
    if (static_cast<long long>(top) + height > screen.Height) {
        top = 0;
        if (height > screen.Height)
            height = screen.Height;
    }
}

int32_t centred(int32_t screenSize, int32_t windowSize)
{
    return static_cast<int32_t>(vb::RoundHalfEven(screenSize / 2.0 - windowSize / 2.0));
}

void readGeneral(AppState& st, const IniFile& ini)
{
    SettingsType& s = st.Settings;
    Reader r(ini, "General");
    r.integer("Version", s.IniVersion, 0);

    MainWindowPlacement& m = st.MainPlacement;
    r.integer("MainX", m.Left, -1);
    r.integer("MainY", m.Top, -1);
    r.integer("MainH", m.Height, 6600);
    r.integer("MainW", m.Width, 9516);
    m.WindowState = 0;
    if (m.Top == -1)
        m.Top = centred(st.Screen.Height, m.Height);
    if (m.Left == 99999)
        m.WindowState = 2;
    if (m.Left == -1)
        m.Left = centred(st.Screen.Width, m.Width);
    keepOnScreen(m.Left, m.Top, m.Width, m.Height, st.Screen);

    r.integer("Sound", s.Sound, 1, true);
    r.integer("Auto Backup Databases", s.AutoBackup, 0, true);
    r.integer("Update Card Count on DB Selects", s.UpdateCardCount, 1, true);
    r.integer("Sort Deck DBs when loaded", s.SortDeckDBs, 0, true);
    r.integer("Resize Pictures", s.ResizePictures, 1, true);
    r.integer("Search Name field only", s.SearchNameOnly, 0, true);
    r.integer("Search on ENTER only", s.SearchOnEnterOnly, 0, true);
    r.integer("Count U1 as Rare", s.CountU1AsRare, 1, true);
    r.integer("View Card Window On Top", s.ViewCardOnTop, 1, true);
    r.integer("Mana Curve Window On Top", s.ManaCurveOnTop, 1, true);
    r.integer("View Card Current Tab", s.ViewCardTab, 0, true);
    QString factor;
    r.text("Card Value Conversion Factor", factor, QStringLiteral("1.0"), 143);
    s.CardValueFactor = static_cast<float>(LeadingNumber(factor));
    r.text("Default Language", s.DefaultLanguage, QStringLiteral("English"), 143);
    r.path("Picture Path", s.PicturePath, st.AppDir + QStringLiteral("pics/"), 143);
    r.wholeNumber("Select on Find", s.SelectOnFind, QStringLiteral("1"));
    for (int n = 1; n <= 5; ++n)
        r.path(QStringLiteral("Recent File #%1").arg(n), st.RecentFiles[n], QString(), 143);
    r.yesNoWord("Debug", s.DebugLog, QStringLiteral("False"));
}

void readPrint(AppState& st, const IniFile& ini)
{
    SettingsType& s = st.Settings;
    Reader r(ini, "Print");
    r.integer("Print Notes", s.PrintNotes, -1, true);
    r.integer("Print Stats", s.PrintStats, -1, true);
    r.integer("Print Underlines", s.PrintUnderlines, -1, true);
    r.integer("Print Header", s.PrintHeader, -1, true);
    r.integer("Print Margin", s.PrintMargin, 0, true);
    r.integer("Double Sided", s.DoubleSided, 0, true);
    r.integer("Use Color for Proxy Cards", s.ProxyColor, 0, true);
    r.integer("Use Magic Font for Proxy Cards", s.ProxyMagicFont, 0, true);
    r.integer("Use Magic Font for Card Lists", s.ListMagicFont, 0, true);
    r.integer("Use Mana Font for Card Lists", s.ListManaFont, 0, true);
    r.integer("Truncate Text fields", s.TruncateText, 0, true);
    r.integer("Num Proxies Per Page", s.ProxiesPerPage, 4, true);
    r.integer("Proxy Spacing", s.ProxySpacing, 1, true);
    r.integer("Use Proxy Template", s.ProxyTemplate, 1, true);
    r.integer("Use Proxy Edition Symbols", s.ProxyEditionSymbols, 1, true);
    if (s.IniVersion >= SettingsFormatVersion)
        r.text("Trade List Sort Order", st.Paths.SortOrder[5], TradeListSortOrder(), 159);
    else
        st.Paths.SortOrder[5] = OldTradeListSortOrder();
    r.escaped("Trade List Select Filter", st.Paths.SelectFilter[5], QString(), 143);
    st.Paths.SelectFilter[5] = UpgradeStoredFilter(st.Paths.SelectFilter[5]);
    r.integer("Trade List Print Buy&Sell", s.TradeListBuySell, 3);
}

void readColumns(AppState& st, const Reader& r, int kind)
{
    ColumnLayout& layout = st.ColumnSettings[kind];
    const int count = ColumnEntryCount(kind);
    for (int i = 0; i < count; ++i) {
        QString entry;
        r.text(QStringLiteral("Column #%1").arg(i), entry, QString(), 143);
        if (entry.isEmpty()) {
            layout = BuiltInColumnLayout(kind);
            return;
        }
        ReadColumnEntry(entry, layout, i);
    }
}

void readDatabaseSection(AppState& st, const IniFile& ini, int kind)
{
    SettingsType& s = st.Settings;
    Reader r(ini, KindSection[kind]);
    const bool current = s.IniVersion >= SettingsFormatVersion;
    if (kind == 3) {
        r.yesNoWord("Allow Edits", s.AllowEdits, QStringLiteral("False"));
        r.path("Database Name", st.Slots.DBName[3], st.AppDir + QStringLiteral("master.mdb"), 143);
    }
    if (kind == 4) {
        r.text("Sort Order", st.Paths.SortOrder[4], BuiltInSortOrder(4), 143);
        if (st.Paths.SortOrder[4].size() == 70)
            st.Paths.SortOrder[4] = BuiltInSortOrder(4);
    } else if (current) {
        r.text("Sort Order", st.Paths.SortOrder[kind], BuiltInSortOrder(kind), 159);
    } else {
        st.Paths.SortOrder[kind] = BuiltInSortOrder(kind);
    }
    r.escaped("Select Filter", st.Paths.SelectFilter[kind], QString(), 499);
    // Filters stored by earlier versions compared empty counts with "= NULL",
    // which matches nothing; they are read in the form that matches them.
    st.Paths.SelectFilter[kind] = UpgradeStoredFilter(st.Paths.SelectFilter[kind]);
    if (kind == 2)
        r.path("Default Inventory Database Name", st.Slots.DBName[5], QString(), 143);
    static constexpr int16_t rowHeight[5] = {0, -1, -1, 420, -1};
    static constexpr int16_t fixedColumns[5] = {0, 2, 4, 1, 1};
    r.integer("Row Height", s.RowHeight[kind], rowHeight[kind]);
    r.integer("Fixed Columns", s.FixedColumns[kind], fixedColumns[kind]);
    readColumns(st, r, kind);
}

void readGrids(AppState& st, const IniFile& ini)
{
    SettingsType& s = st.Settings;
    Reader r(ini, "Grids");
    r.integer("Bottom Grid Height", s.BottomGridHeight, 3000);
    st.MainPlacement.LowerPaneHeight = s.BottomGridHeight;
    r.path("Top Grid Database", st.Slots.DBName[1], QString(), 143);
    r.path("Bottom Grid Database", st.Slots.DBName[2], st.AppDir + QStringLiteral("master.mdb"), 143);
    r.yesNoWord("Use Currency Format", s.UseCurrencyFormat, QStringLiteral("True"));
    r.integer("Use Magic Font", s.GridMagicFont, 1, true);
    r.integer("Use Mana Font", s.GridManaFont, 1, true);
    for (int g = 1; g <= 2; ++g) {
        const QString w = QString::fromLatin1(GridWord[g]);
        r.integer(w + " Grid Font Size", s.GridFontSize[g], 8);
        r.text(w + " Grid Font Name", s.GridFontName[g], QStringLiteral("MS Sans Serif"), 143);
        r.colour(w + " ForeColorEven", s.ForeColorEven[g], QStringLiteral("&H0&"));
        r.colour(w + " BackColorEven", s.BackColorEven[g], QStringLiteral("&HFFFFFF"));
        r.colour(w + " ForeColorOdd", s.ForeColorOdd[g], QStringLiteral("&H0&"));
        r.colour(w + " BackColorOdd", s.BackColorOdd[g], QStringLiteral("&HA0A0A0"));
    }
}

void readQueries(AppState& st, const IniFile& ini)
{
    SettingsType& s = st.Settings;
    Reader r(ini, "Custom Queries");
    r.integer("Count", s.QueryCount, -1);
    if (s.QueryCount == -1) {
        for (int i = 0; i < BuiltInQueryCount; ++i) {
            st.QueryName[i] = BuiltInQueryName(i);
            st.QueryText[i] = BuiltInQueryText(i);
        }
        s.QueryCount = BuiltInQueryCount;
        return;
    }
    // The Query menu has room for 30 queries; a larger count is cut to 30 and
    // a negative one means none.
    if (s.QueryCount < 0)
        s.QueryCount = 0;
    if (s.QueryCount > MaxQueries)
        s.QueryCount = MaxQueries;
    for (int i = 0; i < s.QueryCount; ++i) {
        r.text(QStringLiteral("Name of Query #%1").arg(i), st.QueryName[i], QString(), 999);
        r.escaped(QStringLiteral("SQL of Query #%1").arg(i), st.QueryText[i], QString(), 999);
    }
}

void readPrintFormat(AppState& st, const IniFile& ini, int kind)
{
    PrintFormatType& p = st.PrintFormats;
    Reader r(ini, (QString::fromLatin1(KindWord[kind]) + " Print Format").toLatin1().constData());
    r.integer("Field Count", p.FieldCount[kind], -1);
    r.fixed("Font Name", p.FontName[kind], QStringLiteral("Arial"), PrintFormatType::FontNameWidth);
    QString orientation;
    r.text("Orientation", orientation, QStringLiteral("P"), 143);
    p.Orientation[kind] = FixedText(orientation.left(1), 1);
    r.integer("Use Format", p.UseFormat[kind], 1);
    r.integer("Font Size", p.FontSize[kind], 8);
    r.integer("Columns", p.Columns[kind], -1);
    if (p.Columns[kind] == -1)
        p.Columns[kind] = kind == 2 ? 2 : 1;

    if (p.FieldCount[kind] == -1) {
        const int16_t fontSize = p.FontSize[kind];
        const int16_t useFormat = p.UseFormat[kind];
        SetDefaultPrintFormat(static_cast<int16_t>(kind), p);
        p.FontSize[kind] = fontSize;
        p.UseFormat[kind] = useFormat;
        return;
    }
    // The record has 18 field slots: a stored count is held within them.
    int count = p.FieldCount[kind];
    if (count < 0)
        count = 0;
    if (count > PrintFormatType::Slots)
        count = PrintFormatType::Slots;
    p.FieldCount[kind] = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        const QString f = QStringLiteral("Field #%1 ").arg(i);
        r.fixed(f + "Name", p.FieldName[kind][i], QStringLiteral("Name"), PrintFormatType::FieldNameWidth);
        r.integer(f + "ASCII Tab Stop", p.AsciiTabStop[kind][i], 0);
        r.integer(f + "Field Length", p.FieldLength[kind][i], 60);
        r.integer(f + "Visible", p.Visible[kind][i], 1, true);
    }
    if (st.Settings.IniVersion < SettingsFormatVersion && kind != 4 && count < PrintFormatType::Slots) {
        p.FieldName[kind][count] = FixedText(QStringLiteral("PrintFormat"), PrintFormatType::FieldNameWidth);
        p.AsciiTabStop[kind][count] = 0;
        p.FieldLength[kind][count] = 60;
        p.Visible[kind][count] = 1;
        p.FieldCount[kind] = static_cast<int16_t>(count + 1);
    }
}

void readStats(AppState& st, const IniFile& ini)
{
    SettingsType& s = st.Settings;
    Reader r(ini, "Stats Window");
    for (int i = 1; i <= 5; ++i) {
        QString v;
        r.text(QStringLiteral("Mana Advice Parameter #%1").arg(i), v, QString(), 143);
        if (v.isEmpty()) {
            s.ManaAdvice[1] = 2;
            s.ManaAdvice[2] = 3;
            s.ManaAdvice[3] = OneThirdPercent;
            s.ManaAdvice[4] = 40;
            s.ManaAdvice[5] = 45;
            break;
        }
        double d = 0;
        if (StrictNumber(v, d))
            s.ManaAdvice[i] = static_cast<float>(d);
    }
    if (s.ManaAdvice[3] < 0 || s.ManaAdvice[3] > 99)
        s.ManaAdvice[3] = OneThirdPercent;
}

void readPlaytest(AppState& st, const IniFile& ini)
{
    PlaytestOptions& p = st.Settings.Playtest;
    Reader r(ini, "Playtest Window");
    r.integer("WindowX", p.WindowX, -1);
    r.integer("WindowY", p.WindowY, -1);
    r.integer("WindowH", p.WindowH, 6800);
    r.integer("WindowW", p.WindowW, 9000);
    if (p.WindowY == -1)
        p.WindowY = centred(st.Screen.Height, p.WindowH);
    if (p.WindowX == -1)
        p.WindowX = centred(st.Screen.Width, p.WindowW);
    r.integer("Player 1 X", p.Player1X, 2376);
    r.integer("Player 1 Y", p.Player1Y, 4068);
    r.integer("Player 2 X", p.Player2X, 2376);
    r.integer("Player 2 Y", p.Player2Y, 36);
    r.colour("Background Color", p.BackgroundColor, QStringLiteral("8454143"));
    r.integer("Card Size", p.CardSize, 1);
    r.integer("Auto Maximize Window", p.AutoMaximize, 1, true);
    r.fixed("Player 1 Name", p.Player1Name, QStringLiteral("Player 1"), 15);
    r.fixed("Player 2 Name", p.Player2Name, QStringLiteral("Player 2"), 15);
    QString deck;
    r.path("Player 1 Deck Name", deck, QString(), 143);
    p.Player1Deck = FixedText(deck, 80);
    r.path("Player 2 Deck Name", deck, QString(), 143);
    p.Player2Deck = FixedText(deck, 80);
}

void readEditions(AppState& st, const IniFile& ini)
{
    Reader r(ini, "Editions");
    int16_t count = 0;
    r.integer("Edition Count", count, 0);
    if (count < 1)
        return;
    if (static_cast<int>(st.EditionDefs.size()) < EditionDefsSize)
        st.EditionDefs.resize(EditionDefsSize);
    for (int n = 1; n <= count; ++n) {
        if (st.EditionCount >= EditionDefsSize)
            break;
        EditionInfo e;
        r.text(QStringLiteral("Edition #%1 Name").arg(n), e.Name, QString(), 143);
        r.text(QStringLiteral("Edition #%1 Abbr").arg(n), e.Abbr, QString(), 143);
        e.Marker = QStringLiteral("B");
        e.Flags = 0;
        e.FixedLandSplit = 0;
        e.PackSlots[BoosterPack][RareSlot] = 1;
        e.PackSlots[BoosterPack][UncommonSlot] = 3;
        e.PackSlots[BoosterPack][CommonSlot] = 11;
        e.PackSlots[BoosterPack][LandSlot] = 0;
        e.InPrint = -1;
        e.UserEdition = -1;
        st.EditionDefs[st.EditionCount] = e;
        ++st.EditionCount;
        if (st.EditionCount >= MaxConfigEditions)
            break;
    }
}

void writeGeneral(const AppState& st, IniFile& ini)
{
    const SettingsType& s = st.Settings;
    Writer w(ini, "General");
    w.number("Version", SettingsFormatVersion);
    const MainWindowPlacement& m = st.MainPlacement;
    if (m.WindowState == 0) {
        w.number("MainX", m.Left);
        w.number("MainY", m.Top);
        w.number("MainH", m.Height);
        w.number("MainW", m.Width);
    } else if (m.WindowState == 2) {
        w.number("MainX", 99999);
    }
    w.number("Sound", s.Sound);
    w.number("Auto Backup Databases", s.AutoBackup);
    w.number("Update Card Count on DB Selects", s.UpdateCardCount);
    w.number("Sort Deck DBs when loaded", s.SortDeckDBs);
    w.number("Resize Pictures", s.ResizePictures);
    w.number("Search Name field only", s.SearchNameOnly);
    w.number("Search on ENTER only", s.SearchOnEnterOnly);
    w.number("Count U1 as Rare", s.CountU1AsRare);
    w.text("Card Value Conversion Factor", FormatSingle(s.CardValueFactor));
    w.number("View Card Window On Top", s.ViewCardOnTop);
    w.number("Mana Curve Window On Top", s.ManaCurveOnTop);
    w.number("View Card Current Tab", s.ViewCardTab);
    w.text("Default Language", s.DefaultLanguage);
    w.text("Picture Path", s.PicturePath);
    w.number("Select on Find", s.SelectOnFind);
    for (int n = 1; n <= 5; ++n)
        w.text(QStringLiteral("Recent File #%1").arg(n), st.RecentFiles[n]);
}

void writePrint(const AppState& st, IniFile& ini)
{
    const SettingsType& s = st.Settings;
    Writer w(ini, "Print");
    w.number("Print Notes", s.PrintNotes);
    w.number("Print Stats", s.PrintStats);
    w.number("Print Underlines", s.PrintUnderlines);
    w.number("Print Header", s.PrintHeader);
    w.number("Print Margin", s.PrintMargin);
    w.number("Double Sided", s.DoubleSided);
    w.text("Trade List Sort Order", st.Paths.SortOrder[5]);
    w.escaped("Trade List Select Filter", st.Paths.SelectFilter[5]);
    w.number("Trade List Print Buy&Sell", s.TradeListBuySell);
    w.number("Use Color for Proxy Cards", s.ProxyColor);
    w.number("Use Magic Font for Proxy Cards", s.ProxyMagicFont);
    w.number("Use Magic Font for Card Lists", s.ListMagicFont);
    w.number("Use Mana Font for Card Lists", s.ListManaFont);
    w.number("Truncate Text fields", s.TruncateText);
    w.number("Num Proxies Per Page", s.ProxiesPerPage);
    w.number("Proxy Spacing", s.ProxySpacing);
    w.number("Use Proxy Template", s.ProxyTemplate);
    w.number("Use Proxy Edition Symbols", s.ProxyEditionSymbols);
}

void writeDatabaseSection(const AppState& st, IniFile& ini, int kind)
{
    const SettingsType& s = st.Settings;
    Writer w(ini, KindSection[kind]);
    if (kind == 3) {
        w.text("Database Name", st.Slots.DBName[3]);
        w.yesNoWord("Allow Edits", s.AllowEdits);
    }
    w.text("Sort Order", st.Paths.SortOrder[kind]);
    w.escaped("Select Filter", st.Paths.SelectFilter[kind]);
    if (kind == 2)
        w.text("Default Inventory Database Name", st.Slots.DBName[5]);
    w.number("Row Height", s.RowHeight[kind]);
    w.number("Fixed Columns", s.FixedColumns[kind]);
    const int count = ColumnEntryCount(kind);
    for (int i = 0; i < count; ++i)
        w.text(QStringLiteral("Column #%1").arg(i), ColumnEntryText(st.ColumnSettings[kind], i));
}

void writeGrids(const AppState& st, IniFile& ini)
{
    const SettingsType& s = st.Settings;
    Writer w(ini, "Grids");
    w.number("Bottom Grid Height", st.MainPlacement.LowerPaneHeight);
    w.number("Use Magic Font", s.GridMagicFont);
    w.number("Use Mana Font", s.GridManaFont);
    w.yesNoWord("Use Currency Format", s.UseCurrencyFormat);
    for (int g = 1; g <= 2; ++g) {
        const QString word = QString::fromLatin1(GridWord[g]);
        w.text(word + " Grid Database", st.Slots.DBName[g]);
        w.text(word + " Grid Font Name", s.GridFontName[g]);
        w.number(word + " Grid Font Size", s.GridFontSize[g]);
        w.number(word + " ForeColorEven", s.ForeColorEven[g]);
        w.number(word + " BackColorEven", s.BackColorEven[g]);
        w.number(word + " ForeColorOdd", s.ForeColorOdd[g]);
        w.number(word + " BackColorOdd", s.BackColorOdd[g]);
    }
}

void writeQueries(const AppState& st, IniFile& ini)
{
    Writer w(ini, "Custom Queries");
    int count = st.Settings.QueryCount;
    if (count < 0)
        count = 0;
    if (count > MaxQueries)
        count = MaxQueries;
    w.number("Count", count);
    for (int i = 0; i < count; ++i) {
        w.text(QStringLiteral("Name of Query #%1").arg(i), st.QueryName[i]);
        w.escaped(QStringLiteral("SQL of Query #%1").arg(i), st.QueryText[i]);
    }
}

void writePrintFormat(const AppState& st, IniFile& ini, int kind)
{
    const PrintFormatType& p = st.PrintFormats;
    Writer w(ini, (QString::fromLatin1(KindWord[kind]) + " Print Format").toLatin1().constData());
    w.number("Field Count", p.FieldCount[kind]);
    w.text("Font Name", FixedText(p.FontName[kind], PrintFormatType::FontNameWidth));
    w.number("Font Size", p.FontSize[kind]);
    w.text("Orientation", p.Orientation[kind]);
    w.number("Columns", p.Columns[kind]);
    w.number("Use Format", p.UseFormat[kind]);
    int count = p.FieldCount[kind];
    if (count > PrintFormatType::Slots)
        count = PrintFormatType::Slots;
    for (int i = 0; i < count; ++i) {
        const QString f = QStringLiteral("Field #%1 ").arg(i);
        w.text(f + "Name", FixedText(p.FieldName[kind][i], PrintFormatType::FieldNameWidth));
        w.number(f + "ASCII Tab Stop", p.AsciiTabStop[kind][i]);
        w.number(f + "Field Length", p.FieldLength[kind][i]);
        w.number(f + "Visible", p.Visible[kind][i]);
    }
}

void writeStats(const AppState& st, IniFile& ini)
{
    Writer w(ini, "Stats Window");
    for (int i = 1; i <= 5; ++i)
        w.text(QStringLiteral("Mana Advice Parameter #%1").arg(i), FormatSingle(st.Settings.ManaAdvice[i]));
}

void writePlaytest(const AppState& st, IniFile& ini)
{
    const PlaytestOptions& p = st.Settings.Playtest;
    Writer w(ini, "Playtest Window");
    w.number("WindowX", p.WindowX);
    w.number("WindowY", p.WindowY);
    w.number("WindowH", p.WindowH);
    w.number("WindowW", p.WindowW);
    w.number("Player 1 X", p.Player1X);
    w.number("Player 1 Y", p.Player1Y);
    w.number("Player 2 X", p.Player2X);
    w.number("Player 2 Y", p.Player2Y);
    w.number("Background Color", p.BackgroundColor);
    w.number("Card Size", p.CardSize);
    w.number("Auto Maximize Window", p.AutoMaximize);
    w.text("Player 1 Name", FixedText(p.Player1Name, 15));
    w.text("Player 2 Name", FixedText(p.Player2Name, 15));
    w.text("Player 1 Deck Name", FixedText(p.Player1Deck, 80));
    w.text("Player 2 Deck Name", FixedText(p.Player2Deck, 80));
}

void writeEditions(const AppState& st, IniFile& ini)
{
    Writer w(ini, "Editions");
    int n = 0;
    const int rows = std::min<int>(st.EditionCount, static_cast<int>(st.EditionDefs.size()));
    for (int i = 0; i < rows; ++i) {
        const EditionInfo& e = st.EditionDefs[i];
        if (e.UserEdition != -1)
            continue;
        ++n;
        w.text(QStringLiteral("Edition #%1 Name").arg(n), e.Name);
        w.text(QStringLiteral("Edition #%1 Abbr").arg(n), e.Abbr);
    }
    w.number("Edition Count", n);
}

} // namespace

QString SettingsFilePath(const AppState& state)
{
    return (state.AppDir.isEmpty() ? QString() : AppPathWithSlash(state.AppDir)) + QString::fromLatin1(SettingsFileName);
}

QString ConvertLineBreaks(const QString& text, int mode)
{
    if (text.isEmpty())
        return QString();
    QString out;
    if (mode == 1) {
        out.reserve(text.size());
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r') {
                out += QStringLiteral("\\n");
                if (i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    if (mode == 2) {
        out.reserve(text.size());
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'n' || text[i + 1] == u'N')) {
                out += QStringLiteral("\r\n");
                ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    return text;
}

QString RecentFileCaption(int n, const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QStringLiteral("&%1  ").arg(n) + path;
}

QString BuiltInQueryName(int i)
{
    static const char* const names[BuiltInQueryCount] = {
        "Cards added to 5E from 4E", "Cards in 4E removed from 5E", "All commons with QTY < 4",
        "Cards present in only 1 set", "All OOPs", "Reserved Cards", "Type I Banned && Restricted",
        "Type II Banned && Restricted", "Select All Duplicates", "Unique Portal Cards",
    };
    return i >= 0 && i < BuiltInQueryCount ? QString::fromLatin1(names[i]) : QString();
}

QString BuiltInQueryText(int i)
{
    static const char* const texts[BuiltInQueryCount] = {
        "SELECT * FROM Cards WHERE (Name IN (SELECT Name FROM Cards WHERE Edition = '5E' or Edition = '4E' GROUP "
        "BY Name HAVING COUNT(*) = 1)) AND Edition = '5E' ORDER BY Rarity",
        "SELECT * FROM Cards WHERE (Name IN (SELECT Name FROM Cards WHERE Edition = '5E' or Edition = '4E' GROUP "
        "BY Name HAVING COUNT(*) = 1)) AND Edition = '4E' ORDER BY Rarity",
        "SELECT * FROM Cards WHERE Rarity Like 'C*' AND Qty < 4 ORDER BY Name",
        "SELECT * FROM Cards WHERE (Name IN (SELECT Name FROM Cards GROUP BY Name HAVING COUNT(*) = 1)) ORDER BY "
        "Name",
        "SELECT * FROM Cards WHERE (NAME NOT IN (SELECT Name FROM CARDS WHERE Edition IN ('IA', '5E'))) AND "
        "Edition IN ('A','B','UL','AQ','LG','AN','DK','RV','4E')",
        "SELECT * FROM Cards WHERE Misc Like '*Rsrvd*' AND Edition NOT IN ('A', 'B', 'UL') ORDER BY Name",
        "SELECT * FROM Cards WHERE Tourney Like '*T1*' AND Edition NOT IN ('A', 'B', 'UL') ORDER BY Name",
        "SELECT * FROM Cards WHERE Tourney Like '*T2*' AND Edition NOT IN ('A', 'B', 'UL') ORDER BY Name",
        "SELECT * FROM Cards WHERE (Name IN (SELECT Name FROM Cards GROUP BY Name, Edition HAVING COUNT(*) > 1)) "
        "ORDER BY Name",
        // Held as it is stored, with escaped line breaks.
        "SELECT * FROM Cards WHERE\\n(Name IN (SELECT Name FROM Cards\\nGROUP BY Name HAVING COUNT(*) = 1)) AND "
        "Edition Like 'PO*'\\nORDER BY Name",
    };
    if (i < 0 || i >= BuiltInQueryCount)
        return QString();
    return ConvertLineBreaks(QString::fromLatin1(texts[i]), 2);
}

QString FormatSingle(float value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(static_cast<double>(value), 'g', 7);
}

void LoadINIFile(AppState& state, const MessageSink& show)
{
    IniFile ini;
    ini.load(SettingsFilePath(state)); // an unreadable file reads as empty: every default

    readGeneral(state, ini);
    readPrint(state, ini);
    for (int kind : {3, 2, 1, 4})
        readDatabaseSection(state, ini, kind);
    readGrids(state, ini);
    readQueries(state, ini);
    for (int kind = 1; kind <= 4; ++kind)
        readPrintFormat(state, ini, kind);
    readStats(state, ini);
    readPlaytest(state, ini);
    LoadQuorvaneCFGFile(state, show);
    readEditions(state, ini);
}

bool SaveINIFile(AppState& state, const MessageSink& show)
{
    const QString path = SettingsFilePath(state);
    auto report = [&](const QString& why) {
        const QString prompt = QStringLiteral("The settings could not be saved to %1\r%2")
                                   .arg(QDir::toNativeSeparators(path), why);
        if (show)
            show(prompt, msgstyle::Critical);
        else
            state.StartupMessages.append({prompt, msgstyle::Critical});
    };

    IniFile ini;
    if (!ini.load(path)) {
        // Writing now would drop the keys of a file we could not read.
        report(ini.errorString());
        return false;
    }
    writeGeneral(state, ini);
    writePrint(state, ini);
    for (int kind : {3, 2, 1, 4})
        writeDatabaseSection(state, ini, kind);
    writeGrids(state, ini);
    writeQueries(state, ini);
    for (int kind = 1; kind <= 4; ++kind)
        writePrintFormat(state, ini, kind);
    writeStats(state, ini);
    writePlaytest(state, ini);
    writeEditions(state, ini);
    if (!ini.save(path)) {
        report(ini.errorString());
        return false;
    }
    return true;
}
