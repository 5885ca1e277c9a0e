/*
 * Checks the translation of Jet SQL into SQLite's, the meaning of Jet patterns and expressions,
 * and the check that holds user-written SQL to one reading SELECT. Some tests compare translated
 * text or call the pattern functions directly; the others run statements on a small Cards table.
 * User SQL is passed to CheckReadOnlySelect or opened with RecordsetOption::Untrusted, and the
 * later tests show that statements and finds made from it are held to the same check. The last
 * test cancels endless queries through a watch object registered with the layer.
 */
#include "dao_test_util.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"
#include "support/test_support.h"

#include <sqlite3.h>

using daotest::errorOf;

namespace {

// The expected lists throughout the fixture's tests depend on the exact rows stored here, so a
// changed or added row has to be followed through them. Tests may alter or close db freely,
// because each gets its own fixture.
struct SqlFixture : ::testing::Test {
    qvtest::TempDir dir;
    DatabasePtr db;
    void SetUp() override
    {
        db = CreateDatabase(dir.file("m.mdb"));
        db->AppendTableDef(daotest::cardsDef());
        // The rows carry awkward values on purpose of the tests below: % and _ are wildcards in
        // SQL's LIKE but plain characters in a Jet pattern, a name holds an apostrophe, and there
        // are nulls in P/T, Color, Qty and Value. Qty is 2, 4, null and 1, in the order of the
        // rows.
        db->Execute("INSERT INTO Cards (Name, Edition, Color, [P/T], Qty, Value, Type) VALUES "
                    "('Serra Angel', 'LEA', 'W', '4/4', 2, 1.5, 'Creature'), "
                    "('Giant Growth', 'LEA', 'G', NULL, 4, 0.25, 'Instant'), "
                    "('100% Rag_Doll', '2ED', NULL, '1/1', NULL, NULL, 'Artifact'), "
                    "('Lim-Dul''s Cohort', 'ICE', 'B', '2/3', 1, 3, 'Creature')");
    }
    // The value of one Jet expression.
    QVariant eval(const QString& expr)
    {
        // Without a FROM the select gives a single row, whose first column is the answer. The
        // expression is pasted in as it stands, and an error in it leaves here as a VbError that
        // errorOf can read.
        return db->OpenRecordset("SELECT " + expr + " AS v", RecordsetType::Snapshot)->Value(0);
    }
    // Names come back in the order of the rows, so a comparison with a list checks the sorting as
    // well. The query has to select Name; one that finds nothing gives an empty list, as Eof is
    // true from the start.
    QStringList names(const QString& jet)
    {
        QStringList out;
        auto rs = db->OpenRecordset(jet, RecordsetType::Snapshot);
        while (!rs->Eof()) {
            out << rs->Value("Name").toString();
            rs->MoveNext();
        }
        return out;
    }
};

TEST(JetSql, TranslationOfLiteralsAndKeywords)
{
    struct Case { const char* jet; const char* sqlite; };
    // TOP with ORDER BY turns into a rank filter because LIMIT would cut off ties: values 4, 2, 2
    // rank 1, 2, 2, so TOP 2 passes three rows. With no order there are no ties, and LIMIT does.
    // The coalesce calls make a null count as empty text, where SQLite's || would give null. A
    // function's result has no collation of its own, hence the added NOCASE; a comparison on a
    // plain column is left as written.
    const Case cases[] = {
        {"[Name] = \"Serra Angel\"", "[Name] = 'Serra Angel'"},
        {"[Name] = \"Say \"\"hi\"\"\"", "[Name] = 'Say \"hi\"'"},
        {"[Name] = \"Lim-Dul's\"", "[Name] = 'Lim-Dul''s'"},
        {"[Flag] = True Or [Flag] = FALSE", "[Flag] = -1 Or [Flag] = 0"},
        {"[D] > #1/31/2024#", "[D] > '2024-01-31 00:00:00'"},
        {"[D] = #2024-02-01 13:05:00#", "[D] = '2024-02-01 13:05:00'"},
        {"SELECT TOP 5 * FROM Cards ORDER BY Name",
         "SELECT * FROM [Cards] WHERE rowid IN (SELECT rowid FROM (SELECT rowid, RANK() OVER (ORDER BY Name) AS qv_rank "
         "FROM [Cards]) WHERE qv_rank <= 5) ORDER BY Name"},
        {"SELECT TOP 5 Name FROM Cards", "SELECT Name FROM Cards LIMIT 5"},
        {"SELECT DISTINCTROW Name FROM Cards", "SELECT Name FROM Cards"},
        {"Delete * from Info", "Delete from Info"},
        {"DELETE Cards.* FROM Cards WHERE Qty = 0", "DELETE FROM Cards WHERE Qty = 0"},
        {"SELECT [P/T], [Name] FROM [Cards]", "SELECT [P/T], [Name] FROM [Cards]"},
        {"Left([Name], 3) = 'Ser'", "jet_left([Name], 3) COLLATE NOCASE = 'Ser'"},
        {"Left ([Name], 3)", "jet_left ([Name], 3)"},
        {"[Name] = 'Ser'", "[Name] = 'Ser'"},
        {"IsNull([Qty])", "jet_isnull([Qty])"},
        {"[Qty] Mod 2 = 1", "[Qty] % 2 = 1"},
        {"[A] & [B] = 'x'", "(coalesce([A],'') || coalesce([B],'')) COLLATE NOCASE = 'x'"},
        {"'[' & Left([A], 1) + 1 & ']'",
         "(coalesce('[','') || coalesce(jet_add(jet_left([A], 1), 1),'') || coalesce(']',''))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateJetSql(c.jet), QString(c.sqlite)) << c.jet;
    // Each text has a bracket, quote, date or parenthesis without its partner. They must raise an
    // error rather than reach SQLite half translated.
    for (const char* bad : {"[Name = 1", "\"open", "#1/2/2024", "(a", "a)"})
        EXPECT_EQ(errorOf([&] { TranslateJetSql(bad); }), vberr::SyntaxInExpression) << bad;
}

TEST(JetSql, LikeFollowsJetPatterns)
{
    struct Case { const char* pattern; const char* text; bool match; };
    // A ? takes exactly one character, so S?rra* accepts Serra but not Srra, and # takes one
    // digit. Brackets make a wildcard literal: [*]* wants a real star first. The pattern has to
    // cover the whole text, so "a" does not match "ab", and a [ that is never closed stands for
    // itself. Case is ignored beyond ASCII too, as é and É show.
    const Case cases[] = {
        {"Ser*", "Serra Angel", true},   {"ser*", "SERRA", true},        {"*angel", "Serra Angel", true},
        {"*rra*", "Serra Angel", true},  {"S?rra*", "Serra", true},      {"S?rra*", "Srra", false},
        {"#/#", "4/4", true},            {"#/#", "X/4", false},          {"[a-c]*", "Birds", true},
        {"[a-c]*", "Dragon", false},     {"[!a]*", "Bolt", true},        {"[!a]*", "Ankh", false},
        {"100%*", "100% Rag_Doll", true}, {"100%*", "1000", false},      {"*_*", "Rag_Doll", true},
        {"*_*", "RagDoll", false},       {"[*]*", "*star", true},        {"[*]*", "star", false},
        {"é*", "Éclair", true},          {"", "", true},                 {"*", "", true},
        {"a", "ab", false},              {"[", "[", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JetLike(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.match) << c.pattern << " ~ " << c.text;
}

// The SQL function like() that filters and finds use: the same answers,
// whether the text is ASCII (read byte by byte, a "*" passing over the text
// to the next place the character after it stands) or holds other
// characters (compared case-folded: the Kelvin sign is a "k").
TEST(JetSql, LikeInSqlGivesTheSameAnswers)
{
    struct Case { const char* pattern; const char* text; bool match; };
    // Several rows catch a search that skips too far after a partial match. For *aab* on aaab, the
    // try at the first a fails on the third character, and the match starts at the second a,
    // inside the part already read. Without a closing star the text must end with the pattern, so
    // a*c fails on abcabd. Some literals are split in two because a hex escape would otherwise
    // take the following letter as another digit.
    const Case cases[] = {
        {"*no card says this*", "Flying. No card says this, really.", true},
        {"*no card says this*", "no card say this", false},
        {"*abc*", "ababab abx abc", true},       {"*aab*", "aaab", true},          {"*aab*", "abab", false},
        {"*b?d*", "xxbcd", true},                 {"*b?d*", "xxbd", false},          {"*[0-9]x*", "ab3x", true},
        {"a*c", "abcabd", false},                 {"a*c*", "aXXc", true},             {"*x", "y x", true},
        {"abc*", "abc\xc3\xa9", true},           {"*d*", "\xc3\xa9" "abc", false},      {"*k*", "\xe2\x84\xaa", true},
        {"*\xc3\xa9*", "\xc3\x89" "clair", true}, {"*gel", "Serra Angel", true},
        {"*gel", "Serra Angels", false},
    };
    qvtest::TempDir dir;
    DatabasePtr db = CreateDatabase(dir.file("like.mdb"));
    for (const Case& c : cases) {
        // Pattern and text are bound as parameters, pattern first, so neither passes through the
        // quoting or translation of literals.
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT like(?, ?)"), RecordsetType::Snapshot, 0,
                                            {QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)});
        EXPECT_EQ(rs->Value(0).toInt() != 0, c.match) << c.pattern << " ~ " << c.text;
        // The same pair goes through the C++ function, so that SQL and program code cannot come to
        // differ on these cases unnoticed.
        EXPECT_EQ(JetLike(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.match) << c.pattern << " ~ " << c.text;
    }
}

TEST(JetSql, QuoteAndEscapeKeepValuesLiteral)
{
    // Jet text stands in double quotes here, so an inner double quote is doubled while an
    // apostrophe needs nothing.
    EXPECT_EQ(JetQuote("Say \"hi\""), "\"Say \"\"hi\"\"\"");
    EXPECT_EQ(JetQuote("Lim-Dul's"), "\"Lim-Dul's\"");
    // Each of * ? # [ is put in brackets of its own. A closing bracket is special only after an
    // opening one, so it stays bare: d[e] becomes d[[]e].
    EXPECT_EQ(EscapeJetPattern("a*b?c#d[e]"), "a[*]b[?]c[#]d[[]e]");
    // An escaped value has to match itself, must still work as the start of a longer pattern, and
    // must not match text with something added. The last check would fail if a star in the value
    // kept its meaning.
    for (const char* v : {"a*b", "Who?", "#1", "[x]", "100%", "a_b", "plain"}) {
        const QString value = QString::fromUtf8(v);
        EXPECT_TRUE(JetLike(EscapeJetPattern(value), value)) << v;
        EXPECT_TRUE(JetLike(EscapeJetPattern(value) + "*", value + " and more")) << v;
        EXPECT_FALSE(JetLike(EscapeJetPattern(value), value + "x")) << v;
    }
    EXPECT_FALSE(JetLike(EscapeJetPattern("a*"), "abc"));
}

TEST_F(SqlFixture, JetExpressionsEvaluate)
{
    struct Case { const char* expr; QVariant want; };
    // Positions count from 1 and InStr ignores case, so "angel" is found at 7 in "Serra Angel".
    // Starting at 8 in a text of 7 characters finds nothing and gives 0. CInt rounds a half to the
    // even neighbour, 2.5 to 2 and 3.5 to 4, while Int goes down, -2.5 to -3. Str keeps a blank
    // where a minus sign would stand. Two bare literals are compared with regard to case, so "a" =
    // "A" gives 0.
    const Case cases[] = {
        {"\"a\" & Null & \"b\"", "ab"},
        {"Null & Null", ""},
        {"1 & 2", "12"},
        {"UCase(\"abc\")", "ABC"},
        {"LCase(\"ABC\")", "abc"},
        {"Left(\"Serra\", 3)", "Ser"},
        {"Right(\"Serra\", 2)", "ra"},
        {"Mid(\"Serra Angel\", 7)", "Angel"},
        {"Mid(\"Serra Angel\", 2, 3)", "err"},
        {"Len(\"Serra\")", 5},
        {"Trim(\"  x  \")", "x"},
        {"LTrim(\"  x \")", "x "},
        {"RTrim(\" x  \")", " x"},
        {"InStr(\"Serra Angel\", \"angel\")", 7},
        {"InStr(8, \"a a a a\", \"a\")", 0},
        {"InStr(2, \"a a a\", \"a\")", 3},
        {"Val(\"12abc\")", 12},
        {"Val(\" 2.5x\")", 2.5},
        {"Str(5)", " 5"},
        {"Str(-5)", "-5"},
        {"CStr(5)", "5"},
        {"CInt(2.5)", 2},
        {"CInt(3.5)", 4},
        {"CLng(\"70000\")", 70000},
        {"Int(-2.5)", -3},
        {"Abs(-4)", 4},
        {"IIf(1 > 2, \"yes\", \"no\")", "no"},
        {"IIf(True, 1, 2)", 1},
        {"Nz(Null, 7)", 7},
        {"Nz(3, 7)", 3},
        {"IsNull(Null)", -1},
        {"IsNull(\"\")", 0},
        {"True", -1},
        {"False", 0},
        {"#12/25/2023#", "2023-12-25 00:00:00"},
        {"\"a\" = \"A\"", 0},
    };
    for (const Case& c : cases) {
        const QVariant got = eval(c.expr);
        // Comparing as text lets an int in the table equal whatever integer type the query
        // returns; fractions are compared as numbers, so their printed form does not matter.
        if (c.want.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(got.toDouble(), c.want.toDouble()) << c.expr;
        else
            EXPECT_EQ(got.toString(), c.want.toString()) << c.expr;
    }
    // 40000 is above 32767, the highest value CInt can give; the failure inside the SQL function
    // arrives here under the number 3000.
    EXPECT_EQ(errorOf([&] { eval("CInt(40000)"); }), 3000);
}

TEST_F(SqlFixture, TypicalJetSelectsRun)
{
    struct Case { const char* sql; QStringList want; };
    // Val reads the number at the start of P/T: 4/4 gives 4, 2/3 gives 2 and 1/1 gives 1, so >= 2
    // keeps two rows, and the null P/T is not among them. In the query joining Name and Color, the
    // null Color adds nothing but the blank before it stays, hence the trailing space in the text
    // compared. [!a-m]* keeps names starting with 1 or S, as G and L fall within the range.
    const Case cases[] = {
        {"SELECT * FROM Cards WHERE [Name] Like \"*an*\" ORDER BY [Name]", {"Giant Growth", "Serra Angel"}},
        {"SELECT * FROM Cards WHERE [Name] Like \"ser*\"", {"Serra Angel"}},
        {"SELECT * FROM Cards WHERE [Name] Like \"100%*\"", {"100% Rag_Doll"}},
        {"SELECT * FROM Cards WHERE [Name] Like \"*g_d*\"", {"100% Rag_Doll"}},
        {"SELECT * FROM Cards WHERE [Name] Like \"[a-h]*\"", {"Giant Growth"}},
        {"SELECT * FROM Cards WHERE [Name] Like \"[!a-m]*\" ORDER BY Name", {"100% Rag_Doll", "Serra Angel"}},
        {"SELECT * FROM Cards WHERE [P/T] Like \"#/#\" ORDER BY Name", {"100% Rag_Doll", "Lim-Dul's Cohort", "Serra Angel"}},
        {"SELECT * FROM Cards WHERE [Name] = \"Lim-Dul's Cohort\"", {"Lim-Dul's Cohort"}},
        {"SELECT * FROM Cards WHERE [Name] & \" \" & [Color] = \"100% Rag_Doll \"", {"100% Rag_Doll"}},
        {"SELECT * FROM Cards WHERE IIf(IsNull([Qty]), 0, [Qty]) = 0", {"100% Rag_Doll"}},
        {"SELECT * FROM Cards WHERE Val([P/T]) >= 2 ORDER BY [Name] DESC", {"Serra Angel", "Lim-Dul's Cohort"}},
        {"SELECT TOP 2 * FROM Cards ORDER BY [Qty] DESC", {"Giant Growth", "Serra Angel"}},
        {"SELECT DISTINCTROW * FROM Cards WHERE Color = \"w\"", {"Serra Angel"}},
        {"SELECT * FROM Cards WHERE Type IN (SELECT Type FROM Cards GROUP BY Type HAVING Count(*) > 1) ORDER BY Name",
         {"Lim-Dul's Cohort", "Serra Angel"}},
        {"SELECT * FROM Cards WHERE [Qty] > 1 AND ([Type] = \"Creature\") ORDER BY [Name], [Edition]", {"Serra Angel"}},
        {"SELECT * FROM Cards WHERE [Qty] Like \"4*\"", {"Giant Growth"}},
        {"SELECT * FROM Cards WHERE [Color] Like \"g*\" OR [Name] Like \"lim*\" ORDER BY Name", {"Giant Growth", "Lim-Dul's Cohort"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(c.sql), c.want) << c.sql;
        // The check must let through what users ordinarily write, so each select that runs here is
        // also put to it.
        EXPECT_NO_THROW(CheckReadOnlySelect(db->connection()->db(), c.sql)) << c.sql;
    }
    auto sum = db->OpenRecordset("SELECT Sum(Qty) AS [CardCount] FROM Cards WHERE Qty > 100");
    // A sum over no rows still gives one row, holding null rather than 0, so MoveLast has a record
    // to go to.
    sum->MoveLast();
    EXPECT_TRUE(sum->Value("CardCount").isNull());
    // Execute returns the number of rows it changed; a single card has a null Qty.
    EXPECT_EQ(db->Execute("Delete * from Cards WHERE [Qty] Is Null"), 1);
}

TEST_F(SqlFixture, TheGuardRefusesAnythingButOneReadOnlySelect)
{
    sqlite3* raw = db->connection()->db();
    const char* refused[] = {
        "DELETE FROM Cards",
        "Delete * from Cards",
        "DROP TABLE Cards",
        "UPDATE Cards SET Qty = 0",
        "INSERT INTO Cards (Name) VALUES ('x')",
        "ATTACH DATABASE '/tmp/x.db' AS x",
        "SELECT * FROM Cards; DELETE FROM Cards",
        "SELECT 1; SELECT 2",
        "PRAGMA writable_schema = ON",
        "SELECT * FROM pragma_table_info('Cards')",
        "SELECT load_extension('/tmp/evil.so')",
        "SELECT * FROM Cards WHERE load_extension('x') IS NULL",
        "BEGIN",
        "WITH x AS (SELECT 1) DELETE FROM Cards",
        "CREATE TABLE t (x)",
    };
    for (const char* sql : refused) {
        EXPECT_EQ(errorOf([&] { CheckReadOnlySelect(raw, sql); }), vberr::QueryRefused) << sql;
        // Opening the set as Untrusted must give the same refusal as the direct check, without the
        // caller having made that check first.
        EXPECT_EQ(errorOf([&] { db->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted); }), vberr::QueryRefused) << sql;
    }
    EXPECT_EQ(errorOf([&] { CheckReadOnlySelect(db, "DROP TABLE Cards"); }), vberr::QueryRefused);
    // Given the database, the check returns the translated statement, here with Jet's double
    // quotes turned into single ones.
    EXPECT_EQ(CheckReadOnlySelect(db, "SELECT * FROM Cards WHERE Name = \"x\""), "SELECT * FROM Cards WHERE Name = 'x'");
    // The count is still four, so none of the refused statements took effect.
    EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM Cards")->Value(0).toInt(), 4);
    // Mistakes in a reading query keep their own numbers instead of QueryRefused, so an unknown
    // field or bad syntax can be told from a forbidden statement.
    EXPECT_EQ(errorOf([&] { CheckReadOnlySelect(raw, "SELECT * FROM Cards WHERE [Nope] = 1"); }), vberr::UnknownName);
    EXPECT_EQ(errorOf([&] { CheckReadOnlySelect(raw, "SELECT * FROM Cards WHERE ORDER"); }), vberr::SyntaxInExpression);
    // The guard leaves the connection as it found it.
    EXPECT_EQ(db->Execute("UPDATE Cards SET Qty = 1 WHERE Name = 'Serra Angel'"), 1);
}

// Jet SQL as users write it in saved queries: text compares without regard
// to case wherever it comes from, + joins texts, a comparison is -1, TOP
// keeps ties, and the functions users write most work or are refused by name.
TEST_F(SqlFixture, JetSemanticsOfUserQueries)
{
    // The added row ties with Serra Angel at Qty 2 and shares its Type and Edition, which gives
    // the TOP queries a tie to keep.
    db->Execute("INSERT INTO Cards (Name, Edition, Color, [P/T], Qty, Value, Type) VALUES "
                "('Shivan Dragon', 'LEA', 'R', '5/5', 2, 4, 'Creature')");
    struct Case { const char* where; QStringList want; };
    // Comparing with True works only because a parenthesised comparison gives -1, the value True
    // is translated to; SQLite's own result would be 1. The card with a null Qty appears neither
    // under = True nor under = False. A name with $ answers as the one without it, and + joins two
    // texts but adds when a number is involved.
    const Case cases[] = {
        {"Left([Name], 3) = \"ser\"", {"Serra Angel"}},
        {"Left ([Name], 3) = \"ser\"", {"Serra Angel"}},
        {"Left$([Name], 3) = 'SER'", {"Serra Angel"}},
        {"Trim([Name]) = \"GIANT GROWTH\"", {"Giant Growth"}},
        {"UCase$(Mid$([Name], 1, 5)) = 'serra'", {"Serra Angel"}},
        {"LCase$(Right$([Name], 5)) = 'ANGEL'", {"Serra Angel"}},
        {"[Name] & \"/\" & [Edition] = \"serra angel/lea\"", {"Serra Angel"}},
        {"[Name] + \"/\" + [Edition] = \"SERRA ANGEL/lea\"", {"Serra Angel"}},
        {"Left([Name], 1) IN ('g', 's') ORDER BY [Name]", {"Giant Growth", "Serra Angel", "Shivan Dragon"}},
        {"([Qty] > 1) = True ORDER BY [Name]", {"Giant Growth", "Serra Angel", "Shivan Dragon"}},
        {"([Qty] > 1) = False ORDER BY [Name]", {"Lim-Dul's Cohort"}},
        {"[Qty] + 1 = 3 ORDER BY [Name]", {"Serra Angel", "Shivan Dragon"}},
        {"Chr(83) = Left([Name], 1) ORDER BY [Name]", {"Serra Angel", "Shivan Dragon"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(QStringLiteral("SELECT * FROM Cards WHERE ") + c.where), c.want) << c.where;

    // TOP n keeps the rows that tie with the n-th.
    EXPECT_EQ(names("SELECT TOP 2 * FROM Cards ORDER BY [Qty] DESC, [Edition]"),
              (QStringList{"Giant Growth", "Serra Angel", "Shivan Dragon"}));
    // Ranking has to happen after the WHERE. Among creatures the highest Qty is 2, held by two
    // cards, and both come back; ranked over the whole table, Giant Growth with 4 would take first
    // place, fail the Type test and leave nothing.
    EXPECT_EQ(names("SELECT TOP 1 * FROM Cards WHERE [Type] = 'creature' ORDER BY [Qty] DESC"),
              (QStringList{"Serra Angel", "Shivan Dragon"}));
    // The ranked form contains a subquery and a window function that the user never wrote, and the
    // check has to accept them.
    EXPECT_NO_THROW(CheckReadOnlySelect(db->connection()->db(), "SELECT TOP 2 * FROM Cards ORDER BY [Qty] DESC"));

    struct Value { const char* expr; QVariant want; };
    // '1' + 2 is 3 because one side is a number and the other reads as one; two texts are joined
    // instead. The bracketed comparisons are expected as -1 or 0, while the last two rows, written
    // without parentheses, expect 1.
    const Value values[] = {
        {"(1 < 2)", -1},
        {"(1 > 2)", 0},
        {"IIf((2 > 1) = True, 'yes', 'no')", "yes"},
        {"'ab' + 'cd'", "abcd"},
        {"1 + 2", 3},
        {"'1' + 2", 3},
        {"Chr(65)", "A"},
        {"Chr$(97)", "a"},
        {"CDbl('2.5')", 2.5},
        {"CStr(5)", "5"},
        {"Year(#3/15/2024#)", 2024},
        {"Month(#3/15/2024#)", 3},
        {"Day(#3/15/2024#)", 15},
        {"Len(Date()) > 0", 1},
        {"Year(Now()) > 2000", 1},
    };
    for (const Value& v : values)
        EXPECT_EQ(eval(QString::fromLatin1(v.expr)), v.want) << v.expr;

    // Refused by name, not answered by another function.
    for (const char* expr : {"Format([Qty], '0.00')", "Format$(1)"}) {
        // The exception is caught here rather than through errorOf, which returns the number
        // alone, because the message also has to name the function.
        try {
            names(QStringLiteral("SELECT * FROM Cards WHERE ") + expr + " = '1'");
            ADD_FAILURE() << expr;
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), 3085) << expr;
            EXPECT_TRUE(e.description().contains("Format")) << e.description().toStdString();
        }
    }
    // A text that does not read as a number raises an error when added to one; it is not taken as
    // 0.
    EXPECT_NE(errorOf([&] { eval("'abc' + 1"); }), 0);
}

TEST_F(SqlFixture, DeepNestingEndsInACleanError)
{
    // The parentheses balance, so depth is the sole reason to refuse the text. Translation, check
    // and opening each have to report it as an ordinary syntax error; running out of stack would
    // end the whole test program.
    const int depth = 12000;
    const QString deep = "SELECT * FROM Cards WHERE " + QString(depth, QLatin1Char('(')) + "1" + QString(depth, QLatin1Char(')'));
    EXPECT_EQ(errorOf([&] { TranslateJetSql(deep); }), vberr::SyntaxInExpression);
    EXPECT_EQ(errorOf([&] { CheckReadOnlySelect(db, deep); }), vberr::SyntaxInExpression);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset(deep, RecordsetType::Dynaset, RecordsetOption::Untrusted); }),
              vberr::SyntaxInExpression);
    // Ordinary nesting is unaffected.
    EXPECT_EQ(eval(QString(40, QLatin1Char('(')) + "2 + 3" + QString(40, QLatin1Char(')'))).toInt(), 5);
}

TEST_F(SqlFixture, CommentsAndNulCharactersAreRefusedOutsideLiterals)
{
    // A QString can hold a NUL in its middle, but a zero-terminated reader stops there, so what
    // runs could be shorter than what was looked at.
    const QString nul(QChar(0));
    // Two dashes begin a comment in SQL even between numbers, which is why 2--1 is refused. $name
    // is a parameter in SQLite's syntax, and no value is given for it here.
    const QString refused[] = {
        "SELECT 1 AS x /* FROM Cards WHERE Name = 'Forest' -- */ FROM Cards",
        "SELECT * FROM Cards WHERE 1 -- ORDER BY f()",
        "SELECT * FROM Cards WHERE Qty = 2--1",
        "SELECT * FROM Cards /* a note */",
        "SELECT * FROM Cards WHERE Name = 'Serra Angel'" + nul + " OR 1 = 1",
        "SELECT * FROM Cards WHERE Name = 'Serra" + nul + "Angel'",
        "SELECT * FROM Cards WHERE Name = $name",
    };
    for (const QString& sql : refused) {
        EXPECT_EQ(errorOf([&] { TranslateJetSql(sql); }), vberr::SyntaxInExpression) << sql.toStdString();
        EXPECT_EQ(errorOf([&] { db->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted); }),
                  vberr::SyntaxInExpression)
            << sql.toStdString();
    }
    // Inside literals and brackets they are text.
    EXPECT_TRUE(names("SELECT * FROM Cards WHERE Name = 'a -- b /* c */'").isEmpty());
    // The blank keeps the two signs from starting a comment: 2 - -1 is 3, which fits only the card
    // with Qty 2.
    EXPECT_EQ(names("SELECT * FROM Cards WHERE Qty - -1 = 3"), QStringList{"Serra Angel"});
    // A name in back quotes is one name, as SQLite reads it.
    EXPECT_EQ(names("SELECT `Name` FROM Cards WHERE `Qty` = 4"), QStringList{"Giant Growth"});
}

TEST_F(SqlFixture, PragmaTableFunctionsAreRefusedWhateverTheConnectionDidBefore)
{
    // The path is read while the handle is still open; after the close each statement gets a
    // connection of its own, with no earlier work on it.
    const QString path = db->Name();
    db->Close();
    const char* refused[] = {
        "SELECT * FROM pragma_table_info('Cards')",
        "SELECT count(*) FROM pragma_table_info('Cards')",
        "SELECT name FROM pragma_database_list",
        "SELECT * FROM Cards WHERE Name IN (SELECT name FROM PRAGMA_TABLE_INFO('Cards'))",
    };
    for (const char* sql : refused) {
        DatabasePtr fresh = OpenDatabase(path);
        EXPECT_EQ(errorOf([&] { CheckReadOnlySelect(fresh, sql); }), vberr::QueryRefused) << "fresh: " << sql;
        // The layer reads schemas itself (a grid connection always has).
        fresh->TableDef("Cards");
        // Together with the TableDef call, this makes the layer read the table's structure on this
        // connection, so the second round meets a connection that has already done such work.
        fresh->OpenRecordset("Cards")->Close();
        EXPECT_EQ(errorOf([&] { CheckReadOnlySelect(fresh, sql); }), vberr::QueryRefused) << "used: " << sql;
        EXPECT_EQ(errorOf([&] { fresh->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted); }),
                  vberr::QueryRefused)
            << sql;
        fresh->Close();
    }
}

TEST_F(SqlFixture, StatementsMadeFromUserSqlArePreparedUnderTheGuard)
{
    // Straight to the recordset, past the first check: every statement it
    // makes from the text is checked again.
    const char* refused[] = {
        "SELECT Name, (SELECT count(*) FROM pragma_table_info('Cards')) AS n FROM Cards",
        "SELECT * FROM Cards WHERE Name IN (SELECT name FROM pragma_table_info('Cards'))",
        "SELECT * FROM Cards ORDER BY (SELECT count(*) FROM pragma_database_list)",
        "SELECT count(*) FROM pragma_database_list",
    };
    // Building the Recordset directly leaves out the check OpenRecordset makes. MoveLast runs the
    // set to its end, so a refusal raised only when a later statement is prepared is seen too.
    for (const char* sql : refused) {
        EXPECT_NE(errorOf([&] {
                      auto rs = std::make_shared<Recordset>(db->connection(), sql, RecordsetType::Dynaset,
                                                            RecordsetOption::Untrusted, QVariantList{});
                      rs->MoveLast();
                  }),
                  0)
            << sql;
    }
    // A trusted set of the program may read them.
    EXPECT_GT(db->OpenRecordset("SELECT count(*) FROM pragma_table_info('Cards')", RecordsetType::Snapshot)->Value(0).toInt(), 0);
    // Finds on a user's set are checked too.
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name", RecordsetType::Dynaset, RecordsetOption::Untrusted);
    // The condition of a find is not part of the SQL the set was opened with, so a check at
    // opening alone would never see it.
    EXPECT_NE(errorOf([&] { rs->FindFirst("Name IN (SELECT name FROM pragma_table_info('Cards'))"); }), 0);
    // An ordinary find on the same set still works after the refused one.
    rs->FindFirst("Name = 'Giant Growth'");
    EXPECT_FALSE(rs->NoMatch());
}

TEST_F(SqlFixture, AUserQueryNeverGetsAStatementTheProgramPreparedUnguarded)
{
    // The program's own set of the same text came first: its statements are
    // cached on the connection, prepared without the guard. The select list
    // is only in the set's row statement. Straight to the recordset, past the
    // first check of the whole text.
    const char* sql = "SELECT Name, load_extension('x') AS e FROM Cards";
    // Opened without Untrusted and kept until the end of the test, this set has the same text,
    // type and connection as the user's set below; just the option differs.
    auto own = db->OpenRecordset(sql, RecordsetType::Dynaset);
    EXPECT_EQ(errorOf([&] {
                  auto rs = std::make_shared<Recordset>(db->connection(), sql, RecordsetType::Dynaset,
                                                        RecordsetOption::Untrusted, QVariantList{});
                  // Reading a field needs the row statement, the one that carries the select list,
                  // so the refusal has to arrive here if opening did not raise it.
                  rs->Value("Name");
              }),
              vberr::QueryRefused);
    // The user's statement does not stand in for the program's either.
    EXPECT_EQ(db->OpenRecordset("SELECT Name FROM Cards WHERE Qty = 4", RecordsetType::Dynaset, RecordsetOption::Untrusted)
                  ->Value("Name"),
              "Giant Growth");
    EXPECT_EQ(db->OpenRecordset("SELECT Name FROM Cards WHERE Qty = 4")->Value("Name"), "Giant Growth");

    // A connection the layer did not open is guarded for the check alone.
    sqlite3* raw = nullptr;
    // Opened for writing, so that the UPDATE below can show whether the guard was taken off again;
    // one left in place would refuse it.
    ASSERT_EQ(sqlite3_open_v2(db->Name().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(errorOf([&] { CheckReadOnlySelect(raw, "SELECT * FROM Cards WHERE load_extension('x') IS NULL"); }),
              vberr::QueryRefused);
    EXPECT_EQ(sqlite3_exec(raw, "UPDATE Cards SET Qty = 3 WHERE Name = 'Serra Angel'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

// Cancels the run after a number of looks.
struct CancelAfter : dao::QueryWatch {
    // The test sets looks back to 0 before each case, whereas begun and ended add up over all the
    // runs and are compared at the end.
    int looks = 0;
    int limit;
    int begun = 0;
    int ended = 0;
    explicit CancelAfter(int n) : limit(n) {}
    void Begin() override { ++begun; }
    // The look is counted before the comparison: with a limit of 20 the first 19 calls return true
    // and the 20th returns false, which stops the run. Later calls stay false until looks is
    // reset.
    bool Continue() override { return ++looks < limit; }
    void End() override { ++ended; }
};

// The recursive part has no end condition, so the list for IN grows forever and the query finishes
// only by being cancelled. It is still one select that changes nothing, so the check has no cause
// to refuse it.
const char* const kEndless = "SELECT * FROM Cards WHERE Qty IN "
                             "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)";

TEST_F(SqlFixture, AWatchedUserQueryCanBeCancelled)
{
    CancelAfter watch(20);
    // The layer is handed the address of a local object, so the watch has to be taken off again
    // before this test returns.
    dao::SetQueryWatch(&watch);
    EXPECT_EQ(CheckReadOnlySelect(db, kEndless).isEmpty(), false);  // it passes the guard
    // These are different ways into a long run. The dynaset is driven by MoveLast and the find by
    // its condition, while the snapshot and the count do nothing after opening, so there the
    // cancellation has to come out of OpenRecordset itself.
    const struct { const char* what; std::function<void()> run; } cases[] = {
        {"dynaset", [&] { db->OpenRecordset(kEndless, RecordsetType::Dynaset, RecordsetOption::Untrusted)->MoveLast(); }},
        {"snapshot", [&] { db->OpenRecordset(QString(kEndless) + " ORDER BY Name DESC LIMIT 2", RecordsetType::Snapshot, RecordsetOption::Untrusted); }},
        {"count", [&] { db->OpenRecordset(QString("SELECT Count(*) FROM (") + kEndless + ")", RecordsetType::Snapshot, RecordsetOption::Untrusted); }},
        {"find", [&] {
             auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name", RecordsetType::Dynaset, RecordsetOption::Untrusted);
             rs->FindFirst("Qty IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)");
         }},
    };
    for (const auto& c : cases) {
        // Without the reset the count would already stand at the limit, and the next case would be
        // cancelled at its first look without showing that it was watched for long.
        watch.looks = 0;
        EXPECT_EQ(errorOf(c.run), dao::QueryCanceled) << c.what;
        EXPECT_GE(watch.looks, 20) << c.what;
    }
    // Every Begin has its End, although the runs end in an exception.
    EXPECT_EQ(watch.begun, watch.ended);
    // Once watch goes out of scope its address is dead, and a later watched query would call into
    // it.
    dao::SetQueryWatch(nullptr);
    // The connection is left as it was: the program's own statements run unwatched.
    EXPECT_EQ(db->Execute("UPDATE Cards SET Qty = 1 WHERE Name = 'Serra Angel'"), 1);
    EXPECT_EQ(names("SELECT * FROM Cards WHERE Qty = 1 ORDER BY Name"), (QStringList{"Lim-Dul's Cohort", "Serra Angel"}));
}

} // namespace
