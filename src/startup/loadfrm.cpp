#include "startup/loadfrm.h"
#include "app/ui/window_role.h"

#include "app/ui/ui_command_questions.h"
#include "app/memory_policy.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/first_start.h"
#include "app/services.h"
#include "app/settings_file.h"
#include "app/single_instance.h"
#include "app/symbol_fonts.h"
#include "app/ui/about.h"
#include "app/ui/place_form.h"
#include "app/ui/window_metrics.h"
#include "app/version.h"
#include "db/grid_slot.h"
#include "db/master_list.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/record_selection.h"
#include "db/reference_databases.h"
#include "db/slot_database.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_control.h" // data_grid.h uses it inline
#include "platform/grid/data_grid.h"
#include "platform/text/caught.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "startup/wiring.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

// Runs one step; a failing step leaves the next ones to run, and is told
// with the messages the main window shows once it is up.
template <typename F>
void Loadfrm::guarded(F&& f)
{
    try {
        f();
    } catch (...) {
        state_.StartupMessages.append({QStringLiteral("Start-up Error\r") + CaughtText(), msgstyle::Critical});
    }
}

Loadfrm::Loadfrm(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), state_(state)
{
    setObjectName(QStringLiteral("Loadfrm"));
    ReadAsWindow(this);
    setWindowTitle(QStringLiteral(" "));
    // A splash without a frame: its design size is its client size.
    const int w = TwipsToPx(this, 5130);
    const int h = TwipsToPxY(this, 3360);
    setFixedSize(w, h);

    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image1"));
    image_->setGeometry(0, 0, w, h);

    auto* title = new QLabel(QString::fromLatin1(ProductTitle), this);
    title->setFont(WindowFont(QStringLiteral("Times New Roman"), 28, true));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, h / 4, w, h / 4);
    title->setAttribute(Qt::WA_TranslucentBackground);

    meter_ = new QProgressBar(this);
    meter_->setObjectName(QStringLiteral("NewMeter"));
    meter_->setRange(0, 100);
    meter_->setValue(0);
    meter_->setTextVisible(false);
    // The meter in the plain Windows look, solid chunks: the default look
    // paints it in gradient stripes, which Qt's raster engine spreads over a
    // pool of threads it starts for that (at every step of the start-up).
    if (QStyle* look = QStyleFactory::create(QStringLiteral("Windows"))) {
        look->setParent(meter_);  // goes with the meter, after it
        meter_->setStyle(look);
    }
    meter_->setGeometry(12, h - 44, w - 24, 14);

    action_ = new QLabel(this);
    action_->setObjectName(QStringLiteral("Action"));
    action_->setAttribute(Qt::WA_TranslucentBackground);
    action_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    action_->setFont(WindowFont(QStringLiteral("Arial"), 9));
    action_->setGeometry(12, h - 26, w - 24, 18);
}

Loadfrm::~Loadfrm() = default;

void Loadfrm::showEvent(QShowEvent* event)
{
    // Drawn at the window's fixed size, the picture covers it as it stands
    // (no scaled copy made at the first paint).
    if (image_->pixmap().isNull())
        image_->setPixmap(About::BackgroundPicture(image_->size()));
    QWidget::showEvent(event);
}

void Loadfrm::Step(int value, const char* label)
{
    if (!isVisible() && !mainShown_ && SteadyNowMs(state_) - startedMs_ >= ShowAfterMs)
        guarded([&] { ShowSplash(); });
    meter_->setValue(value);
    if (label)
        action_->setText(QString::fromLatin1(label));
    if (OnStep)
        OnStep(value);
    // The window shows the step at once (a paint, no other event runs).
    if (isVisible())
        repaint();
}

std::unique_ptr<Main> Loadfrm::Form_Load(SingleInstance* guard)
{
    startedMs_ = SteadyNowMs(state_);
    SetHeapPolicy();
    // 1. Centred on the screen.
    guarded([&] { CenterForm(this); });

    // 2. One instance per application folder: a later start brings the
    // running one to the front and ends here, having touched nothing.
    if (!ClaimInstance(guard))
        return nullptr;

    // 3. The hourglass while the start-up runs, and 7. the start-up window:
    // both come at the first step that finds the start running long (Step).
    // A quicker start shows no window to put the hourglass on, and the main
    // window it then shows is not made to load the system's busy pointer
    // only to drop it again.
    PrepareAppFolder();

    Step(5, "Loading Initialization Values");
    guarded([&] { LoadInitializationValues(); });

    Step(10, nullptr);
    std::unique_ptr<Main> main = BuildMainWindow(guard);

    Step(15, nullptr);
    guarded([&] { main->SetQueryMenu(); });
    LoadGrids(*main);

    Step(90, "Ending Initialization");
    state_.HelpFile = DataFilePath(state_.AppDir, QStringLiteral("help"));

    Step(95, nullptr);
    ShowMainWindow(*main, startState_);

    Step(100, nullptr);
    FinishStart(*main);
    return main;
}

bool Loadfrm::ClaimInstance(SingleInstance* guard)
{
    if (!guard || guard->Claim())
        return true;
    if (!guard->ReachedRunningInstance())
        // The start ends either way; the user is told why nothing appears.
        ShowMessage(state_,
                    QStringLiteral("Quorvane is already running from the folder ") + QDir::toNativeSeparators(guard->Folder())
                        + QStringLiteral(" (or is still starting there), and it could not be asked to come to the front.")
                        + CR + QStringLiteral("Switch to it, or end it before you start Quorvane again."),
                    msgstyle::Exclamation);
    const QString title = QString::fromLatin1(ProductTitle) + QStringLiteral("... duplicate instance.");
    QApplication::setApplicationName(title);
    setWindowTitle(title);
    return false;
}

void Loadfrm::PrepareAppFolder()
{
    // 4. The application folder, with the shipped data copied in.
    AppState& st = state_;
    if (st.AppDir.isEmpty())
        st.AppDir = ResolveAppDir();
    else
        st.AppDir = AppPathWithSlash(st.AppDir);
    QDir().mkpath(st.AppDir);
    if (FirstStart)
        guarded([&] { FirstStart(st, ShippedPart::ForStart); });

    // 5. The two symbol fonts.
    guarded([&] { RegisterSymbolFonts(st); });
}

void Loadfrm::ShowSplash()
{
    // The start-up window, with the hourglass over it; the state it was
    // started in goes to the main window.
    if (!busyPointer_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busyPointer_ = true;
    }
    show();
    if (windowState() & Qt::WindowMinimized)
        startState_ = 1;
    else if (windowState() & Qt::WindowMaximized)
        startState_ = 2;
    setWindowState(Qt::WindowNoState);
}

void Loadfrm::LoadInitializationValues()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        state_.Screen.Width = int32_t(vb::PixelsToTwips(g.width(), screen->logicalDotsPerInchX()));
        state_.Screen.Height = int32_t(vb::PixelsToTwips(g.height(), screen->logicalDotsPerInchY()));
    }
    LoadSettings(state_);
}

std::unique_ptr<Main> Loadfrm::BuildMainWindow(SingleInstance* guard)
{
    auto main = std::make_unique<Main>(state_);
    ConnectSubsystems(*main);
    guarded([&] {
        main->ApplyPlacement();
        main->Form_Load();
        main->SetLowerPaneHeight(state_.Settings.BottomGridHeight);
        main->UpdateRecentMenu();
    });
    if (guard)
        connect(guard, &SingleInstance::RaiseRequested, main.get(), &Main::RestoreAndRaise);
    return main;
}

void Loadfrm::tellStep(const Outcome& end, const QString& path)
{
    // A shipped file the first start could not copy is missing as its
    // message told: the step that misses it says nothing more.
    if (!end.Done() && ShippedFileNotCopied(state_, path))
        return;
    TellOutcome(state_, end);
}

void Loadfrm::openStartFile(GridSlot& slot, const QString& path)
{
    UiCommandQuestions questions(state_);
    tellStep(slot.Open(state_, path, questions), path);
}

void Loadfrm::openStartFile(MasterList& master, const QString& path)
{
    UiCommandQuestions questions(state_);
    tellStep(master.Open(state_, path, questions), path);
}

void Loadfrm::LoadGrids(Main& main)
{
    AppState& st = state_;
    UiCommandQuestions questions(st);
    Step(20, "Loading Master Database");
    SlotState& held = st.Slots;
    guarded([&] { openStartFile(held.Master(), held.StartPaths.Master); });
    guarded([&] { main.ApplyGridAppearance(); });

    Step(30, "Loading Top Grid");
    guarded([&] { openStartFile(held.Top(), held.StartPaths.Top); });
    Step(40, nullptr);
    guarded([&] { SelectGridRecords(st, held.Top(), questions); });

    Step(50, "Loading Bottom Grid");
    guarded([&] { openStartFile(held.Bottom(), held.StartPaths.Bottom); });
    Step(60, nullptr);
    guarded([&] { SelectGridRecords(st, held.Bottom(), questions); });
    for (GridPane* pane : main.Panes())
        guarded([&] {
            if (!pane->Slot().Path().isEmpty())
                pane->Rebind();
        });

    Step(70, "Counting cards");
    guarded([&] { CountOpenedCards(st, held.Top(), questions); });
    Step(80, nullptr);
    guarded([&] { CountOpenedCards(st, held.Bottom(), questions); });
}

void Loadfrm::ShowMainWindow(Main& main, int startState)
{
    AppState& st = state_;
    mainShown_ = true;
    guarded([&] {
        if (startState == 1)
            main.showMinimized();
        else if (startState == 2 || st.MainPlacement.WindowState == 2)
            main.showMaximized();
        else
            main.show();
    });
    if (busyPointer_) {
        QApplication::restoreOverrideCursor();
        busyPointer_ = false;
    }
    // The focus in the top grid, or in the bottom one where only that holds
    // a file (the first start's master list): on rows a screen reader can read.
    guarded([&] {
        const bool bottomOnly = main.Top().Slot().Path().isEmpty() && !main.Bottom().Slot().Path().isEmpty();
        (bottomOnly ? main.Bottom() : main.Top()).Grid()->SetGridFocus();
    });
    guarded([&] { main.UpdateTradeListItem(); });
    st.FindState.FieldChecks = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    st.FindState.AndOr = QStringLiteral("AND");
}

void Loadfrm::FinishStart(Main& main)
{
    AppState& st = state_;
    // The rest of the shipped data, and the rulings and language files, serve
    // commands only: they are copied and opened once the main window's rows
    // are on the screen, before the program takes its first command.
    if (FirstStart)
        guarded([&] { FirstStart(st, ShippedPart::Rest); });
    guarded([&] { tellStep(OpenRulingsDB(st), DataFilePath(st.AppDir, QStringLiteral("Rulings.Dat"))); });
    guarded([&] { tellStep(OpenLanguageDB(st), DataFilePath(st.AppDir, QStringLiteral("Language.mdb"))); });
    for (GridPane* pane : main.Panes())
        guarded([&] {
            const GridSlot& slot = pane->Slot();
            if (!slot.Path().isEmpty() && slot.Kind() == DatabaseKind::Master && !IsOn(st.Settings.AllowEdits))
                pane->SetPermissions(false, false);
        });
    guarded([&] { st.Trace.Start(st.AppDir, IsOn(st.Settings.DebugLog)); });
    hide();
    // The hourglass that commands show is loaded now, the window shown, and
    // not by the first command (the window system keeps it once loaded).
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    // The window system is given the time to put the main window's first
    // picture on the screen before the program takes its first command,
    // whose own picture would otherwise wait for it: a round trip to it,
    // the pointer's position being the question every one of them answers
    // at once (the start-up window's hiding asked it when it had shown).
    QCursor::pos();

    // Messages raised before any window could show them.
    guarded([&] { main.ShowStartupMessages(); });
}
