/*
 * Checks which buttons a message style gives, and how a progress box and scripted dialogs respond.
 * The progress box keeps two separate states, whether it is loaded and whether Cancel was pressed:
 * a press sets the flag, unloading leaves it alone, and a new Show clears it. The scripted dialogs
 * take their answers from queues filled beforehand, fall back to a default or a cancel when a
 * queue is empty, and record what they were asked.
 */
#include "platform/ui/scripted_progress_box.h"
#include "platform/ui/scripted_ui_services.h"
#include "platform/ui/ui_services.h"

#include <gtest/gtest.h>

TEST(MessageButtons, EachStyleShowsItsButtons)
{
    using namespace msgresult;
    // The style is a sum: 36 is 4 for Yes and No plus 32 for an icon, and 256 or 512 moves the
    // default to the second or third button. An esc of 0 means that no button belongs to Esc, as a
    // Yes and No box has no Cancel.
    struct Case { int style; std::vector<int> buttons; int def; int esc; };
    const Case cases[] = {
        {0, {Ok}, Ok, Ok},
        {16, {Ok}, Ok, Ok},
        {48, {Ok}, Ok, Ok},
        {64, {Ok}, Ok, Ok},
        {1, {Ok, Cancel}, Ok, Cancel},
        {4, {Yes, No}, Yes, 0},
        {36, {Yes, No}, Yes, 0},
        {68, {Yes, No}, Yes, 0},
        {4 + 256, {Yes, No}, No, 0},
        {5, {Retry, Cancel}, Retry, Cancel},
        {3 + 512, {Yes, No, Cancel}, Cancel, Cancel},
        {0 + 256, {Ok}, Ok, Ok}, // no second button: the first stays default
    };
    for (const auto& c : cases) {
        const MessageButtons b = ButtonsOfStyle(c.style);
        EXPECT_EQ(std::vector<int>(b.Buttons, b.Buttons + b.Count), c.buttons) << c.style;
        EXPECT_EQ(b.Default, c.def) << c.style;
        EXPECT_EQ(b.Escape, c.esc) << c.style;
    }
}

TEST(ProgressBox, ButtonAndEscFollowTheirRules)
{
    // What each user action does to the flag and the box, by use of the box.
    enum class Use { Progress, ProgressNoText, ProgressHiddenButton };
    enum class Press { Button, Esc };
    struct Case { Use use; Press press; bool staysLoaded; };
    const Case cases[] = {
        {Use::Progress, Press::Button, true},   // stays until the operation unloads it
        {Use::Progress, Press::Esc, false},     // closes at once
        {Use::ProgressNoText, Press::Button, false},
        {Use::ProgressHiddenButton, Press::Esc, false},
    };
    for (const auto& c : cases) {
        ScriptedProgressBox box;
        // A null text gives a box with no message; there the button closes the box at once, as Esc
        // does.
        const QString text = c.use == Use::ProgressNoText ? QString() : QStringLiteral("Copying cards...");
        box.Show(text, "Cancel", c.use != Use::ProgressHiddenButton, false);
        EXPECT_FALSE(box.CancelPressed());
        EXPECT_TRUE(box.IsLoaded());
        EXPECT_EQ(box.ButtonVisible(), c.use != Use::ProgressHiddenButton);
        if (c.press == Press::Button)
            box.ButtonClicked();
        else
            box.EscPressed();
        // Either press sets the flag; what differs is whether the box goes. A box left loaded lets
        // the running operation see the flag and unload it in its own time.
        EXPECT_TRUE(box.CancelPressed());
        EXPECT_EQ(box.IsLoaded(), c.staysLoaded);
        // The operation's own unload and text updates do no harm afterwards.
        box.SetText("Card 2");
        box.Unload();
        EXPECT_FALSE(box.IsLoaded());
        EXPECT_TRUE(box.CancelPressed());
        // Showing the box again starts with no Cancel.
        box.Show("Next", "Cancel", true, false);
        EXPECT_FALSE(box.CancelPressed());
    }
}

TEST(ProgressBox, NoticeClosesWithOkOrEscAndLeavesTheFlagSet)
{
    for (auto action : {ScriptedProgressBox::Action::Button, ScriptedProgressBox::Action::Esc}) {
        ScriptedProgressBox box;
        // The action has to be queued before ShowModal, which takes it as the user's press.
        box.NoticeActions.push_back(action);
        box.ShowModal("You drew a card.", "&OK");
        EXPECT_FALSE(box.IsLoaded());
        EXPECT_TRUE(box.CancelPressed());
        EXPECT_EQ(box.NoticeCount, 1);
        EXPECT_EQ(box.Texts, QStringList{"You drew a card."});
    }
}

TEST(ScriptedUiServices, AnswersFromQueuesAndRecords)
{
    ScriptedUiServices ui;
    ui.MessageAnswers = {msgresult::No};
    EXPECT_EQ(ui.MessageBox("Saved.", 64, "T"), msgresult::Ok); // OK boxes take no queued answer
    EXPECT_EQ(ui.MessageBox("Replace?", 36, "T"), msgresult::No);
    EXPECT_EQ(ui.MessageBox("Again?", 4 + 256, "T"), msgresult::No); // empty queue: the default button
    // The OK box is recorded as well, hence three.
    ASSERT_EQ(ui.Messages.size(), 3u);
    EXPECT_EQ(ui.Messages[1].Prompt, "Replace?");
    EXPECT_EQ(ui.Messages[1].Style, 36);

    ui.OpenFileAnswers = {"/tmp/a.mdb"};
    FileDialogRequest r;
    r.Title = "Open";
    EXPECT_EQ(ui.ChooseOpenFile(r), "/tmp/a.mdb");
    EXPECT_EQ(ui.ChooseOpenFile(r), ""); // nothing queued: cancel
    EXPECT_EQ(ui.LastOpenRequest, r);
    EXPECT_EQ(ui.OpenFileCount, 2);
    // The initial colour is recorded even though no choice comes back.
    EXPECT_FALSE(ui.ChooseColor(0xFF).has_value());
    EXPECT_EQ(ui.LastColorInitial, 0xFF);
}
