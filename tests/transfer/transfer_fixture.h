#pragma once

#include "app/ui/ui_command_questions.h"
#include "db/master_list.h"
#include "support/told_files.h"
#include "db/card_database.h"
#include "db/db_fixture.h"
#include "db/slot_database.h"
#include "transfer/deck_list.h"
#include "transfer/deck_list_commands.h"

#include <gtest/gtest.h>

#include <map>

// The deck-list commands as their window runs them: questions asked of the
// (scripted) user through UiServices, the ending told when they return.
inline void ImportDeckListTold(AppState& state, const QString& dec, const QString& deck)
{
    TellOutcome(state, ImportDeckList(state, NoQuestions(), dec, deck));
}
inline void ImportApprenticeDeckTold(AppState& state)
{
    UiCommandQuestions questions(state);
    TellOutcome(state, ImportApprenticeDeckCommand(state, questions));
}
inline void ExportApprenticeDeckTold(AppState& state)
{
    UiCommandQuestions questions(state);
    TellOutcome(state, ExportApprenticeDeck(state, questions));
}

// The languages the transfer tests know: English (EN) and German (GE).
inline void SetTestLanguages(AppState& state)
{
    state.LanguageDefs[0] = LanguageInfo{QStringLiteral("English"), QStringLiteral("EN"), 0};
    state.LanguageDefs[1] = LanguageInfo{QStringLiteral("German"), QStringLiteral("GE"), -1};
    state.LanguageCount = 2;
}

// One look-up of a card line's name in a master list: the entry found
// ("" when none) and its edition.
struct MasterLookupCase {
    const char* Name;
    const char* Code;
    const char* Found;
    const char* Edition;
};

// Checks each look-up with FindMasterEntry against the master list.
template <class Cases>
void ExpectMasterLookups(Recordset& master, const Cases& cases)
{
    for (const MasterLookupCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " / " + c.Code);
        const bool found = FindMasterEntry(master, QString::fromUtf8(c.Name), QString::fromUtf8(c.Code));
        EXPECT_EQ(found, *c.Found != 0);
        if (found && *c.Found) {
            EXPECT_EQ(master.Value("Name").toString(), QString::fromUtf8(c.Found));
            EXPECT_EQ(master.Value("Edition").toString(), QString::fromUtf8(c.Edition));
        }
    }
}

// Opens the master list at path in the master slot.
inline void OpenMasterSlot(AppState& state, const QString& path)
{
    OpenMasterTold(state, path);
}

// A state with a small master list open in the master slot, and helpers to
// read rows back from card files.
struct TransferEnv : DbTestEnv {
    QString MasterPath;

    TransferEnv()
    {
        MasterPath = file("master.mdb");
        CreateMasterDB(MasterPath);
        SetTestLanguages(State);
    }

    // Adds master rows (name, edition, extra fields), then opens the master slot.
    void addMaster(const QString& name, const QString& edition, std::map<QString, QVariant> extra = {})
    {
        extra[QStringLiteral("Name")] = name;
        extra[QStringLiteral("Edition")] = edition;
        if (!extra.count(QStringLiteral("PrintFormat")))
            extra[QStringLiteral("PrintFormat")] = QStringLiteral("NF");
        AddRow(MasterPath, extra);
    }
    void openMaster() { OpenMasterSlot(State, MasterPath); }

    // Every row of a file's table in stored order, as field -> value.
    static std::vector<std::map<QString, QVariant>> rows(const QString& path, const QString& table = "Cards")
    {
        std::vector<std::map<QString, QVariant>> out;
        DatabasePtr db = OpenDatabase(path);
        RecordsetPtr rs = db->OpenRecordset(table, RecordsetType::Table);
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
            while (!rs->Eof()) {
                std::map<QString, QVariant> r;
                for (int i = 0; i < rs->FieldCount(); ++i)
                    r[rs->FieldName(i)] = rs->Value(i);
                out.push_back(r);
                rs->MoveNext();
            }
        }
        rs->Close();
        db->Close();
        return out;
    }

    // Main-deck and sideboard copies per card name of a deck file.
    static std::map<QString, std::pair<int, int>> deckCounts(const QString& path)
    {
        std::map<QString, std::pair<int, int>> c;
        for (const auto& r : rows(path)) {
            auto& e = c[r.at(QStringLiteral("Name")).toString()];
            const int side = r.at(QStringLiteral("Sideboard")).toInt();
            e.first += r.at(QStringLiteral("Qty")).toInt() - side;
            e.second += side;
        }
        return c;
    }
};
