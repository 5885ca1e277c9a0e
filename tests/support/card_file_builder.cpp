#include "support/card_file_builder.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/dao/transaction_guard.h"

#include <QScopeGuard>
#include <QStringList>
#include <sqlite3.h>
#include <utility>

namespace qvtest {

CardFileBuilder::CardFileBuilder(QString path) : path_(std::move(path)) {}

CardFileBuilder& CardFileBuilder::Create(std::function<void(const QString&)> make)
{
    make_ = std::move(make);
    return *this;
}

CardFileBuilder& CardFileBuilder::Create(const TableDef& cards)
{
    make_ = [cards](const QString& path) {
        DatabasePtr db = CreateDatabase(path);
        db->AppendTableDef(cards);
        db->Close();
    };
    return *this;
}

CardFileBuilder& CardFileBuilder::Defaults(CardValues values)
{
    defaults_ = std::move(values);
    return *this;
}

CardFileBuilder& CardFileBuilder::Row(const CardValues& values)
{
    CardValues row = defaults_;
    for (const auto& [name, value] : values) {
        // A value named in another case replaces the default of that field.
        for (auto it = row.begin(); it != row.end();) {
            if (it->first.compare(name, Qt::CaseInsensitive) == 0)
                it = row.erase(it);
            else
                ++it;
        }
        row[name] = value;
    }
    rows_.push_back(std::move(row));
    return *this;
}

CardFileBuilder& CardFileBuilder::Rows(int n, const std::function<CardValues(int)>& make)
{
    for (int i = 1; i <= n; ++i)
        Row(make(i));
    return *this;
}

QString CardFileBuilder::Build()
{
    if (make_)
        make_(path_);
    if (rows_.empty())
        return path_;
    DatabasePtr db = OpenDatabase(path_);
    {
        TransactionGuard tx(db);
        // One statement for the rows that name the same fields (a large file
        // is made in a moment), each row's values bound as given.
        const std::shared_ptr<DaoConnection> conn = db->connection();
        QStringList insertedNames;
        sqlite3_stmt* insert = nullptr;
        const auto done = qScopeGuard([&insert] { sqlite3_finalize(insert); });
        for (const CardValues& row : rows_) {
            QStringList names;
            QStringList marks;
            QVariantList values;
            for (const auto& [name, value] : row) {
                names << QLatin1Char('[') + name + QLatin1Char(']');
                marks << QStringLiteral("?");
                values << value;
            }
            if (!insert || names != insertedNames) {
                sqlite3_finalize(insert);
                insert = nullptr;
                const QByteArray sql = (QStringLiteral("INSERT INTO Cards (") + names.join(QStringLiteral(", ")) +
                                        QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'))
                                           .toUtf8();
                if (const int rc = sqlite3_prepare_v2(conn->db(), sql.constData(), -1, &insert, nullptr); rc != SQLITE_OK)
                    conn->fail(rc);
                insertedNames = names;
            }
            DaoConnection::bindValues(insert, values);
            const int rc = sqlite3_step(insert);
            sqlite3_reset(insert);
            if (rc != SQLITE_DONE)
                conn->fail(rc);
        }
        tx.Commit();
    }
    db->Close();
    rows_.clear();
    return path_;
}

} // namespace qvtest
