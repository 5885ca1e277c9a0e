#pragma once

#include "app/app_state.h"
#include "support/grid_numbers.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/slot_database.h"
#include "platform/grid/data_control.h"
#include "platform/dao/database.h"
#include "platform/dao/file_version.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"
#include "platform/ui/scripted_ui_services.h"
#include "support/test_support.h"

#include <QStringList>
#include <map>

// Stands in for the main window: it listens to the grids' slots as the window
// does, and keeps what the window would show. The rows are the slots' own
// (their data controls).
class FakeWindow {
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
        int LayoutsSaved = 0;
        DatabasePtr Db;
        RecordsetPtr Rs;
    };
    std::array<Grid, 3> G;
    int Active = 0;
    int RecentChanges = 0;

    // Listens to grid i's slot of `state`, as the window connects once.
    void Listen(AppState& state, int i)
    {
        GridSlot* slot = &SlotOfGrid(state, i);
        Grid& g = G[size_t(i)];
        QObject::connect(slot, &GridSlot::captionChanged, [&g](const QString& c) { g.Caption = c; });
        QObject::connect(slot, &GridSlot::countChanged, [&g](int, const QString& sideboard) {
            g.SideboardText = sideboard;
            g.CountError.clear();
            ++g.CountShown;
        });
        QObject::connect(slot, &GridSlot::countFailed, [&g](const QString& e) {
            g.CountError = e;
            ++g.CountShown;
        });
        QObject::connect(slot, &GridSlot::fileChanged, [this, &g, &state, i](const QString& path, DatabaseKind kind) {
            g.Bound = !path.isEmpty();
            if (path.isEmpty())
                return;
            if (state.Settings.RowHeight[KindIndex(kind)] != -1)
                g.RowHeight = state.Settings.RowHeight[KindIndex(kind)];
            for (const auto& [key, enabled] : KindToolbarButtons(kind))
                g.Enabled[key] = enabled;
            if (kind == DatabaseKind::Master)
                g.Pressed[QStringLiteral("Lock")] = !IsOn(state.Settings.AllowEdits);
            Active = i;
        });
        QObject::connect(slot, &GridSlot::permissionsChanged, [&g](bool editable) {
            g.AllowUpdate = editable;
            g.AllowDelete = editable;
        });
        QObject::connect(slot, &GridSlot::rowsAboutToChange, [&g] { ++g.LayoutsSaved; });
        QObject::connect(slot, &GridSlot::searchHeld, [&g](bool held) { g.Pressed[QStringLiteral("Find")] = held; });
        QObject::connect(slot, &GridSlot::loaded, [this] { ++RecentChanges; });
        const DataControl* records = &slot->Records();
        auto rows = [&g, slot, records] {
            g.DatabaseName = records->DatabaseName();
            g.RecordSource = slot->RecordSource();
            g.Db = records->Database();
            g.Rs = records->Recordset();
            g.Rows = g.Rs ? g.Rs->RecordCount() : -1;
        };
        QObject::connect(records, &DataControl::RecordsetChanged, rows);
        QObject::connect(records, &DataControl::RecordsetClosed, rows);
    }
};

// A state with a scripted UI and a fake window, with AppDir in a given folder.
struct ScriptedAppState {
    AppState State;
    ScriptedUiServices Ui;
    FakeWindow View;

    explicit ScriptedAppState(const QString& appDir)
    {
        State.AppDir = appDir + "/";
        State.Ui = &Ui;
        State.Settings.RowHeight = {0, -1, -1, 420, -1};
        for (int i : {1, 2})
            View.Listen(State, i);
    }
    ~ScriptedAppState()
    {
        for (int i : {1, 2}) {
            QObject::disconnect(&SlotOfGrid(State, i), nullptr, nullptr, nullptr);
            QObject::disconnect(&SlotOfGrid(State, i).Records(), nullptr, nullptr, nullptr);
        }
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
