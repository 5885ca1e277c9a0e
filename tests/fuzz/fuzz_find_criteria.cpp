// The Find dialog's and the search box's criteria builders, with their
// criteria run as a find on a small card list.
#include "fuzz_support.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"
#include "search/find_criteria.h"
#include "search/prefix_search.h"

namespace {
DatabasePtr g_db;
RecordsetPtr g_rs;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::startApp();
    g_db = CreateDatabase(qvfuzz::workDir() + QStringLiteral("find.mdb"));
    TableDef t(QStringLiteral("Cards"));
    for (const char* f : {"Name", "Type", "Text", "Artist", "Flavor", "Misc", "Tourney", "LangName", "P/T", "Cost",
                          "Color", "German", "French", "Italian", "Spanish", "Portuguese", "Chinese", "Japanese",
                          "Korean", "Note"})
        t.Append(FieldDef::Text(f, 50));
    g_db->AppendTableDef(t);
    g_db->Execute("INSERT INTO Cards (Name, Type, Text, [P/T]) VALUES ('Forest', 'Land', NULL, NULL), "
                  "('[a-c]olt', 'Instant', 'x', NULL), ('Serra Angel', 'Creature', 'Flying', '4/4'), "
                  "('Bolt', 'Instant', 'Deal 3', NULL)");
    g_rs = g_db->OpenRecordset("SELECT * FROM Cards ORDER BY Name", RecordsetType::Dynaset, RecordsetOption::Untrusted);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const DatabaseKind kind = KindFromNumber(in.ConsumeIntegralInRange(0, 5));
    std::array<int16_t, FindFieldCount> checks{};
    for (auto& c : checks)
        c = in.ConsumeBool() ? 1 : 0;
    const QString andOr = qvfuzz::text(in, 5);
    const QString text1 = qvfuzz::text(in, 64);
    static const char* const fields[] = {"Name", "Type", "P/T", "Note", ""};
    const QString field = QLatin1String(fields[in.ConsumeIntegralInRange(0, 4)]);
    const QString text2 = qvfuzz::restText(in);
    const bool nul = text1.contains(QChar(0)) || text2.contains(QChar(0));
    for (const QString& criteria :
         {BuildFindCriteria(kind, checks, text1, text2, andOr), BuildPrefixSearchCriteria(QStringLiteral("Name"), text1),
          BuildPrefixSearchCriteria(field, text2)}) {
        if (criteria.isEmpty())
            continue;
        try {
            g_rs->FindFirst(criteria);
        } catch (const VbError& e) {
            // Built criteria are sound SQL: only a NUL in the text is refused.
            QV_FUZZ_CHECK(nul && e.number() == vberr::SyntaxInExpression);
        }
    }
    // A typed or pasted prefix matches itself.
    const QString plain = text1.trimmed();
    if (!plain.isEmpty() && !plain.contains(QChar(0)) && plain.size() < 40)
        QV_FUZZ_CHECK(JetLike(EscapeJetPattern(plain) + QLatin1Char('*'), plain));
    return 0;
}
