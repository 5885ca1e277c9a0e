#include "analysis/sealed_packs.h"

#include "app/random_source.h"
#include "db/card_vocabulary.h"
#include "db/db_paths.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QChar Tab = QLatin1Char('\t');
const char* const SlotLetters[] = {"R", "U", "C", "L"};
// The basic lands in the order of the draws: 1 Island ... 5 Forest.
const std::array<QString, 5> BasicLands{QStringLiteral("Island"), QStringLiteral("Swamp"), QStringLiteral("Plains"),
                                        QStringLiteral("Mountain"), QStringLiteral("Forest")};

// Int(r * n + base) for a fresh draw.
int draw(RandomSource& random, int n, int base) { return int(std::floor(random.Next() * n + base)); }

QString landLine(const QString& land, const QString& code)
{
    return QStringLiteral("Lnd") + Tab + land + Tab + QStringLiteral("L") + Tab + code;
}

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

bool isBasicLand(const QString& name)
{
    const QString base = CardBaseName(name);
    return std::find(BasicLands.begin(), BasicLands.end(), base) != BasicLands.end();
}

// A pool entry: its four-character key (" 100" to " 999") and its line.
struct PoolEntry {
    QString Key;
    QString Line;
};

QString sortKey(RandomSource& random) { return QStringLiteral(" %1").arg(draw(random, 900, 100)); }

// Ascending by key and line, case ignored, as the sorted list orders them.
void sortPool(std::vector<PoolEntry>& pool)
{
    std::stable_sort(pool.begin(), pool.end(), [](const PoolEntry& a, const PoolEntry& b) {
        return (a.Key + a.Line).compare(b.Key + b.Line, Qt::CaseInsensitive) < 0;
    });
}

std::vector<PoolEntry> cardPool(const EditionInfo& edition, int slot, Database& source, bool inventoryMode,
                                RandomSource& random)
{
    QString sql = QStringLiteral("SELECT Name, Rarity, Color FROM Cards WHERE Edition = ? AND Rarity Like '") +
                  QLatin1String(SlotLetters[slot]) + QStringLiteral("*'");
    if (inventoryMode)
        sql += QStringLiteral(" AND Qty > 0");
    RecordsetPtr rs = source.OpenRecordset(sql, RecordsetType::Snapshot, RecordsetOption::ReadOnly, {edition.Abbr});
    std::vector<PoolEntry> pool;
    while (!rs->Eof()) {
        const QString name = text(rs->Value(QStringLiteral("Name")));
        if (!isBasicLand(name)) {
            const QString rarity = text(rs->Value(QStringLiteral("Rarity")));
            const double weight = rarity.size() > 1 ? vb::RoundHalfEven(vb::Val(rarity.mid(1))) : 0;
            const int copies = inventoryMode || weight < 1 ? 1 : int(weight);
            const QString line = text(rs->Value(QStringLiteral("Color"))) + Tab + name + Tab +
                                 QLatin1String(SlotLetters[slot]) + Tab + edition.Abbr;
            for (int i = 0; i < copies; ++i)
                pool.push_back({sortKey(random), line});
        }
        rs->MoveNext();
    }
    rs->Close();
    return pool;
}

std::vector<PoolEntry> landPool(const EditionInfo& edition, RandomSource& random)
{
    std::vector<PoolEntry> pool;
    const bool iceAge = edition.Abbr == QLatin1String("IA");
    for (const QString& land : BasicLands) {
        for (int i = 0; i < 25; ++i) {
            const QString key = sortKey(random);
            QString name = land;
            if (iceAge && draw(random, 6, 1) == 1)
                name = QStringLiteral("Snow-Covered ") + land;
            pool.push_back({key, landLine(name, edition.Abbr)});
        }
    }
    return pool;
}

} // namespace

QStringList SealedPackNames(const std::vector<EditionInfo>& editions, int count)
{
    QStringList names;
    for (int i = 0; i < count && i < int(editions.size()); ++i) {
        const EditionInfo& e = editions[size_t(i)];
        if (e.PackSlots[StarterPack][CommonSlot] > 0)
            names << e.Name + QStringLiteral(" Starter");
        if (e.PackSlots[BoosterPack][CommonSlot] > 0)
            names << e.Name + QStringLiteral(" Booster");
    }
    return names;
}

std::optional<SealedPack> FindSealedPack(const std::vector<EditionInfo>& editions, int count, const QString& packName)
{
    SealedPack pack;
    qsizetype at = packName.indexOf(QLatin1String(" Booster"));
    if (at >= 0) {
        pack.Kind = BoosterPack;
    } else {
        at = packName.indexOf(QLatin1String(" Starter"));
        if (at < 0)
            return std::nullopt;
        pack.Kind = StarterPack;
    }
    const QString name = packName.left(at);
    for (int i = 0; i < count && i < int(editions.size()); ++i) {
        if (editions[size_t(i)].Name == name) {
            pack.Edition = i;
            return pack;
        }
    }
    return std::nullopt;
}

void OpenSealedPack(const EditionInfo& edition, int kind, Database& source, bool inventoryMode, RandomSource& random,
                    const std::function<void(const QString&)>& deal, const std::function<void()>& afterSlot)
{
    const auto& counts = edition.PackSlots[size_t(kind == BoosterPack ? BoosterPack : StarterPack)];
    const bool replaceLands = counts[LandSlot] == -1;
    auto dealLine = [&](const QString& line) {
        deal(line);
        if (!inventoryMode)
            return;
        const QStringList fields = line.split(Tab);
        if (fields.size() < 4)
            return;
        source.Execute(QStringLiteral("UPDATE Cards SET Qty = Qty - 1 WHERE Name = ? AND Edition = ?"),
                       {fields[1], fields.mid(3).join(Tab)});
    };
    for (int slot = RareSlot; slot <= LandSlot; ++slot) {
        const int n = counts[size_t(slot)];
        if (n > 0) {
            std::vector<PoolEntry> pool;
            if (slot != LandSlot) {
                pool = cardPool(edition, slot, source, inventoryMode, random);
            } else if (edition.FixedLandSplit != -1) {
                pool = landPool(edition, random);
            } else {
                // An even split of the starter's lands: q of each, m distinct lands one more.
                const int starterLands = std::max<int>(0, edition.PackSlots[StarterPack][LandSlot]);
                const int q = starterLands / 5;
                const int m = starterLands % 5;
                std::array<int, 5> copies;
                copies.fill(q);
                for (int i = 0; i < m; ++i) {
                    for (;;) {
                        const int land = draw(random, 5, 1) - 1;
                        if (copies[size_t(land)] == q) {
                            ++copies[size_t(land)];
                            break;
                        }
                    }
                }
                for (size_t land = 0; land < BasicLands.size(); ++land)
                    for (int c = 0; c < copies[land]; ++c)
                        dealLine(landLine(BasicLands[land], edition.Abbr));
                if (afterSlot)
                    afterSlot();
                continue;
            }
            sortPool(pool);
            for (int i = 0; i < n; ++i) {
                if (replaceLands && slot != LandSlot) {
                    const int x = draw(random, 1000, 1);
                    const int limit = slot == RareSlot ? 33 : slot == UncommonSlot ? 215 : 380;
                    if (x <= limit) {
                        const int land = draw(random, 5, 1);
                        dealLine(landLine(BasicLands[size_t(std::clamp(land, 1, 5) - 1)], edition.Abbr));
                        continue;
                    }
                }
                if (i >= int(pool.size()))
                    dealLine(NoMoreCards);
                else
                    dealLine(pool[size_t(i)].Line);
            }
        }
        if (afterSlot)
            afterSlot();
    }
}

QStringList SortSealedList(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        if (!line.isEmpty())
            out << line;
    std::stable_sort(out.begin(), out.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

void OpenSealedPackFromMaster(const EditionInfo& edition, int kind, const QString& masterPath, RandomSource& random,
                              const std::function<void(const QString&)>& deal, const std::function<void()>& afterSlot)
{
    DatabasePtr master = OpenDatabase(masterPath, false, true);
    OpenSealedPack(edition, kind, *master, false, random, deal, afterSlot);
    master->Close();
}

QString SealedTempInventoryPath(const QString& appDir)
{
    QString dir = appDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("__$$Temp.MDB");
}

void RemoveSealedTempInventory(const QString& appDir) { RemoveDatabaseFiles(SealedTempInventoryPath(appDir)); }

DatabasePtr OpenSealedTempInventory(const QString& appDir) { return OpenDatabase(SealedTempInventoryPath(appDir)); }
