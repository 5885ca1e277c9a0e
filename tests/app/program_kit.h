#pragma once

#include "app/app_state.h"
#include "mainwin/ui/main_window.h"
#include "platform/ui/scripted_ui_services.h"
#include "support/test_support.h"

#include <memory>
#include <vector>

class SingleInstance;

namespace qvtest {

// One start of the real program.
struct ProgramRun {
    // The progress value of each start-up step, in order.
    std::vector<int> steps;
    // The main window, shown (offscreen); null when another instance holds the folder.
    std::unique_ptr<Main> main;
};

// What the program folder holds before the start.
enum class Seed {
    Nothing,     // only what the test put there
    ShippedData, // the shipped data copied in, as a first start copies it
};

// Starts the program on `state` as main() does (StartProgram: the settings,
// every subsystem wired into the main window, the grids and their counts,
// the main window shown), with the messages of state.Ui (a test's scripted
// one), and lets the shown window settle.
ProgramRun StartTestProgram(AppState& state, Seed seed, SingleInstance* guard = nullptr);

// The program in test mode, whole: a temporary program folder seeded from
// the shipped data (data/ and the databases built from it: master.mdb,
// Language.mdb, Rulings.Dat), scripted messages, and the program started on
// it. The main window is closed (and the settings written) when it goes.
class TestProgram {
public:
    TestProgram();
    ~TestProgram();
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    AppState& state() { return st_; }
    ScriptedUiServices& ui() { return ui_; }
    // The started main window (the start must have succeeded).
    Main& window() { return *run_.main; }
    const ProgramRun& run() const { return run_; }
    QString file(const QString& name) const { return dir_.file(name); }

private:
    TempDir dir_;
    ScriptedUiServices ui_;
    AppState st_;
    ProgramRun run_;
};

} // namespace qvtest
