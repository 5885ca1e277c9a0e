#include "maintenance/ui/print_html.h"
#include "history/change_history.h"

#include "db/master_list.h"
#include "app/ui/field_label.h"
#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/services.h"
#include "app/ui/button_box.h"
#include "app/ui/place_form.h"
#include "app/ui/ui_command_questions.h"
#include "app/version.h"
#include "db/busy_cursor.h"
#include "db/db_paths.h"
#include "db/grid_slot.h"
#include "mainwin/ui/grid_pane.h"
#include "maintenance/maintenance_common.h"
#include "maintenance/save_as.h"
#include "platform/dao/recordset.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_export.h"
#include "platform/text/caught.h"
#include "platform/text/line_ends.h"
#include "platform/text/text_file_writer.h"
#include "platform/text/vb_error.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// The error an object without the asked member raises; here: the file is held.
constexpr int FileStillOpen = 438;

QToolButton* browseButton(QWidget* parent, const QString& name, const QString& forWhat)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Browse"));
    b->setAccessibleName(QStringLiteral("Browse for ") + forWhat);
    return b;
}

} // namespace

PrintHTML::PrintHTML(AppState& state, GridPane& pane, QWidget* owner)
    : QDialog(owner), state_(state), slot_(pane.Slot()), grid_(pane.Grid())
{
    setObjectName(QStringLiteral("PrintHTML"));
    setWindowTitle(QStringLiteral("Save As"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    label11_ = new QLabel(QStringLiteral("File Name:"), this);
    label11_->setObjectName(QStringLiteral("Label11"));
    toFile_ = new QLineEdit(this);
    toFile_->setObjectName(QStringLiteral("ToFile"));
    TieLabel(label11_, toFile_);
    pathBrowse_ = browseButton(this, QStringLiteral("Path_Browse"), QStringLiteral("the file"));

    auto* format = new QGroupBox(QStringLiteral("Format"), this);
    format->setObjectName(QStringLiteral("Frame1"));
    const char* typeCaptions[] = {"&HTML  -", "&Plain Text", "Access &Database"};
    for (int i = 0; i < 3; ++i) {
        printType_[i] = new QRadioButton(QString::fromLatin1(typeCaptions[i]), format);
        printType_[i]->setObjectName(QStringLiteral("PrintType%1").arg(i));
    }
    templatePath_ = new QLineEdit(format);
    templatePath_->setObjectName(QStringLiteral("TemplatePath"));
    templatePath_->setToolTip(QStringLiteral("The HTML template file."));
    templateBrowse_ = browseButton(format, QStringLiteral("Template_Browse"), QStringLiteral("the template"));
    auto* formatLayout = new QGridLayout(format);
    formatLayout->addWidget(printType_[0], 0, 0);
    formatLayout->addWidget(templatePath_, 0, 1);
    formatLayout->addWidget(templateBrowse_, 0, 2);
    formatLayout->addWidget(printType_[1], 1, 0);
    formatLayout->addWidget(printType_[2], 2, 0);

    auto* range = new QGroupBox(QStringLiteral("Range"), this);
    range->setObjectName(QStringLiteral("Frame2"));
    range_[0] = new QRadioButton(QStringLiteral("&All Rows"), range);
    range_[0]->setObjectName(QStringLiteral("Range0"));
    range_[1] = new QRadioButton(QStringLiteral("&Selected Rows"), range);
    range_[1]->setObjectName(QStringLiteral("Range1"));
    auto* rangeLayout = new QVBoxLayout(range);
    rangeLayout->addWidget(range_[0]);
    rangeLayout->addWidget(range_[1]);

    auto* buttons = new ButtonBox(this, Qt::Vertical);
    ok_ = buttons->add(QStringLiteral("OK_Button"), QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    cancel_ = buttons->add(QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(label11_);
    fileRow->addWidget(toFile_, 1);
    fileRow->addWidget(pathBrowse_);
    layout->addLayout(fileRow);
    layout->addWidget(format);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(range, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(480, sizeHint().height());
    setFixedSize(size());

    // Load.
    CenterForm(this);
    printType_[0]->setChecked(true);
    range_[grid_ && grid_->SelBookmarkCount() > 1 ? 1 : 0]->setChecked(true);
    const QString app = AppPathWithSlash(state_.AppDir);
    toFile_->setText(app + QStringLiteral("cardlist.htm"));
    templatePath_->setText(DataFilePath(state_.AppDir, QStringLiteral("quorvane.htm")));

    for (int i = 0; i < 3; ++i)
        connect(printType_[i], &QRadioButton::clicked, this, [this, i] { PrintType_Click(i); });
    connect(templateBrowse_, &QToolButton::clicked, this, &PrintHTML::Template_Browse_Click);
    connect(pathBrowse_, &QToolButton::clicked, this, &PrintHTML::Path_Browse_Click);
    // The rows are written under the progress box (a user query's Cancel).
    connect(ok_, &QPushButton::clicked, this, [this] { RunCommand(state_, [this] { OK_Button_Click(); }); });
    connect(cancel_, &QPushButton::clicked, this, &PrintHTML::Cancel_Button_Click);
}

void PrintHTML::ShowModal(AppState& state, GridPane& pane, QWidget* owner)
{
    PrintHTML form(state, pane, owner);
    form.exec();
}

int PrintHTML::type() const
{
    for (int i = 0; i < 3; ++i)
        if (printType_[i]->isChecked())
            return i;
    return SaveAsHtml;
}

bool PrintHTML::selectedRows() const { return range_[1]->isChecked(); }

int PrintHTML::message(const QString& prompt, int style)
{
    return state_.Ui ? state_.Ui->MessageBox(prompt, style, QString::fromLatin1(ProductTitle)) : msgresult::Ok;
}

void PrintHTML::PrintType_Click(int index) { toFile_->setText(SaveAsFileName(toFile_->text(), index)); }

void PrintHTML::Template_Browse_Click()
{
    if (!state_.Ui)
        return;
    FileDialogRequest request;
    request.Title = QStringLiteral("Choose Template file");
    request.Filter = QStringLiteral("HTML (*.htm)|*.htm|All Files (*.*)|*.*");
    request.DefaultExt = QStringLiteral("htm");
    request.Flags = fileflags::FileMustExist | fileflags::HideReadOnly;
    const QFileInfo current(templatePath_->text());
    request.FileName = current.fileName();
    request.InitDir = current.absolutePath();
    const QString chosen = state_.Ui->ChooseOpenFile(request);
    if (!chosen.isEmpty())
        templatePath_->setText(chosen);
}

void PrintHTML::Path_Browse_Click()
{
    if (!state_.Ui)
        return;
    const QString chosen = ChooseSaveFile(*state_.Ui, QStringLiteral("Choose file to print to"), QString(),
                                          toFile_->text(), slot_.Path(), state_.Slots.Master().Path(),
                                          AppFolderWithoutSlash(state_.AppDir)).PathOrThrow();
    if (!chosen.isEmpty())
        toFile_->setText(chosen);
}

void PrintHTML::Cancel_Button_Click() { reject(); }

bool PrintHTML::mayReplace(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return message(path + QStringLiteral(" already exists.") + CR + QStringLiteral("Do you want to replace it?"),
                   msgstyle::YesNo | msgstyle::Exclamation) == msgresult::Yes;
}

void PrintHTML::OK_Button_Click()
{
    const QString path = toFile_->text().trimmed();
    if (path.isEmpty()) {
        message(QStringLiteral("Please enter the name of the file to write."), msgstyle::Exclamation);
        return;
    }
    if (!mayReplace(path))
        return;
    try {
        BusyCursor busy;
        if (type() == SaveAsDatabase)
            exportDatabase(path);
        else
            exportRows(path);
    } catch (const VbError& e) {
        message(e.number() == FileStillOpen ? QStringLiteral("File still open.")
                                            : QStringLiteral("Error ") + CR + e.description(),
                msgstyle::Critical);
    } catch (const std::exception& e) {
        message(QStringLiteral("Error ") + CR + QString::fromLocal8Bit(e.what()), msgstyle::Critical);
    }
    accept();
}

void PrintHTML::exportRows(const QString& path)
{
    if (!grid_)
        throw VbError(vberr::ObjectNotSet, QStringLiteral("There is no grid to save."));
    const bool html = type() == SaveAsHtml;
    const int flags = GridExport::ColumnHeaders | GridExport::FromStore | GridExport::VisibleColumns |
                      GridExport::Overwrite | (selectedRows() ? 0 : GridExport::AllRows);
    // The rows go to a file of our own beside the target first; the target
    // is replaced only by the finished page.
    const QString temp = TemporaryBeside(path);
    struct RemoveTemp {
        QString Path;
        ~RemoveTemp() { QFile::remove(Path); }
    } cleanup{temp};
    // The date goes into the template before the rows do, so that no card
    // text is ever taken for the date's place.
    const QString templ = TemporaryBeside(path, QStringLiteral(".template.tmp"));
    RemoveTemp templateCleanup{templ};
    if (html) {
        const QString templatePath = templatePath_->text();
        QFile in(templatePath);
        if (templatePath.isEmpty() || !in.open(QIODevice::ReadOnly))
            throw VbError(vberr::FileNotFoundRuntime, QStringLiteral("File not found: ") + templatePath);
        QSaveFile dated(templ);
        if (!dated.open(QIODevice::WriteOnly))
            throw VbError(vberr::PathAccess, QStringLiteral("Path/File access error: ") + templ);
        dated.write(TemplateWithDate(TemplateText(in.readAll()), QDate::currentDate()).toUtf8());
        if (QString why; !dated.flush() || !SyncToDisk(dated, templ, &why)) {
            dated.cancelWriting();
            throw VbError(vberr::DiskFull, why.isEmpty() ? QStringLiteral("Disk full or file not written: ") + templ : why);
        }
        if (!dated.commit())
            throw VbError(vberr::DiskFull, QStringLiteral("Disk full or file not written: ") + templ);
    }
    grid_->ExportRows(html ? GridExport::TypeHtml : GridExport::TypeText, flags, temp, html ? templ : QString());
    if (!html) {
        QString why;
        if (!ReplaceFileWith(temp, path, &why))
            throw VbError(vberr::PathAccess, why);
        return;
    }
    QFile in(temp);
    if (!in.open(QIODevice::ReadOnly))
        throw VbError(vberr::PathAccess, QStringLiteral("Path/File access error: ") + temp);
    const QString page = ApplyTemplateMarkup(TemplateText(in.readAll())) + QStringLiteral("\r\n");
    in.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw VbError(vberr::PathAccess, QStringLiteral("Path/File access error: ") + path);
    out.write(page.toUtf8());
    if (QString why; !out.flush() || !SyncToDisk(out, path, &why)) {
        out.cancelWriting();
        throw VbError(vberr::DiskFull, why.isEmpty() ? QStringLiteral("Disk full or file not written: ") + path : why);
    }
    if (!out.commit())
        throw VbError(vberr::DiskFull, QStringLiteral("Disk full or file not written: ") + path);
}

void PrintHTML::exportDatabase(const QString& path)
{
    if (slot_.Path().isEmpty() || !grid_) {
        ShowMessage(state_, QStringLiteral("There is no database defined"), msgstyle::Exclamation);
        return;
    }
    const bool selected = selectedRows();
    DataGrid* grid = grid_;
    UiCommandQuestions questions(state_);
    Bookmark last = NoBookmark;
    // The names of the fields of the grid's rows, which go by name.
    QStringList fields;
    if (const DataControl* control = grid->DataSource())
        if (const RecordsetPtr rs = control->Recordset())
            for (int i = 0; i < rs->FieldCount(); ++i)
                fields << rs->FieldName(i);
    const RowsOutcome exported =
    ExportToAccessDatabase(questions, slot_.Kind(), path, fields, [grid, selected, &last](const auto& store) {
        grid->ForEachRecord(selected, [&](Bookmark b, const QVariantList& values) {
            last = b;
            return store(values);
        });
    });
    // A file the export wrote over was made anew: its history ends.
    Outcome told = exported.End;
    if (ChangeHistory* h = HistoryIfAny(state_); h && exported.End.Done())
        if (const QString ended = h->End(path, QStringLiteral("Save As")); !ended.isEmpty())
            told = Outcome::FinishedWith(ended, msgstyle::Information);
    TellOutcome(state_, told);
    // The grid shows the last row copied.
    if (last != NoBookmark)
        grid->SetCurrentBookmark(last);
}
