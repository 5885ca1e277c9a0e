#include "platform/ui/qt_ui_services.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
std::vector<int> answersOf(const QMessageBox& box)
{
    std::vector<int> out;
    for (QAbstractButton* b : box.buttons())
        out.push_back(b->property("answer").toInt());
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(QtUiServices, MessageBoxHasTheStylesButtonsAndIcon)
{
    using namespace msgresult;
    // answers in ascending order
    struct Case { int style; std::vector<int> answers; QMessageBox::Icon icon; int def; };
    const Case cases[] = {
        {0, {Ok}, QMessageBox::NoIcon, Ok},
        {16, {Ok}, QMessageBox::Critical, Ok},
        {48, {Ok}, QMessageBox::Warning, Ok},
        {64, {Ok}, QMessageBox::Information, Ok},
        {36, {Yes, No}, QMessageBox::Question, Yes},
        {68, {Yes, No}, QMessageBox::Information, Yes},
        {4 + 256, {Yes, No}, QMessageBox::NoIcon, No},
        {5 + 48, {Cancel, Retry}, QMessageBox::Warning, Retry},
    };
    for (const auto& c : cases) {
        auto box = QtUiServices::BuildMessageBox("Line one\rLine two", c.style, "Quorvane", nullptr);
        EXPECT_EQ(box->windowTitle(), "Quorvane");
        EXPECT_EQ(box->text(), "Line one\nLine two");
        EXPECT_EQ(box->icon(), c.icon) << c.style;
        EXPECT_EQ(answersOf(*box), c.answers) << c.style;
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->property("answer").toInt(), c.def) << c.style;
    }
}

TEST(QtUiServices, PressingAButtonGivesItsAnswer)
{
    auto box = QtUiServices::BuildMessageBox("Delete?", 36, "Quorvane", nullptr);
    for (QAbstractButton* b : box->buttons())
        if (b->property("answer").toInt() == msgresult::No)
            b->click();
    EXPECT_EQ(QtUiServices::AnswerOf(*box), msgresult::No);
}

TEST(QtUiServices, NameFiltersFromPairs)
{
    struct Case { const char* filter; QStringList want; };
    const Case cases[] = {
        {"All Files (*.*)|*.*", {"All Files (*)"}},
        {"Microsoft Access (*.mdb)|*.mdb|All Files (*.*)|*.*", {"Microsoft Access (*.mdb *.MDB)", "All Files (*)"}},
        {"Pictures|*.bmp;*.jpg", {"Pictures (*.bmp *.BMP *.jpg *.JPG)"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtUiServices::NameFilters(c.filter), c.want) << c.filter;
}

TEST(QtUiServices, FileDialogStartsAsAsked)
{
    FileDialogRequest r;
    r.Title = "Save Deck";
    r.Flags = fileflags::NoReadOnlyReturn | fileflags::HideReadOnly;
    r.Filter = "Microsoft Access (*.mdb)|*.mdb|All Files (*.*)|*.*";
    r.DefaultExt = "mdb";
    r.FileName = "sealed.mdb";
    r.InitDir = QDir::tempPath();

    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog);
    QtUiServices::SetUpFileDialog(save, r, true);
    EXPECT_EQ(save.windowTitle(), "Save Deck");
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(save.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(save.defaultSuffix(), "mdb");
    EXPECT_EQ(QDir(save.directory()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    EXPECT_EQ(save.nameFilters().size(), 2);

    r.Flags = fileflags::FileMustExist | fileflags::HideReadOnly;
    QFileDialog open;
    open.setOption(QFileDialog::DontUseNativeDialog);
    QtUiServices::SetUpFileDialog(open, r, false);
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
}
