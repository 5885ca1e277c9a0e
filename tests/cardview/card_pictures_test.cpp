#include "app/path_helpers.h"
#include "cardview/card_pictures.h"
#include "cardview/cost_symbols.h"
#include "cardview/picture_store.h"
#include "cardview/view_card_builder.h"
#include "cardview_fixture.h"
#include "support/told_files.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(CardPictures, FrameAndSymbolTables)
{
    struct Frame {
        const char* color;
        const char* format;
        const char* picture;
    };
    const Frame frames[] = {
        {"gld", "F", "imggold"}, {"art", "f", "imgartf"}, {"ART", "NF", "imgart"}, {"ART", "", "imgart"},
        {"ART", "Foil", "imgart"}, {"b", "F", "imgbf"}, {"Lnd", "NF", "imglnd"}, {" R", "NF", ""},
        {"--", "F", ""}, {"", "", ""},
    };
    for (const Frame& f : frames)
        EXPECT_EQ(FrameName(f.color, f.format), f.picture) << f.color << "/" << f.format;

    struct Symbol {
        const char* edition;
        const char* rarity;
        const char* name;
        const char* picture;
    };
    const Symbol symbols[] = {
        {"p3", "c", "", "imgpt3c"},       {"EX", "U1", "", "imgexr"},     {"UY", "", "", "imgulr"},
        {"ex", "u", "", "imgexu"},        {"P4", "C", "", "imgstc"},      {"ST", "C", "", "imgsh"},
        {"PR", "", "fireball", "imgpr3"}, {"PR", "", "Nalathni Dragon", "imgpr2"},
        {"PR", "", "Arena", "imgpr1"},    {"PR", "", "Shock", "imgpr4"},  {"69", "", "Fireball", "imgpr4"},
        {"AI ", "", "", ""},              {"", "", "", ""},               {"ZZ", "C", "", ""},
    };
    for (const Symbol& s : symbols)
        EXPECT_EQ(EditionSymbolName(s.edition, s.rarity, s.name), s.picture) << s.edition << "/" << s.rarity;

    EXPECT_EQ(ColorSymbolName("lnd"), "imgartsym");
    EXPECT_EQ(ColorSymbolName("Gld"), "imggoldsym");
    EXPECT_EQ(ColorSymbolName("--"), "");
    EXPECT_EQ(SplitCardPictureName("wax/wane"), "imgww");
    EXPECT_EQ(SplitCardPictureName("Wax"), "");

    // Every name the tables use has a built-in picture.
    QStringList names = {"imgbsym", "imgusym", "imggsym", "imgrsym", "imgwsym", "imggoldsym", "imgartsym",
                         "imgsd", "imgps", "imgsm", "imgww", "imgab", "imgpr1", "imgpr2", "imgpr3"};
    for (const char* c : {"B", "U", "G", "W", "R", "GLD", "ART", "LND"})
        for (const char* f : {"F", "NF"})
            names << FrameName(c, f);
    for (const char* e : {"AI", "AN", "AQ", "DK", "FE", "HL", "IA", "LG", "MI", "ST", "VI", "WL", "TE", "69", "P1",
                          "P2", "P3", "P4", "EX", "6E", "7E", "IN", "MM", "NE", "PY", "UY", "UG", "US", "UD", "PS",
                          "BD"})
        for (const char* r : {"C", "U", "R"})
            names << EditionSymbolName(e, r, "");
    for (const QString& n : names)
        EXPECT_FALSE(PictureStore::Picture(QString(), n).isNull()) << n.toStdString();
}

TEST(CardPictures, PicturePathsAndScans)
{
    EXPECT_EQ(ResolvePicturePath("Forest.jpg", "C:\\app\\pics\\"), "C:/app/pics/Forest.jpg");
    EXPECT_EQ(ResolvePicturePath("D:\\scans\\Forest.jpg", "C:\\app\\pics\\"), "D:/scans/Forest.jpg");
    EXPECT_EQ(ResolvePicturePath("\\scans\\Forest.jpg", "/pics/"), "/scans/Forest.jpg");
    EXPECT_EQ(ResolvePicturePath("/scans/Forest.jpg", "/pics/"), "/scans/Forest.jpg");
    EXPECT_EQ(ResolvePicturePath("sub\\Forest.jpg", "/pics/"), "/pics/sub/Forest.jpg");
    EXPECT_EQ(ResolvePicturePath("", "/pics/"), "");
    EXPECT_EQ(ScanCandidate("/p/Forest.JPG"), "/p/Forest.full.jpg");
    EXPECT_EQ(ScanCandidate("/p/Forest.jpg"), "/p/Forest.full.jpg");
    EXPECT_EQ(ScanCandidate("/p/Forest.gif"), ""); // only ".full." files are scans
    EXPECT_EQ(ScanCandidate("/p/Forest.bmp"), "");
    EXPECT_EQ(ScanCandidate(""), "");

    qvtest::TempDir dir;
    QDir().mkpath(dir.file("Pics"));
    QImage(4, 4, QImage::Format_RGB32).save(dir.file("Pics/Forest.JPG"), "JPG");
    EXPECT_TRUE(FindFileIgnoringCase(dir.file("Pics/Forest.JPG")).endsWith("Pics/Forest.JPG"));
    EXPECT_TRUE(FindFileIgnoringCase(dir.path() + "/pics/forest.jpg").endsWith("Pics/Forest.JPG"));
    EXPECT_EQ(FindFileIgnoringCase(dir.path() + "/pics/other.jpg"), "");
    EXPECT_EQ(FindFileIgnoringCase(dir.path() + "/pics"), ""); // a folder is no file
}

// The picture stage through the builder: art file, colour symbol for a
// missing file and for none, the scan over the face, split cards, nothing
// left of the previous card.
TEST(CardPictures, PictureStage)
{
    CardViewEnv env;
    env.ShowDeck();
    const QString pics = env.State.AppDir + "Pics/";
    QDir().mkpath(pics);
    env.State.Settings.PicturePath = env.State.AppDir + "pics\\"; // stored with "\", other case
    QImage art(8, 6, QImage::Format_RGB32);
    art.fill(Qt::red);
    art.save(pics + "bolt.jpg", "JPG");
    QImage scan(20, 28, QImage::Format_RGB32);
    scan.fill(Qt::blue);
    scan.save(pics + "Rain.Full.jpg", "JPG");
    qvtest::writeFile(pics + "broken.jpg", "not a picture");

    auto set = [&](const char* name, const char* ed, const char* picture) {
        DatabasePtr db = OpenDatabase(env.Master);
        db->Execute("UPDATE Cards SET Picture = ? WHERE Name = ? AND Edition = ?", {picture, name, ed});
        db->Close();
    };
    set("Lightning Bolt", "A", "Bolt.JPG");
    set("Stone Rain", "MI", "rain.jpg");
    set("Shock", "TE", "broken.jpg");
    set("Wax/Wane", "IN", "Bolt.jpg");
    auto view = [&](const QString& req) {
        return GetViewCardData(env.State, env.Questions, ViewCardRequest::PlayTest(req));
    };

    ViewCardData d = view("Lightning Bolt\t|A");
    EXPECT_EQ(d.ArtImage.size(), QSize(8, 6));
    EXPECT_FALSE(d.FullImageVisible);
    EXPECT_EQ(d.EditionSymbolName, "");

    d = view("Stone Rain\t|MI"); // art file missing, scan present
    EXPECT_EQ(d.ArtImageName, "imgrsym");
    EXPECT_FALSE(d.ArtImage.isNull());
    EXPECT_TRUE(d.FullImageVisible);
    EXPECT_EQ(d.FullImage.size(), QSize(20, 28));
    EXPECT_EQ(d.EditionSymbolName, "imgmi");

    d = view("Wax/Wane\t|IN"); // split card covers the face even with a scan-less art file
    EXPECT_TRUE(d.FullImageVisible);
    EXPECT_EQ(d.FullImageSource, "imgww");
    EXPECT_EQ(d.EditionSymbolName, "imginr");

    // No picture at all: the symbol of the card's colour (a land's), as on the
    // playtest table; nothing of the previous card stays.
    d = view("Plains\t|MI");
    EXPECT_EQ(d.ArtImageName, "imgartsym");
    EXPECT_FALSE(d.ArtImage.isNull());
    EXPECT_FALSE(d.FullImageVisible);
    EXPECT_TRUE(d.FullImage.isNull());
    EXPECT_TRUE(env.Questions.Asks.empty());

    // A file that is no picture is told with the stage; the rest is still built.
    d = view("Shock\t|TE");
    ASSERT_EQ(env.Questions.Asks.size(), 1u);
    EXPECT_TRUE(env.Questions.Asks[0].Prompt.startsWith("Database lookup error 481\r"));
    EXPECT_TRUE(env.Questions.Asks[0].Prompt.endsWith("During \"Loading Picture Tab\""));
    EXPECT_EQ(env.Questions.Asks[0].Style, 16);
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_EQ(d.EditionSymbolName, "imgte");
    EXPECT_TRUE(d.ArtImage.isNull());
}

// The circle row under a cost shown in the symbol font: a circle under each
// symbol, the marks between the halves of a split cost left as they are.
TEST(CostSymbols, CirclesStandOnlyUnderSymbols)
{
    const struct {
        const char* cost;
        const char* circles;
    } cases[] = {
        {"", ""},          {"3WW", "OOO"},         {"X10", "OOO"},     {"1R // 1U", "OO // OO"},
        {"2r", "OO"},      {"T, 1", "O, O"},       {"(2/G)", "(O/O)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CostCircleRow(QString::fromLatin1(c.cost)), QString::fromLatin1(c.circles)) << c.cost;
    EXPECT_EQ(CostCircleRow(QString(QChar(0x00BA))), "O");
}
