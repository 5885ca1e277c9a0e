#include "platform/ui/qt_ui_services.h"

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/scripted_progress_box.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

// Whether another process finds a lock of this one on the file: asked of the
// system by a child, since a process never sees its own locks as standing in
// its way.
bool LockedAgainstOthers(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t self = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDWR);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0;  // the whole file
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
// rebuilds that memory under the running one. A chooser showing the folder
// (here with every file listed, the shared-memory and log files among them)
// must not take the lock away: it opens none of the files it lists.
TEST(QtUiServices, ChooserListingTheFolderOfAnOpenDatabaseKeepsTheEnginesLock)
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
    ASSERT_TRUE(LockedAgainstOthers(shm));

    QtUiServices ui{std::make_unique<ScriptedProgressBox>()};
    bool listed = false;
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        // Until the chooser has told the type of every file of the folder.
        auto* files = chooser->findChild<QFileSystemModel*>();
        listed = files && QTest::qWaitFor([&] {
                     for (const QString& name : {QString("master.mdb"), QString("master.mdb-wal"), QString("master.mdb-shm")})
                         if (files->type(files->index(dir.file(name))).isEmpty())
                             return false;
                     return true;
                 }, 10000);
        chooser->reject();
    });
    FileDialogRequest r;
    r.Title = "Open Database";
    r.Filter = "All Files (*.*)|*.*";
    r.InitDir = dir.path();
    EXPECT_EQ(ui.ChooseOpenFile(r), QString());
    EXPECT_TRUE(listed);
    EXPECT_TRUE(LockedAgainstOthers(shm));
    rows->Close();
    db->Close();
}
