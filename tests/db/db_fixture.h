#pragma once

#include "app/app_state.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/slot_view.h"
#include "platform/dao/database.h"
#include "platform/dao/file_version.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"
#include "platform/ui/scripted_ui_services.h"
#include "support/test_support.h"

#include <QStringList>
#include <map>

// Stands in for the main window's grids, data controls and toolbars: the data
// control opens its file when refreshed, as the real one does.
class FakeSlotView : public SlotView {
public:
    struct Grid {
        QString Caption;
        QString DatabaseName;
        QString RecordSource;
        bool Bound = false;
        int RowHeight = -1;
        bool AllowUpdate = true;
        bool AllowDelete = true;
        std::map<QString, bool> Enabled;
        std::map<QString, bool> Pressed;
        int Rows = -1; // rows shown after the last refresh, -1 none
        QString SideboardText;
        QString CountError;
        int CountShown = 0;
        int Rebinds = 0;
        int LayoutsSaved = 0;
        DatabasePtr Given;  // the slot's handle (setDatabase)
        DatabasePtr Db;
        RecordsetPtr Rs;
        FileVersion OpenedAt;  // the file's state as Rs was opened
    };
    std::array<Grid, 3> G;
    int Active = 0;
    int RecentChanges = 0;
    // A file the data control refuses (as a real one refuses a path it cannot use).
    QString RefuseDatabaseName;

    void setDatabase(int slot, const DatabasePtr& db) override
    {
        const QString path = db ? db->Name() : QString();
        if (!RefuseDatabaseName.isEmpty() && path == RefuseDatabaseName)
            throw VbError(3051, QStringLiteral("The file is already in use."));
        drop(slot);
        G[slot].DatabaseName = path;
        G[slot].Given = db;
    }
    void setRecordSource(int slot, const QString& source) override { G[slot].RecordSource = source; }
    void refresh(int slot) override
    {
        Grid& g = G[slot];
        drop(slot);
        // The slot's handle, as the real data control uses it; else its own.
        g.Db = g.Given && g.Given->IsOpen() ? g.Given : OpenDatabase(g.DatabaseName);
        g.OpenedAt = CurrentFileVersion(*g.Db);
        if (g.RecordSource.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            g.Rs = g.Db->OpenRecordset(g.RecordSource, RecordsetType::Dynaset, RecordsetOption::Untrusted);
        else
            g.Rs = g.Db->OpenRecordset(g.RecordSource, RecordsetType::Dynaset);
        g.Rows = g.Rs->RecordCount();
    }
    RecordsetPtr currentRecords(int slot, const QString& path) const override
    {
        const Grid& g = G[slot];
        if (!g.Db || g.Db->Name() != path || !g.OpenedAt.Same(CurrentFileVersion(*g.Db)))
            return nullptr;
        return g.Rs;
    }
    void closeAndUnbind(int slot) override
    {
        drop(slot);
        G[slot].Bound = false;
        G[slot].DatabaseName.clear();
        G[slot].Given.reset();
    }
    void setBound(int slot) override { G[slot].Bound = true; }
    void rebindGrid(int slot) override { ++G[slot].Rebinds; }
    void setPermissions(int slot, bool u, bool d) override
    {
        G[slot].AllowUpdate = u;
        G[slot].AllowDelete = d;
    }
    void setRowHeight(int slot, int twips) override { G[slot].RowHeight = twips; }
    // Like the window, the stand-in makes the grid the user's active one.
    void showActiveGrid(int slot) override
    {
        Active = slot;
        if (ActiveGrid)
            *ActiveGrid = slot;
    }
    int* ActiveGrid = nullptr; // the state's, when the view belongs to one
    void setToolbarButtonEnabled(int slot, const QString& key, bool e) override { G[slot].Enabled[key] = e; }
    void setToolbarButtonPressed(int slot, const QString& key, bool p) override { G[slot].Pressed[key] = p; }
    // What the grid's slot shows (GridSlot's signals, connected by ScriptedAppState).
    void showCardCount(int slot, const QString& sideboardText)
    {
        G[slot].SideboardText = sideboardText;
        G[slot].CountError.clear();
        ++G[slot].CountShown;
    }
    void showCardCountError(int slot, const QString& errorText)
    {
        G[slot].CountError = errorText;
        ++G[slot].CountShown;
    }
    void saveGridLayout(int slot) override { ++G[slot].LayoutsSaved; }
    void recentFilesChanged() override { ++RecentChanges; }

    void drop(int slot)
    {
        Grid& g = G[slot];
        if (g.Rs)
            g.Rs->Close();
        if (g.Db && g.Db != g.Given)
            g.Db->Close();
        g.Rs.reset();
        g.Db.reset();
        g.Rows = -1;
    }
};

// A state with a scripted UI and a fake window, with AppDir in a given folder.
struct ScriptedAppState {
    AppState State;
    ScriptedUiServices Ui;
    FakeSlotView View;

    explicit ScriptedAppState(const QString& appDir)
    {
        State.AppDir = appDir + "/";
        State.Ui = &Ui;
        State.Slots.View = &View;
        View.ActiveGrid = &State.ActiveGrid;
        State.Settings.RowHeight = {0, -1, -1, 420, -1};
        for (int i : {1, 2}) {
            GridSlot* slot = &GridSlotOf(State, i);
            QObject::connect(slot, &GridSlot::captionChanged, [this, i](const QString& c) { View.G[i].Caption = c; });
            QObject::connect(slot, &GridSlot::countChanged,
                             [this, i](int, const QString& sideboard) { View.showCardCount(i, sideboard); });
            QObject::connect(slot, &GridSlot::countFailed, [this, i](const QString& e) { View.showCardCountError(i, e); });
        }
    }
    ~ScriptedAppState()
    {
        for (int i : {1, 2})
            View.drop(i);
    }
};

struct TempDirHolder {
    qvtest::TempDir Dir;
};

// A fresh state with a scripted UI, a fake window and AppDir in a temporary folder.
struct DbTestEnv : TempDirHolder, ScriptedAppState {
    DbTestEnv() : ScriptedAppState(Dir.path()) {}

    QString file(const QString& name) const { return Dir.file(name); }

    QStringList prompts() const
    {
        QStringList out;
        for (const auto& m : Ui.Messages)
            out << m.Prompt;
        return out;
    }
};

// Creates a database whose Cards table has the given fields (all Text 40
// unless the name is a known Integer field) and optionally no index.
DatabasePtr MakeCardsTable(const QString& path, const QStringList& fields);

// Creates a file of the earlier layout of a kind (its fields less PrintFormat),
// with the kind's index, and for decks and inventories an empty Info.
void MakeEarlierLayout(const QString& path, DatabaseKind kind, bool withIndex = true);

// Adds a row to Cards: field name -> value.
void AddRow(const QString& path, const std::map<QString, QVariant>& values);
