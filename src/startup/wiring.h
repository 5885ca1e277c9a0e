#pragma once

#include <functional>
#include <memory>

struct AppState;
class Main;
class SingleInstance;

// The program's composition: every subsystem's wiring function, called once
// on the new main window (each enables and connects its own menu items; a
// subsystem left out keeps its commands disabled).
void ConnectSubsystems(Main& main);

// The settings as the program reads them at start-up: the settings file
// (LoadINIFile), then the rules that bring values stored by earlier versions
// into today's form (the stored filters), and the end of an import of card
// data (or its Undo or Redo) that a kill cut short between its files
// (FinishFileSwitch).
void LoadSettings(AppState& state);

// How StartProgram runs: main() takes the defaults; a test starting the
// real program may keep the shipped data out of its folder and watch the
// steps.
struct StartOptions {
    // Copy the shipped data into the application folder when it lacks them.
    bool CopyShippedData = true;
    // Called before each start-up step with its progress value.
    std::function<void(int value)> OnStep;
    // How long the start runs before the start-up window shows (0: from the
    // first step on); < 0: Loadfrm's own delay (Loadfrm::ShowAfterMs).
    int ShowStartWindowAfterMs = -1;
};

// The program's start as main() runs it: the start-up window's steps
// (Loadfrm::Form_Load) with the shipped data copied into the application
// folder when it lacks them. Returns the main window, shown; nothing when
// another instance holds the folder (see Loadfrm::Form_Load).
std::unique_ptr<Main> StartProgram(AppState& state, SingleInstance* guard = nullptr,
                                   const StartOptions& options = {});
