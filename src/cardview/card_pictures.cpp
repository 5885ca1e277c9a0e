#include "cardview/card_pictures.h"

#include "app/path_helpers.h"

#include <QRegularExpression>

namespace {

bool Eq(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QString FrameName(const QString& colorCode, const QString& printFormat)
{
    const QString c = colorCode.toUpper();
    const bool foil = Eq(printFormat, "F");
    struct Row {
        const char* code;
        const char* plain;
        const char* foil;
    };
    static const Row rows[] = {
        {"B", "imgb", "imgbf"},         {"U", "imgu", "imguf"},       {"G", "imgg", "imggf"},
        {"W", "imgw", "imgwf"},         {"R", "imgr", "imgrf"},       {"GLD", "imggold", "imggold"},
        {"ART", "imgart", "imgartf"},   {"LND", "imglnd", "imglndf"},
    };
    for (const Row& r : rows) {
        if (Eq(c, r.code))
            return QLatin1String(foil ? r.foil : r.plain);
    }
    return {};
}

QString ColorSymbolName(const QString& colorCode)
{
    const QString c = colorCode.toUpper();
    if (Eq(c, "B")) return QStringLiteral("imgbsym");
    if (Eq(c, "U")) return QStringLiteral("imgusym");
    if (Eq(c, "G")) return QStringLiteral("imggsym");
    if (Eq(c, "R")) return QStringLiteral("imgrsym");
    if (Eq(c, "W")) return QStringLiteral("imgwsym");
    if (Eq(c, "GLD")) return QStringLiteral("imggoldsym");
    if (Eq(c, "ART") || Eq(c, "LND")) return QStringLiteral("imgartsym");
    return {};
}

QString EditionSymbolName(const QString& edition, const QString& rarity, const QString& cardName)
{
    const QString e = edition.toUpper();
    struct Single {
        const char* code;
        const char* picture;
    };
    static const Single singles[] = {
        {"AI", "imgai"}, {"AN", "imgan"}, {"AQ", "imgaq"}, {"DK", "imgdk"}, {"FE", "imgfe"},
        {"HL", "imghl"}, {"IA", "imgia"}, {"LG", "imglg"}, {"MI", "imgmi"}, {"ST", "imgsh"},
        {"VI", "imgvi"}, {"WL", "imgwl"}, {"TE", "imgte"}, {"69", "imgpr4"}, {"P1", "imgpt"},
        {"P2", "imgpt2"},
    };
    for (const Single& s : singles) {
        if (Eq(e, s.code))
            return QLatin1String(s.picture);
    }
    static const Single byRarity[] = {
        {"P3", "imgpt3"}, {"P4", "imgst"}, {"EX", "imgex"}, {"6E", "img6th"}, {"7E", "img7th"},
        {"IN", "imgin"},  {"MM", "imgmm"}, {"NE", "imgne"}, {"PY", "imgpy"},  {"UY", "imgul"},
        {"UG", "imgug"},  {"US", "imgus"}, {"UD", "imgud"}, {"PS", "imgps"},  {"BD", "imgbd"},
    };
    for (const Single& s : byRarity) {
        if (Eq(e, s.code)) {
            const char* suffix = Eq(rarity, "C") ? "c" : Eq(rarity, "U") ? "u" : "r";
            return QLatin1String(s.picture) + QLatin1String(suffix);
        }
    }
    if (Eq(e, "PR")) {
        for (const char* n : {"Sewers of Estark", "Arena", "Windseeker Centaur", "Giant Badger", "Mana Crypt"})
            if (Eq(cardName, n)) return QStringLiteral("imgpr1");
        for (const char* n : {"Disenchant", "Fireball", "Counterspell", "Incinerate"})
            if (Eq(cardName, n)) return QStringLiteral("imgpr3");
        if (Eq(cardName, "Nalathni Dragon")) return QStringLiteral("imgpr2");
        return QStringLiteral("imgpr4");
    }
    return {};
}

QString SplitCardPictureName(const QString& cardName)
{
    if (Eq(cardName, "Stand/Deliver")) return QStringLiteral("imgsd");
    if (Eq(cardName, "Pain/Suffering")) return QStringLiteral("imgps");
    if (Eq(cardName, "Spite/Malice")) return QStringLiteral("imgsm");
    if (Eq(cardName, "Wax/Wane")) return QStringLiteral("imgww");
    if (Eq(cardName, "Assault/Battery")) return QStringLiteral("imgab");
    return {};
}

QString ResolvePicturePath(const QString& picture, const QString& picturePath)
{
    if (picture.isEmpty())
        return {};
    return LocalPath(IsAbsolutePath(picture) ? picture : picturePath + picture);
}

QString ScanCandidate(const QString& picturePath)
{
    if (picturePath.isEmpty())
        return {};
    QString scan = picturePath;
    scan.replace(QRegularExpression(QStringLiteral("\\.jpg"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral(".full.jpg"));
    if (!scan.contains(QLatin1String(".full."), Qt::CaseInsensitive) || scan == picturePath)
        return {};
    return scan;
}
