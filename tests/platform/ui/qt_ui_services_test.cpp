/*
 * Checks the Qt side of message boxes and file dialogs, first as objects built but not shown, then
 * as live modal choosers. The small tests read back button answers, icons, filters and dialog
 * options. The last test opens each chooser on the folder of an open database and asks, through a
 * forked child, whether this process still holds its lock. Since a modal call blocks, the steps a
 * user would take are queued as timers beforehand and run inside the dialog's event loop.
 */
#include "platform/ui/qt_ui_services.h"

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/scripted_progress_box.h"
#include "support/event_wait.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Each button carries its answer in a dynamic property. Sorting makes the comparison independent
// of the order in which Qt hands out the buttons.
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
    // The box is never run: a click alone has to be enough for AnswerOf to find the answer.
    auto box = QtUiServices::BuildMessageBox("Delete?", 36, "Quorvane", nullptr);
    for (QAbstractButton* b : box->buttons())
        if (b->property("answer").toInt() == msgresult::No)
            b->click();
    EXPECT_EQ(QtUiServices::AnswerOf(*box), msgresult::No);
}

TEST(QtUiServices, NameFiltersFromPairs)
{
    // Texts and patterns alternate between the bars. A pattern already in the text gives way to
    // the one built here, which lists each extension in small and capital letters; *.* becomes *,
    // which also covers names with no dot.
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
    // Qt asks before overwriting unless DontConfirmOverwrite is set, so with these flags the
    // dialog must add no question of its own.
    r.Flags = fileflags::NoReadOnlyReturn | fileflags::HideReadOnly;
    r.Filter = "Microsoft Access (*.mdb)|*.mdb|All Files (*.*)|*.*";
    r.DefaultExt = "mdb";
    r.FileName = "sealed.mdb";
    r.InitDir = QDir::tempPath();

    const auto chooser = QtUiServices::FileChooser(QtUiServices::Chooser::SaveFile, nullptr);
    QFileDialog& save = *chooser;
    QtUiServices::SetUpFileDialog(save, r, true);
    EXPECT_EQ(save.windowTitle(), "Save Deck");
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(save.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(save.defaultSuffix(), "mdb");
    // Canonical paths are compared because the temporary folder may be reached through a link.
    EXPECT_EQ(QDir(save.directory()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    EXPECT_EQ(save.nameFilters().size(), 2);

    r.Flags = fileflags::FileMustExist | fileflags::HideReadOnly;
    const auto opener = QtUiServices::FileChooser(QtUiServices::Chooser::OpenFile, nullptr);
    QFileDialog& open = *opener;
    QtUiServices::SetUpFileDialog(open, r, false);
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
}

namespace {

// Whether another process finds a lock of this one on the file: asked of the
// system by a child, since a process never sees its own locks as standing in
// its way.
bool LockedAgainstOthers(const QString& path)
{
    // The name is encoded before the fork, since the child of a process with several threads
    // should keep to simple system calls and not allocate memory.
    const QByteArray name = QFile::encodeName(path);
    // Taken here because getpid in the child would give the child's number.
    const pid_t self = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // The child opens the file for a second reason: closing any descriptor of a file drops the
        // record locks its process holds on it, so a probe in this process could itself remove the
        // lock.
        const int fd = ::open(name.constData(), O_RDWR);
        struct flock probe {};
        // A write lock conflicts with shared and exclusive locks alike, so the probe finds either
        // kind.
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0;  // the whole file
        // F_GETLK overwrites the probe with a lock that stands in the way, or sets F_UNLCK when
        // there is none; the pid makes sure that the lock is ours. _exit ends the child without
        // running exit handlers copied from the parent.
        const bool locked = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid == self;
        ::_exit(locked ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// The engine holds a lock on the shared-memory file of an open database for
// as long as it has the file open; a second program that finds no lock there
// rebuilds that memory under the running one. No chooser the program opens,
// showing the folder (with every file listed, the shared-memory and log files
// among them), may take the lock away: each opens none of the files it lists.
TEST(QtUiServices, EveryChooserListingTheFolderOfAnOpenDatabaseKeepsTheEnginesLock)
{
    qvtest::TempDir dir;
    const QString path = dir.file("master.mdb");
    DatabasePtr db = CreateDatabase(path);
    TableDef cards("Cards");
    cards.Append(FieldDef::Text("Name", 40, true));
    db->AppendTableDef(cards);
    db->Execute("INSERT INTO Cards (Name) VALUES ('Forest')");
    RecordsetPtr rows = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Snapshot);
    ASSERT_EQ(rows->RecordCount(), 1);
    const QString shm = path + "-shm";
    ASSERT_TRUE(QFileInfo::exists(shm));
    // The lock must stand before a chooser opens, or the checks below would prove nothing.
    ASSERT_TRUE(LockedAgainstOthers(shm));

    QtUiServices ui{std::make_unique<ScriptedProgressBox>()};
    // The chooser open now: the user types the folder into its file box
    // (a folder chooser is shown it) and waits until every file of it is
    // listed with its type; the lock is looked at; then Esc.
    bool listed = false;
    bool kept = false;
    const auto lookInFolder = [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* files = chooser ? chooser->findChild<QFileSystemModel*>() : nullptr;
        if (!files)
            return;
        // Listening starts before the folder is set, so that its loaded signal is not missed.
        QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
        if (chooser->fileMode() == QFileDialog::Directory) {
            chooser->setDirectory(dir.path());
        } else if (auto* typed = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            typed->setText(dir.path());
            QTest::keyClick(typed, Qt::Key_Return);
        }
        // The signal tells that the folder is loaded; a type for the -shm file shows that its
        // details are in too, the stage at which a chooser might open a file. Folder choosers are
        // held to the signal only.
        listed = qvtest::waitUntil([&] {
            for (const QList<QVariant>& folder : loaded)
                if (QFileInfo(folder.value(0).toString()) == QFileInfo(dir.path()))
                    return chooser->fileMode() == QFileDialog::Directory
                           || !files->type(files->index(dir.file("master.mdb-shm"))).isEmpty();
            return false;
        });
        // Looked at while the chooser is still open; Esc then ends its event loop and lets the
        // blocked call return.
        kept = LockedAgainstOthers(shm);
        QTest::keyClick(chooser, Qt::Key_Escape);
    };
    for (QtUiServices::Chooser kind : QtUiServices::Choosers) {
        SCOPED_TRACE(int(kind));
        // Cleared so that a result from the chooser before cannot count for this one.
        listed = kept = false;
        FileDialogRequest r;
        r.Title = "Choose";
        r.Filter = "All Files (*.*)|*.*";
        switch (kind) {
        case QtUiServices::Chooser::OpenFile:
            // The timer is queued first because the next call blocks; it fires once the chooser's
            // event loop runs.
            QTimer::singleShot(0, lookInFolder);
            EXPECT_EQ(ui.ChooseOpenFile(r), QString());
            break;
        case QtUiServices::Chooser::SaveFile:
            QTimer::singleShot(0, lookInFolder);
            EXPECT_EQ(ui.ChooseSaveFile(r), QString());
            break;
        case QtUiServices::Chooser::Folder:
            QTimer::singleShot(0, lookInFolder);
            EXPECT_EQ(ui.BrowseForFolder("Choose"), QString());
            break;
        case QtUiServices::Chooser::PrintToFile:
            // The print dialog's "...", then Esc in the print dialog too.
            QTimer::singleShot(0, [&] {
                auto* print = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                auto* browse = print ? print->findChild<QAbstractButton*>(QStringLiteral("fileBrowser")) : nullptr;
                ASSERT_TRUE(browse && browse->isEnabled());
                // Two event loops are nested here: click does not return until the file chooser
                // closes, so the timer is set first and the print dialog is rejected afterwards.
                QTimer::singleShot(0, lookInFolder);
                browse->click();
                print->reject();
            });
            EXPECT_FALSE(ui.ChoosePrinter(PrinterDialogRequest{}).has_value());
            break;
        }
        EXPECT_TRUE(listed);
        EXPECT_TRUE(kept);
        // Asked again with the chooser gone, as the lock could also be lost when a chooser closes
        // a descriptor.
        EXPECT_TRUE(LockedAgainstOthers(shm));
    }
    rows->Close();
    db->Close();
}
