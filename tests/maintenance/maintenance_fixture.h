#pragma once

#include "support/card_file_builder.h"
#include "transfer/transfer_fixture.h"

#include <QDir>
#include <QStringList>

// A state with a scripted UI, a fake window and a master list file, and
// builders for the small card files the tool tests work on.
struct MaintEnv : TransferEnv {
    QString deck(const QString& name, const std::vector<qvtest::CardValues>& rows)
    {
        qvtest::CardFileBuilder b(file(name));
        b.Create([](const QString& p) { CreateDeckDB(p, NoQuestions()); })
            .Defaults({{"Qty", 1}, {"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}});
        for (const auto& r : rows)
            b.Row(r);
        return b.Build();
    }
    QString inventory(const QString& name, const std::vector<qvtest::CardValues>& rows)
    {
        qvtest::CardFileBuilder b(file(name));
        b.Create([](const QString& p) { CreateInventoryDB(p); })
            .Defaults({{"Qty", 1}, {"Value", 0}, {"PrintFormat", "NF"}});
        for (const auto& r : rows)
            b.Row(r);
        return b.Build();
    }
    // The file names of the test's folder (to see that no temporary file is left).
    QStringList files() const { return QDir(Dir.path()).entryList(QDir::Files, QDir::Name); }
    // One value of a query on a file.
    static QVariant value(const QString& path, const QString& sql)
    {
        DatabasePtr db = OpenDatabase(path);
        RecordsetPtr rs = db->OpenRecordset(sql, RecordsetType::Snapshot);
        const QVariant v = rs->Eof() ? QVariant() : rs->Value(0);
        rs->Close();
        db->Close();
        return v;
    }
    // Presses the progress box's Cancel at the n-th step from now (the
    // first is the box's own).
    void cancelAt(int n)
    {
        const int at = Ui.Box.StepCount + n;
        Ui.Box.OnStep = [this, at](int count) {
            if (count == at)
                Ui.Box.ButtonClicked();
        };
    }
};
