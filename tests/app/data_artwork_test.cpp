// The built-in pictures that the card view, the playtest table and the proxy
// printout load by name must all be shipped and readable.
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList builtInPictureNames()
{
    QStringList names = {
        // card frames, plain and foil
        "imgb", "imgbf", "imgu", "imguf", "imgg", "imggf", "imgw", "imgwf", "imgr", "imgrf", "imggold", "imgart",
        "imgartf", "imglnd", "imglndf",
        // colour symbols
        "imgbsym", "imgusym", "imggsym", "imgrsym", "imgwsym", "imggoldsym", "imgartsym",
        // split cards
        "imgsd", "imgps", "imgsm", "imgww", "imgab",
        // card backs
        "imgct", "imgcu",
        // single edition symbols
        "imgai", "imgan", "imgaq", "imgdk", "imgfe", "imghl", "imgia", "imglg", "imgmi", "imgsh", "imgvi", "imgwl",
        "imgte", "imgpt", "imgpt2", "imgpr1", "imgpr2", "imgpr3", "imgpr4"};
    for (const char* stem : {"imgpt3", "imgst", "imgex", "img6th", "img7th", "imgin", "imgmm", "imgne", "imgpy",
                             "imgul", "imgug", "imgus", "imgud", "imgps", "imgbd"})
        for (const char* r : {"c", "u", "r"})
            names << QLatin1String(stem) + QLatin1String(r);
    return names;
}

QStringList proxyFiles()
{
    QStringList files = {"template_red.jpg",  "template_blue.jpg", "template_black.jpg", "template_green.jpg",
                         "template_white.jpg", "template_gold.jpg", "template_land.jpg",  "template_artifact.jpg"};
    for (const char* s : {"al", "an", "aq", "dk", "fe", "hl", "ia", "lg", "mi", "sh", "vi", "wl", "te", "pt", "pt2"})
        files << QStringLiteral("msym-%1.gif").arg(QLatin1String(s));
    for (const char* s : {"st", "ex", "6th", "in", "mm", "ne", "py", "ul", "ug", "us", "ud", "pt3"})
        for (const char* r : {"c", "u", "r"})
            files << QStringLiteral("msym-%1-%2.gif").arg(QLatin1String(s), QLatin1String(r));
    return files;
}

void expectPicture(const QString& path, const QByteArray& format)
{
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), format) << path.toStdString();
    const QImage img = reader.read();
    EXPECT_FALSE(img.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
    EXPECT_GE(img.width(), 16);
    EXPECT_GE(img.height(), 16);
}

} // namespace

TEST(DataArtwork, EveryBuiltInPictureIsShipped)
{
    const QString dir = qvtest::sourceFile(QStringLiteral("data/graphics"));
    for (const QString& name : builtInPictureNames())
        expectPicture(dir + QLatin1Char('/') + name + QStringLiteral(".png"), "png");
}

TEST(DataArtwork, ProxyTemplatesAndEditionSymbolsAreShipped)
{
    const QString dir = qvtest::sourceFile(QStringLiteral("data"));
    for (const QString& file : proxyFiles())
        expectPicture(dir + QLatin1Char('/') + file, file.endsWith(QLatin1String(".gif")) ? "gif" : "jpeg");
    // The templates are laid over the proxy frame at 683 by 973 design units.
    EXPECT_EQ(QImage(dir + QStringLiteral("/template_gold.jpg")).size(), QSize(683, 973));
    // Card backs: one upright and one sideways.
    const QImage upright(dir + QStringLiteral("/graphics/imgcu.png"));
    const QImage sideways(dir + QStringLiteral("/graphics/imgct.png"));
    EXPECT_LT(upright.width(), upright.height());
    EXPECT_GT(sideways.width(), sideways.height());
}

TEST(DataHelp, PagesExistAndLinksResolve)
{
    const QDir help(qvtest::sourceFile(QStringLiteral("data/help")));
    ASSERT_TRUE(help.exists(QStringLiteral("intro.html")));
    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
    EXPECT_GE(pages.size(), 9);
    // A link names a page of the folder and, after "#", an id on that page.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
    for (const QString& page : pages) {
        const QString text = QString::fromUtf8(qvtest::readFile(help.filePath(page)));
        EXPECT_TRUE(text.contains(QLatin1String("<title>"))) << page.toStdString();
        auto it = href.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            const QString anchor = m.captured(2);
            ASSERT_TRUE(help.exists(target)) << page.toStdString() << " links to " << target.toStdString();
            if (anchor.isEmpty())
                continue;
            const QString targetText = QString::fromUtf8(qvtest::readFile(help.filePath(target)));
            EXPECT_TRUE(targetText.contains(QStringLiteral("id=\"") + anchor + QLatin1Char('"')))
                << page.toStdString() << " links to " << target.toStdString() << "#" << anchor.toStdString();
        }
    }
}
