/*
 * Checks the helpers that take apart paths, read typed numbers and prices, place windows and
 * settle the application folder. The path, number and placement tests run tables of inputs and
 * wanted results, with the input or row name printed on failure. The placement round trip instead
 * feeds each result into the next start, so a small drift would add up. Apart from the file
 * checks, which use a temporary folder, and the last folder check, which sets an environment
 * variable, the helpers are fed plain values.
 */
#include "app/app_dir.h"
#include "app/form_placement.h"
#include "app/parse_number.h"
#include "app/path_helpers.h"
#include "support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

// The name is what follows the last slash or backslash, with outer spaces trimmed. A colon
// separates only as a drive prefix: "C:deck.mdb" gives "deck.mdb", but "/home/u/a:b.mdb" keeps
// "a:b.mdb".
TEST(Paths, GetFileNameWithEitherSeparator)
{
    struct Case { const char* path; const char* want; };
    const Case cases[] = {
        {"C:\\cards\\deck.mdb", "deck.mdb"}, {"C:deck.mdb", "deck.mdb"}, {"deck.mdb", "deck.mdb"},
        {"C:\\cards\\", ""}, {"   ", ""}, {"", ""}, {"/home/u/cards/deck.mdb", "deck.mdb"},
        {"/home/u/cards/", ""}, {"data\\pics/x.jpg", "x.jpg"}, {"/home/u/a:b.mdb", "a:b.mdb"},
        {"  /d/deck.mdb  ", "deck.mdb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileName(c.path), c.want) << c.path;
}

TEST(Paths, GetDirectoryWithEitherSeparator)
{
    struct Case { const char* path; const char* want; };
    // The separator before the name is dropped, except for a file in the root: "/deck.mdb" gives
    // "/", since an empty result would mean no folder at all. "\deck.mdb" does give an empty
    // result.
    const Case cases[] = {
        {"C:\\cards\\deck.mdb", "C:\\cards"}, {"C:\\deck.mdb", "C:"}, {"\\deck.mdb", ""}, {"deck.mdb", ""},
        {"", ""}, {"/home/u/cards/deck.mdb", "/home/u/cards"}, {"/deck.mdb", "/"}, {"data/pics\\x.jpg", "data/pics"},
        {"/home/u/cards/", "/home/u/cards"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDirectory(c.path), c.want) << c.path;
}

TEST(Paths, FileExistsOnlyForAnOrdinaryFileNamedLiterally)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir.file("deck.mdb"), "x");
    QDir(dir.path()).mkdir("folder");
    EXPECT_TRUE(FileExists(dir.file("deck.mdb")));
    EXPECT_FALSE(FileExists(dir.file("other.mdb")));
    EXPECT_FALSE(FileExists(dir.file("folder")));
    EXPECT_FALSE(FileExists(dir.file("*.mdb"))) << "not a pattern";
    EXPECT_FALSE(FileExists(dir.file("deck.md?")));
    EXPECT_FALSE(FileExists(""));
    // Created only now, because the same name had to be refused above while deck.mdb alone could
    // have matched it as a pattern.
    qvtest::writeFile(dir.file("*.mdb"), "x");
    EXPECT_TRUE(FileExists(dir.file("*.mdb"))) << "a name with a star";
}

TEST(ParseNumber, TheLastSeparatorIsTheDecimalPoint)
{
    struct Case { const char* text; double want; };
    // Only digits and the last separator count; everything else is dropped. So "-3" loses its
    // sign, "1e5" reads as 15, and "1.000.000" keeps just its final point and reads as 1000.
    const Case cases[] = {
        {"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"12,5", 12.5}, {"1,234", 1.234}, {"-3", 3},
        {"$ 4.50", 4.5}, {"1e5", 15}, {"", 0}, {"abc", 0}, {".", 0}, {",", 0}, {"  7  ", 7},
        {"1.000.000", 1000.000}, {"1.000.000,5", 1000000.5}, {"0,05", 0.05}, {"€12", 12},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseNumber(QString::fromUtf8(c.text)), c.want) << c.text;

    // Needs a named variable, as the call changes its argument. Only the outer spaces go; the one
    // after the dollar sign stays.
    QString typed = "  $ 4.50 ";
    EXPECT_DOUBLE_EQ(ParseNumber(typed), 4.5);
    EXPECT_EQ(typed, "$ 4.50") << "the caller's text is trimmed";
}

TEST(ReadWrittenAmount, ThousandsAndDecimalSeparatorsOrNothing)
{
    // Marks rows that must give no value. A negative number can serve because signed text is
    // itself refused, so no accepted amount equals it.
    const double No = -1;
    struct Case { const char* text; double want; };
    // A lone separator is the decimal point ("1,234" is 1.234), while a repeated one must group
    // thousands ("1,234,567"). Groups after the first need exactly three digits, so "1,23.45" is
    // refused rather than guessed at. Some literals are split in two because a hex escape would
    // otherwise swallow the digits that follow it.
    const Case cases[] = {
        {"1.52", 1.52}, {" 0.5 ", 0.5}, {"12", 12}, {".50", 0.5}, {"5.", 5}, {"0", 0},
        {"1,234.56", 1234.56}, {"1.234,56", 1234.56}, {"1 234,56", 1234.56}, {"1'234.50", 1234.5},
        {"1,234,567", 1234567}, {"1.234.567", 1234567}, {"1,234,567.5", 1234567.5},
        {"12,5", 12.5}, {"1,234", 1.234}, {"$2.50", 2.5}, {"$ 1,200.00", 1200}, {"2,50 \xe2\x82\xac", 2.5},
        {"\xc2\xa3" "3", 3}, {"1\xc2\xa0" "234,5", 1234.5},
        {"", No}, {"  ", No}, {"$", No}, {".", No}, {",", No}, {"1.52,", No}, {"1.52.3", No}, {"n/a", No},
        {"-3", No}, {"+3", No}, {"1e5", No}, {"12 34", No}, {"1,23.45", No}, {"12,34,5", No},
        {"1.234,567.8", No}, {"1,234 567", No}, {"4 EUR", No}, {"$5$", No}, {"Price", No},
    };
    for (const auto& c : cases) {
        const std::optional<double> v = ReadWrittenAmount(QString::fromUtf8(c.text));
        EXPECT_EQ(v.has_value(), c.want != No) << c.text;
        // A failed EXPECT does not end the test, so this keeps an empty optional from being
        // dereferenced.
        if (v && c.want != No) {
            EXPECT_DOUBLE_EQ(*v, c.want) << c.text;
        }
    }
}

// An amount whose one separator may also group thousands reads two ways;
// every other amount one way only.
TEST(ReadWrittenAmount, ThousandsReadingOfALoneSeparator)
{
    const double One = -1; // reads one way only
    struct Case { const char* text; double other; };
    // A second reading needs one to three digits before the separator, not a leading zero, and
    // exactly three after it: "12.500" may be 12500, but "0,250" and "1234,567" may not. Text that
    // is no amount gives nothing either.
    const Case cases[] = {
        {"1,234", 1234}, {"12.500", 12500}, {"999,999", 999999}, {"$1,234", 1234}, {"1.234 \xe2\x82\xac", 1234},
        {"0,250", One}, {"1,50", One}, {"1,2345", One}, {"1234,567", One}, {"1,234.56", One}, {"1,234,567", One},
        {"1.52", One}, {"12", One}, {"n/a", One}, {"", One},
    };
    for (const auto& c : cases) {
        const std::optional<double> v = ThousandsReading(QString::fromUtf8(c.text));
        EXPECT_EQ(v.has_value(), c.other != One) << c.text;
        if (v && c.other != One) {
            EXPECT_DOUBLE_EQ(*v, c.other) << c.text;
        }
    }
}

TEST(FormPlacement, KeepFormOnScreen)
{
    const double W = 1000, H = 800;
    struct Case { const char* name; FormRect in; FormRect want; };
    // Each axis is judged alone. A form whose far edge passes the screen goes to 0, not just back
    // inside: 800 + 300 exceeds 1000, so Left becomes 0, not 700. Size is cut only when larger
    // than the screen, and an edge exactly on the border, 700 + 300, stays.
    const Case cases[] = {
        {"inside", {10, 20, 300, 200}, {10, 20, 300, 200}},
        {"below the screen", {10, 900, 300, 200}, {10, 0, 300, 200}},
        {"right of the screen", {1200, 20, 300, 200}, {0, 20, 300, 200}},
        {"reaching past the right edge", {800, 20, 300, 200}, {0, 20, 300, 200}},
        {"wider than the screen", {50, 20, 1500, 200}, {0, 20, 1000, 200}},
        {"reaching past the bottom", {10, 700, 300, 200}, {10, 0, 300, 200}},
        {"taller than the screen", {10, 10, 300, 1000}, {10, 0, 300, 800}},
        {"negative positions stay", {-50, -500, 300, 200}, {-50, -500, 300, 200}},
        {"exactly fitting", {700, 600, 300, 200}, {700, 600, 300, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepFormOnScreen(c.in, W, H), c.want) << c.name;

    // The old position is ignored: (1000 - 300) / 2 = 350 and (800 - 200) / 2 = 300.
    EXPECT_EQ(CenteredForm({5, 5, 300, 200}, W, H), (FormRect{350, 300, 300, 200}));
    // A form wider than the screen is neither shrunk nor moved to 0: (1000 - 1300) / 2 = -150.
    EXPECT_EQ(CenteredForm({5, 5, 1300, 200}, W, H), (FormRect{-150, 300, 1300, 200}));
}

// A window manager puts a frame around a window: a move places the frame's
// corner, a resize sets the inner area. Storing and restoring the main window
// at every start must leave it where it was, whatever the frame's margins.
TEST(FormPlacement, StoredPlacementRestoresTheSameFrameAtEveryStart)
{
    struct Margins { double left, top, right, bottom; };
    const Margins frames[] = {{0, 0, 0, 0}, {1, 24, 1, 1}, {4, 30, 4, 4}};
    const double tx = 15, ty = 15;
    for (const auto& m : frames) {
        FormRect frame{100, 50, 640 + m.left + m.right, 480 + m.top + m.bottom};
        // Repeated so that an error of one margin per start shows: storing the inner corner with
        // the 24 top margin would move the window down by 120 after five starts.
        for (int start = 0; start < 5; ++start) {
            const FormRect inner{frame.Left + m.left, frame.Top + m.top, frame.Width - m.left - m.right,
                                 frame.Height - m.top - m.bottom};
            const FormRect stored = StoredPlacement(frame, inner, tx, ty);
            // Next start: move() places the frame, resize() sets the inner area.
            const FormRect px = RestoredPlacement(stored, tx, ty);
            // The round trip closes only if the stored rectangle pairs the frame's corner with the
            // inner area's size, as the margins are added back to the size alone.
            frame = {px.Left, px.Top, px.Width + m.left + m.right, px.Height + m.top + m.bottom};
        }
        EXPECT_EQ(frame, (FormRect{100, 50, 640 + m.left + m.right, 480 + m.top + m.bottom})) << m.top;
    }
}

TEST(AppDir, FromTheEnvironmentOrTheUserDataFolder)
{
    // The result ends in exactly one slash, whether or not the input had one, so file names can be
    // appended directly.
    EXPECT_EQ(ResolveAppDir("/opt/q", "/home/u/.local/share"), "/opt/q/");
    EXPECT_EQ(ResolveAppDir("/opt/q/", "/home/u/.local/share"), "/opt/q/");
    EXPECT_EQ(ResolveAppDir("", "/home/u/.local/share"), "/home/u/.local/share/Quorvane/");
    EXPECT_EQ(ResolveAppDir("/", "/x"), "/");
    // A relative folder is made absolute against the current directory, so a later change of
    // directory cannot move it.
    EXPECT_EQ(ResolveAppDir("rel", "/x"), QDir::current().absoluteFilePath("rel") + "/");
    EXPECT_EQ(AppPathWithSlash("/"), "/");
    EXPECT_EQ(AppFolderWithoutSlash("/opt/q/"), "/opt/q");
    // The root keeps its slash, since removing it would leave an empty path.
    EXPECT_EQ(AppFolderWithoutSlash("/"), "/");

    // The call without arguments takes its folder from this variable.
    qputenv("QUORVANE_HOME", "/tmp/qv-home");
    EXPECT_EQ(ResolveAppDir(), "/tmp/qv-home/");
}
