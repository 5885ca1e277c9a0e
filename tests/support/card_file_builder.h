#pragma once

#include "platform/dao/table_def.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <vector>

namespace qvtest {

// Field name -> value of one row of a Cards table. Names are matched as the
// engine matches them (without regard to case).
using CardValues = std::map<QString, QVariant>;

// The one way tests make card files: create the file (the program's own
// creator for a kind, or a plain Cards table), then add rows by field name
// over a set of defaults, all rows in one transaction.
//
//     CardFileBuilder(path)
//         .Create([&](const QString& p) { CreateDeckDB(p, NoQuestions()); })
//         .Defaults({{"Qty", 1}, {"PrintFormat", "NF"}})
//         .Row({{"Name", "Shock"}, {"Edition", "TE"}})
//         .Build();
class CardFileBuilder {
public:
    explicit CardFileBuilder(QString path);

    // Makes the empty file through a creator (CreateDeckDB and its kin).
    CardFileBuilder& Create(std::function<void(const QString& path)> make);
    // Makes the empty file with this Cards table.
    CardFileBuilder& Create(const TableDef& cards);
    // Values every following row gets for the fields it does not name.
    CardFileBuilder& Defaults(CardValues values);
    CardFileBuilder& Row(const CardValues& values);
    // n rows made by a function of their number 1..n.
    CardFileBuilder& Rows(int n, const std::function<CardValues(int i)>& make);

    // Creates the file when asked, writes the rows and closes it. Returns
    // the file's path.
    QString Build();

private:
    QString path_;
    std::function<void(const QString&)> make_;
    CardValues defaults_;
    std::vector<CardValues> rows_;
};

} // namespace qvtest
