#include "app/app_state.h"
#include "app/services.h"
#include "platform/ui/scripted_ui_services.h"

#include <gtest/gtest.h>

namespace {
struct Fixture {
    ScriptedUiServices ui;
    AppState state;
    Fixture(int sound = 0)
    {
        state.Ui = &ui;
        state.Settings.Sound = static_cast<int16_t>(sound);
    }
};
} // namespace

TEST(ShowMessage, ReturnsTheButtonPressed)
{
    // A run of messages, each with the user's answer and the button returned.
    struct Step { int style; int answer; int result; };
    struct Case { const char* name; std::vector<Step> steps; };
    const Case cases[] = {
        {"yes", {{36, 6, 6}}},
        {"no", {{4, 7, 7}}},
        {"information icon question", {{68, 7, 7}}},
        {"exclamation after a question is its own OK", {{36, 7, 7}, {48, 1, 1}}},
        {"ok boxes of every icon answer OK", {{4, 6, 6}, {0, 1, 1}, {16, 1, 1}, {64, 1, 1}}},
        {"retry", {{5, 4, 4}}},
        {"cancel of retry/cancel", {{5 + 48, 2, 2}}},
        {"plain message", {{0, 1, 1}}},
    };
    for (const auto& c : cases) {
        Fixture f;
        for (const auto& s : c.steps) {
            if (ButtonsOfStyle(s.style).Count > 1) {
                f.ui.MessageAnswers.push_back(s.answer);
                EXPECT_EQ(AskMessage(f.state, "Question?", s.style), s.result) << c.name << " style " << s.style;
            } else {
                EXPECT_EQ(ShowMessage(f.state, "Question?", s.style), s.result) << c.name << " style " << s.style;
            }
        }
        ASSERT_EQ(f.ui.Messages.size(), c.steps.size()) << c.name;
        for (const auto& m : f.ui.Messages)
            EXPECT_EQ(m.Title, "Quorvane") << c.name;
    }
}

TEST(ShowMessage, WithoutAWindowSystemNoButtonIsPressed)
{
    // An earlier answer is never handed out again for a question nobody saw.
    Fixture f;
    f.ui.MessageAnswers.push_back(msgresult::Yes);
    EXPECT_EQ(AskMessage(f.state, "Replace?", msgstyle::YesNo), msgresult::Yes);
    f.state.Ui = nullptr;
    EXPECT_EQ(AskMessage(f.state, "Replace?", msgstyle::YesNo), 0);
    EXPECT_FALSE(DialogBoxCancelled(f.state));
}

TEST(ShowMessage, BeepsBeforeEveryMessageOnlyWhenSoundIsOn)
{
    for (int sound : {0, -1, 1}) {
        Fixture f(sound);
        for (int style : {0, 16, 32, 48, 64, 4, 36, 68})
            ShowMessage(f.state, "x", style);
        EXPECT_EQ(f.ui.BeepCount, sound == 0 ? 0 : 8) << sound;
        SoundBeep(f.state, 16);
        EXPECT_EQ(f.ui.BeepCount, sound == 0 ? 0 : 9) << sound;
    }
}

TEST(ShowDialogBox, ClearsTheFlagAndShowsTheBox)
{
    Fixture f;
    ShowDialogBox(f.state, "Earlier", -1, 0);
    f.ui.Box.EscPressed(); // a Cancel left from an earlier box
    ASSERT_TRUE(DialogBoxCancelled(f.state));
    f.ui.Box.StepCount = 0;
    ShowDialogBox(f.state, "Copying cards...", 0, -1);
    EXPECT_FALSE(DialogBoxCancelled(f.state));
    const ProgressBox& box = f.ui.Box;
    EXPECT_TRUE(box.IsLoaded());
    EXPECT_EQ(box.Text(), "Copying cards...");
    EXPECT_EQ(box.ButtonCaption(), "Cancel");
    EXPECT_FALSE(box.ButtonVisible());
    EXPECT_TRUE(box.OnTop());
    EXPECT_EQ(f.ui.Box.StepCount, 1) << "lets the box paint before the work starts";
}

TEST(ShowDialogBox, ALoopStopsAtItsNextTestAfterCancelOrEsc)
{
    // A record loop as the tools write it, cancelled by the user during the
    // third pass; Cancel leaves the box until the loop unloads it, Esc closes it.
    for (bool esc : {false, true}) {
        Fixture f;
        bool loadedWhenSeen = false;
        f.ui.Box.OnStep = [&](int n) {
            if (n == 4) { // the first step is ShowDialogBox's own
                if (esc)
                    f.ui.Box.EscPressed();
                else
                    f.ui.Box.ButtonClicked();
            }
        };
        ShowDialogBox(f.state, "Working", -1, 0);
        int done = 0;
        for (int record = 1; record <= 10; ++record) {
            SetDialogBoxText(f.state, QStringLiteral("Record %1").arg(record));
            ProgressStep(f.state);
            if (DialogBoxCancelled(f.state)) {
                loadedWhenSeen = f.ui.Box.IsLoaded();
                break;
            }
            ++done;
        }
        UnloadDialogBox(f.state);
        EXPECT_EQ(done, 2) << esc;
        EXPECT_EQ(loadedWhenSeen, !esc);
        EXPECT_FALSE(f.ui.Box.IsLoaded());
        EXPECT_TRUE(DialogBoxCancelled(f.state)) << "the box keeps the outcome until it is shown again";
        ShowDialogBox(f.state, "Next", -1, 0);
        EXPECT_FALSE(DialogBoxCancelled(f.state));
    }
}

TEST(ShowNotice, OkLeavesCancelSet)
{
    Fixture f;
    f.ui.Box.NoticeActions.push_back(ScriptedProgressBox::Action::Button);
    ShowNotice(f.state, "Mulligan!");
    EXPECT_TRUE(DialogBoxCancelled(f.state));
    EXPECT_FALSE(f.ui.Box.IsLoaded());
    EXPECT_EQ(f.ui.Box.Texts.last(), "Mulligan!");
}
