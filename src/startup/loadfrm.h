#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

struct AppState;
enum class ShippedPart;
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
// No step's failure stops the next one. The window itself, and the hourglass
// over it, show only when the start takes long enough to be waited for
// (ShowAfterMs): a start that is over sooner goes straight to the main
// window, without painting a window nobody would see.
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

    // Copies the shipped data into the application folder a part at a time:
    // the files the start reads right after the folder is known, the rest
    // once the main window shows its rows; unset: nothing.
    std::function<void(AppState&, ShippedPart)> FirstStart;

    // Called before each step's work with the progress value (tests).
    std::function<void(int value)> OnStep;

    // How long the start runs before the window shows (at the next step);
    // 0: from the first step on.
    int ShowAfterMs = 200;

protected:
    // The picture is drawn when the window first shows.
    void showEvent(QShowEvent* event) override;

private:
    template <typename F>
    void guarded(F&& f);
    void Step(int value, const char* label);
    // The steps of Form_Load, in order.
    bool ClaimInstance(SingleInstance* guard);
    void PrepareAppFolder();
    void ShowSplash();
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
    int64_t startedMs_ = 0;
    // The window state the start-up window had when it showed (0 normal,
    // 1 minimized, 2 maximized), for the main window.
    int startState_ = 0;
    // The hourglass is up (it comes with the start-up window).
    bool busyPointer_ = false;
    // The main window is shown: the start-up window no longer comes (it
    // would take the activation from the main window, and go at once).
    bool mainShown_ = false;
    QLabel* image_;
    QProgressBar* meter_;
    QLabel* action_;
};
