// The Jet SQL translator, the shape reader behind the dynaset, and Like.
#include "fuzz_support.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"
#include "platform/text/vb_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString pattern = qvfuzz::text(in, 64);
    const QString sql = qvfuzz::restText(in);
    try {
        const QString out = TranslateJetSql(sql);
        // No comment and no NUL gets through to SQLite.
        QV_FUZZ_CHECK(!out.contains(QChar(0)));
        const dao::SelectShape shape = dao::analyzeSelect(out);
        if (shape.simple) {
            QV_FUZZ_CHECK(!shape.table.isEmpty());
            QV_FUZZ_CHECK(shape.limitAt <= int(shape.rest.size()));
            QV_FUZZ_CHECK(shape.orderAt <= int(shape.rest.size()));
        }
    } catch (const VbError& e) {
        QV_FUZZ_CHECK(e.number() == vberr::SyntaxInExpression);
    }
    (void)JetLike(pattern, sql.left(256));
    (void)EscapeJetPattern(pattern);
    QV_FUZZ_CHECK(JetLike(EscapeJetPattern(pattern), pattern));
    return 0;
}
