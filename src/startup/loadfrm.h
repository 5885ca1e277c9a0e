#pragma once

#include <QWidget>
#include <functional>
#include <memory>

struct AppState;
class GridSlot;
class Main;
class MasterList;
struct Outcome;
class QLabel;
class QProgressBar;
class SingleInstance;

// The start-up window: a picture, the progress bar NewMeter and the step label
// Action. Form_Load runs the whole start-up: the single-instance check, the
// application folder, the symbol fonts, the settings, the main window, the
// master list and both grids with their selections and counts, the rulings and
// language databases, then shows the main window and opens the trace file.
// No step's failure stops the next one.
class Loadfrm : public QWidget {
    Q_OBJECT
public:
    explicit Loadfrm(AppState& state, QWidget* parent = nullptr);
    ~Loadfrm() override;

    // Runs the start-up. With a guard, another running instance is asked to
    // come to the front and nothing is returned: this start then ends without
    // touching the settings, the trace file or any database. Otherwise returns
    // the main window, shown.
    std::unique_ptr<Main> Form_Load(SingleInstance* guard = nullptr);

    QProgressBar* NewMeter() const { return meter_; }
    QLabel* Action() const { return action_; }

    // Runs right after the application folder is known (copies the shipped
    // data into it); unset: nothing.
    std::function<void(AppState&)> FirstStart;

    // Called before each step's work with the progress value (tests).
    std::function<void(int value)> OnStep;

private:
    template <typename F>
    void guarded(F&& f);
    void Step(int value, const char* label);
    // The steps of Form_Load, in order.
    bool ClaimInstance(SingleInstance* guard);
    void PrepareAppFolder();
    int ShowSplash();
    void LoadInitializationValues();
    std::unique_ptr<Main> BuildMainWindow(SingleInstance* guard);
    void LoadGrids(Main& main);
    void ShowMainWindow(Main& main, int startState);
    void FinishStart(Main& main);
    // Tells how a step that reads the file at `path` ended (nothing of a
    // shipped file the first start could not copy: its message told it).
    void tellStep(const Outcome& end, const QString& path);
    // Opens the file the settings name for a grid or the master list and
    // tells how it ended.
    void openStartFile(GridSlot& slot, const QString& path);
    void openStartFile(MasterList& master, const QString& path);

    AppState& state_;
    QLabel* image_;
    QProgressBar* meter_;
    QLabel* action_;
};
