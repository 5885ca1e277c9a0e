// Checks of the text data shipped in data/: the configuration file, the
// master list source, the foreign names and the rulings.
#include "support/test_support.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList lines(const QString& relative)
{
    const QString text = QString::fromUtf8(qvtest::readFile(qvtest::sourceFile(relative)));
    QStringList out = text.split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Minimal comma splitter: fields separated by commas, optionally in quotes.
QStringList splitConfigLine(QString line)
{
    QStringList fields;
    line = line.trimmed();
    while (!line.isEmpty()) {
        if (line.startsWith(QLatin1Char('"'))) {
            const int close = line.indexOf(QLatin1Char('"'), 1);
            if (close < 0)
                break;
            fields << line.mid(1, close - 1).trimmed();
            line = line.mid(close + 1).trimmed();
            if (line.startsWith(QLatin1Char(',')))
                line = line.mid(1);
        } else {
            const int comma = line.indexOf(QLatin1Char(','));
            fields << (comma < 0 ? line : line.left(comma)).trimmed();
            line = comma < 0 ? QString() : line.mid(comma + 1);
        }
        line = line.trimmed();
    }
    return fields;
}

struct Config {
    QList<QStringList> editions, languages, colours;
};

Config readConfig()
{
    Config cfg;
    int section = 0;
    for (const QString& raw : lines(QStringLiteral("data/QUORVANE.CFG"))) {
        const QString line = raw.trimmed();
        if (line == QLatin1String("LANGUAGES")) {
            section = 1;
            continue;
        }
        if (line == QLatin1String("COLORS")) {
            section = 2;
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        (section == 0 ? cfg.editions : section == 1 ? cfg.languages : cfg.colours) << splitConfigLine(line);
    }
    return cfg;
}

const QStringList kMasterFields = {"Name", "Color", "Rarity", "Edition", "P/T", "Value", "Type", "Cost", "Artist",
                                   "Text", "Flavor", "Tourney", "Misc", "Picture", "Mana", "Seq", "PrintFormat"};

struct MasterRow {
    int line;
    QStringList f;
    QString field(const char* name) const { return f.value(kMasterFields.indexOf(QLatin1String(name))); }
};

QList<MasterRow> masterRows()
{
    QList<MasterRow> rows;
    const QStringList all = lines(QStringLiteral("data/master.txt"));
    for (int i = 1; i < all.size(); ++i)
        if (!all[i].startsWith(QLatin1Char(';')))
            rows.append({i + 1, all[i].split(QLatin1Char('\t'))});
    return rows;
}

QString baseName(const QString& name)
{
    const int paren = name.indexOf(QLatin1Char('('));
    return (paren < 0 ? name : name.left(paren)).trimmed();
}

bool isStoredType(const QString& type)
{
    static const QSet<QString> fixed = {
        "Instant",       "Interrupt", "Sorcery",   "Enchantment", "Land",        "Legd Land",   "Artifact",
        "Mono Artifact", "Poly Artifact", "Continuous Artifact", "Cont. Artifact", "Legd Art", "Artf Crt",
        "Legd Artf Crt", "Smn Artf Crt", "Character", "Mana Source", "Echt Crt",  "Echt Art",    "Echt Dead",
        "Echt Ech",      "Echt Land", "Echt Wall", "Echt World",  "Echt Perm"};
    if (fixed.contains(type))
        return true;
    return type.startsWith(QLatin1String("Smn ")) && type.size() > 4 && type.trimmed() == type;
}

} // namespace

TEST(DataConfig, EditionLanguageAndColourSectionsAreComplete)
{
    const Config cfg = readConfig();
    ASSERT_GE(cfg.editions.size(), 30);
    QSet<QString> codes;
    for (const QStringList& e : cfg.editions) {
        ASSERT_EQ(e.size(), 15) << e.join(',').toStdString();
        EXPECT_FALSE(e[0].isEmpty());
        EXPECT_TRUE(!e[1].isEmpty() && e[1].size() <= 10) << e[1].toStdString();
        EXPECT_FALSE(codes.contains(e[1].toUpper())) << "duplicate code " << e[1].toStdString();
        codes.insert(e[1].toUpper());
        bool ok = false;
        const int flags = e[3].toInt(&ok);
        EXPECT_TRUE(ok && flags >= 0 && flags <= 7) << e[0].toStdString();
        for (int i = 5; i <= 12; ++i) {
            const int n = e[i].toInt(&ok);
            EXPECT_TRUE(ok && n >= -1 && n <= 75) << e[0].toStdString() << " column " << i;
        }
    }
    // Every edition code that the card view and proxy symbol tables name.
    for (const char* code : {"AI", "AN", "AQ", "DK", "FE", "HL", "IA", "LG", "MI", "ST", "VI", "WL", "TE", "69",
                             "P1", "P2", "P3", "P4", "EX", "6E", "7E", "IN", "MM", "NE", "PY", "UY", "UG", "US",
                             "UD", "PS", "BD", "PR", "4E", "5E", "A", "B", "UL"})
        EXPECT_TRUE(codes.contains(QLatin1String(code))) << code;

    QStringList languageNames;
    for (const QStringList& l : cfg.languages) {
        ASSERT_EQ(l.size(), 3);
        languageNames << l[0];
        EXPECT_TRUE(!l[1].isEmpty() && l[1].size() <= 3) << l[1].toStdString();
    }
    EXPECT_EQ(languageNames, QStringList({"English", "German", "French", "Italian", "Spanish", "Portuguese",
                                          "Chinese", "Japanese", "Korean"}));

    ASSERT_EQ(cfg.colours.size(), 7);
    for (const QStringList& row : cfg.colours) {
        ASSERT_EQ(row.size(), 24);
        for (const QString& v : row) {
            bool ok = false;
            const int n = v.toInt(&ok);
            EXPECT_TRUE(ok && n >= 0 && n <= 255) << v.toStdString();
        }
    }
}

TEST(DataMaster, EveryEditionCodeIsConfigured)
{
    QSet<QString> codes;
    for (const QStringList& e : readConfig().editions)
        codes.insert(e.value(1));
    QSet<QString> used;
    for (const MasterRow& r : masterRows())
        used.insert(r.field("Edition"));
    EXPECT_GE(used.size(), 3);
    for (const QString& code : used)
        EXPECT_TRUE(codes.contains(code)) << "edition " << code.toStdString() << " is not in QUORVANE.CFG";
}

TEST(DataMaster, RowsFollowTheMasterLayout)
{
    const QStringList all = lines(QStringLiteral("data/master.txt"));
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first().split(QLatin1Char('\t')), kMasterFields);

    const QList<MasterRow> rows = masterRows();
    EXPECT_GE(rows.size(), 300);
    static const QRegularExpression rarity(QStringLiteral("^[CUR][0-9]?$"));
    static const QRegularExpression cost(QStringLiteral("^[0-9WUBRGX]*$"));
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
    static const QSet<QString> colours = {"B", "U", "G", "R", "W", "Gld", "Art", "Lnd"};
    QSet<QString> keys;
    for (const MasterRow& r : rows) {
        const std::string where = "line " + std::to_string(r.line);
        ASSERT_EQ(r.f.size(), kMasterFields.size()) << where;
        const QString name = r.field("Name");
        EXPECT_FALSE(name.isEmpty()) << where;
        EXPECT_LE(name.size(), 40) << where;
        const QString key = name.toLower() + QLatin1Char('\t') + r.field("Edition").toLower();
        EXPECT_FALSE(keys.contains(key)) << where << " repeats a name and edition";
        keys.insert(key);
        EXPECT_TRUE(colours.contains(r.field("Color"))) << where;
        EXPECT_TRUE(rarity.match(r.field("Rarity")).hasMatch()) << where;
        EXPECT_TRUE(isStoredType(r.field("Type"))) << where << " type " << r.field("Type").toStdString();
        EXPECT_LE(r.field("Type").size(), 50) << where;
        EXPECT_TRUE(cost.match(r.field("Cost")).hasMatch() && r.field("Cost").size() <= 8) << where;
        EXPECT_LE(r.field("P/T").size(), 8) << where;
        EXPECT_LE(r.field("Artist").size(), 30) << where;
        EXPECT_LE(r.field("Tourney").size(), 25) << where;
        EXPECT_TRUE(r.field("Flavor").isEmpty()) << where;
        EXPECT_TRUE(number.match(r.field("Mana")).hasMatch()) << where;
        EXPECT_TRUE(r.field("Seq").isEmpty() || number.match(r.field("Seq")).hasMatch()) << where;
        EXPECT_TRUE(r.field("PrintFormat") == QLatin1String("NF") || r.field("PrintFormat") == QLatin1String("F"))
            << where;
        // Mana symbols stand in closed groups of symbol characters.
        const QString text = r.field("Text");
        int pos = 0;
        while ((pos = text.indexOf(QLatin1Char('<'), pos)) >= 0) {
            const int close = text.indexOf(QLatin1Char('>'), pos);
            ASSERT_GT(close, pos) << where << " has an open symbol group";
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9WUBRGXT]+$"))
                            .match(text.mid(pos + 1, close - pos - 1))
                            .hasMatch())
                << where << ": " << text.toStdString();
            pos = close;
        }
    }
}

TEST(DataLanguages, NamesBelongToMasterCards)
{
    QSet<QString> names;
    for (const MasterRow& r : masterRows())
        names.insert(baseName(r.field("Name")));
    const QStringList all = lines(QStringLiteral("data/language.txt"));
    QStringList body;
    for (const QString& l : all)
        if (!l.startsWith(QLatin1Char(';')))
            body << l;
    ASSERT_GE(body.size(), 2);
    EXPECT_EQ(body.first().split(QLatin1Char('\t')),
              QStringList({"Name", "German", "French", "Italian", "Spanish", "Portuguese", "Chinese", "Japanese",
                           "Korean", "Note"}));
    QSet<QString> seen;
    for (int i = 1; i < body.size(); ++i) {
        const QStringList f = body[i].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 10) << body[i].toStdString();
        EXPECT_TRUE(names.contains(f[0])) << f[0].toStdString();
        EXPECT_FALSE(seen.contains(f[0].toLower())) << f[0].toStdString();
        seen.insert(f[0].toLower());
        for (const QString& v : f)
            EXPECT_LE(v.size(), 40);
    }
}

TEST(DataRulings, EntriesNameMasterCardsAndHaveRulings)
{
    QSet<QString> names;
    for (const MasterRow& r : masterRows())
        names.insert(baseName(r.field("Name")));
    const QStringList all = lines(QStringLiteral("data/rulings.txt"));
    int i = 0;
    while (i < all.size() && !(all[i].isEmpty() || QRegularExpression(QStringLiteral("^=+$")).match(all[i]).hasMatch()))
        ++i;
    ASSERT_LT(i, all.size()) << "no end of header";
    int entries = 0;
    for (++i; i < all.size(); ++i) {
        const QString& l = all[i];
        if (l.isEmpty())
            continue;
        ASSERT_TRUE(l.endsWith(QLatin1Char(':')) && l.size() <= 40 && !l.startsWith(QLatin1Char(' ')))
            << "expected a card head line: " << l.toStdString();
        const QString name = l.left(l.size() - 1);
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
        ++entries;
        int items = 0;
        for (++i; i < all.size() && !all[i].isEmpty(); ++i) {
            EXPECT_TRUE(all[i].startsWith(QLatin1String("  "))) << all[i].toStdString();
            if (!all[i].startsWith(QLatin1String("    ")))
                ++items;
        }
        EXPECT_GT(items, 0) << name.toStdString();
    }
    EXPECT_GE(entries, 20);
}
