#include "platform/text/vb_color.h"
#include "platform/ui/qt_ui_services.h"

#include "platform/print/qt_printer.h"
#include "platform/text/vb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QFontDialog>
#include <QCheckBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QScrollBar>
#include <QHeaderView>
#include <QTreeView>

namespace {

// The icons and types of the files a chooser lists, told by their names
// alone. The system's look-up reads a file's first bytes where its name does
// not say its type (a database's "-shm" and "-wal" files), and closing that
// descriptor drops every lock this process holds on the file: the engine's
// lock on the shared-memory file of an open database among them, after which
// another program reading the file rebuilds that memory under the running one.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        const QMimeType mime = mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        if (!mime.isDefault())
            return mime.comment().isEmpty() ? mime.name() : mime.comment();
        return info.suffix().isEmpty() ? QStringLiteral("File") : info.suffix().toUpper() + QStringLiteral(" File");
    }

private:
    QMimeDatabase mimes_;
};

QAbstractFileIconProvider* nameOnlyIcons()
{
    static NameOnlyIconProvider provider;
    return &provider;
}

} // namespace

QtUiServices::QtUiServices(std::unique_ptr<ProgressBox> progress)
    : progress_(std::move(progress))
{
}

QtUiServices::~QtUiServices() = default;

QWidget* QtUiServices::owner() const
{
    // The window the user is working in asks: its box stays over it and
    // raises no other window. A box (or chooser) that follows another one at
    // once, in the same command, goes to the window the first one belonged
    // to, whatever window the window system has made active meanwhile (none,
    // or another one). With none active (start-up, a program in the
    // background) the program's own window owns the box.
    if (QWidget* active = QApplication::activeModalWidget())
        return active;
    if (returning_ && returning_->isVisible())
        return returning_;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return owner_;
}

QtUiServices::ReturnFocus::ReturnFocus(QtUiServices& services, QWidget* asking) : services_(services), asking_(asking) {}

QtUiServices::ReturnFocus::~ReturnFocus()
{
    if (!asking_ || !asking_->isVisible())
        return;
    asking_->raise();
    asking_->activateWindow();
    // Until the window system has activated it again, it is still the one asking.
    services_.returning_ = asking_;
    QTimer::singleShot(0, &services_.returnContext_, [s = &services_, w = asking_] {
        if (s->returning_ == w)
            s->returning_ = nullptr;
    });
}

std::unique_ptr<QMessageBox> QtUiServices::BuildMessageBox(const QString& prompt, int style, const QString& title,
                                                           QWidget* parent)
{
    QString text = prompt;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));

    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title);
    box->setText(text);
    box->setTextFormat(Qt::PlainText);
    switch (style & msgstyle::IconMask) {
    case msgstyle::Critical: box->setIcon(QMessageBox::Critical); break;
    case msgstyle::Question: box->setIcon(QMessageBox::Question); break;
    case msgstyle::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case msgstyle::Information: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }

    const MessageButtons b = ButtonsOfStyle(style);
    for (int i = 0; i < b.Count; ++i) {
        QMessageBox::StandardButton sb = QMessageBox::Ok;
        switch (b.Buttons[i]) {
        case msgresult::Ok: sb = QMessageBox::Ok; break;
        case msgresult::Cancel: sb = QMessageBox::Cancel; break;
        case msgresult::Abort: sb = QMessageBox::Abort; break;
        case msgresult::Retry: sb = QMessageBox::Retry; break;
        case msgresult::Ignore: sb = QMessageBox::Ignore; break;
        case msgresult::Yes: sb = QMessageBox::Yes; break;
        case msgresult::No: sb = QMessageBox::No; break;
        }
        QPushButton* button = box->addButton(sb);
        button->setProperty("answer", b.Buttons[i]);
        if (b.Buttons[i] == b.Default)
            box->setDefaultButton(button);
        if (b.Buttons[i] == b.Escape)
            box->setEscapeButton(button);
    }
    return box;
}

int QtUiServices::AnswerOf(const QMessageBox& box)
{
    if (const QAbstractButton* clicked = box.clickedButton())
        return clicked->property("answer").toInt();
    return 0;
}

int QtUiServices::MessageBox(const QString& prompt, int style, const QString& title)
{
    QWidget* asking = owner();
    const ReturnFocus back(*this, asking);
    auto box = BuildMessageBox(prompt, style, title, asking);
    box->exec();
    int answer = AnswerOf(*box);
    if (answer == 0) {
        // Closed without a button: the Esc answer, else the default.
        const MessageButtons b = ButtonsOfStyle(style);
        answer = b.Escape != 0 ? b.Escape : b.Default;
    }
    return answer;
}

void QtUiServices::Beep()
{
    QApplication::beep();
}

QStringList QtUiServices::NameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QChar(u'|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        QStringList patterns;
        for (const QString& p : pattern.split(QChar(u';'), Qt::SkipEmptyParts)) {
            const QString one = p.trimmed();
            if (one == QStringLiteral("*.*") || one == QStringLiteral("*")) {
                patterns.append(QStringLiteral("*"));
                continue;
            }
            patterns.append(one.toLower());
            if (one.toUpper() != one.toLower())
                patterns.append(one.toUpper());
        }
        patterns.removeDuplicates();
        const QString list = patterns.join(QChar(u' '));
        const QString shown = QStringLiteral("(") + pattern + QStringLiteral(")");
        if (desc.endsWith(shown))
            out.append(desc.left(desc.size() - shown.size()) + QStringLiteral("(") + list + QStringLiteral(")"));
        else
            out.append(desc + QStringLiteral(" (") + list + QStringLiteral(")"));
    }
    return out;
}

std::unique_ptr<QFileDialog> QtUiServices::FileChooser(Chooser kind, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(nameOnlyIcons());
    switch (kind) {
    case Chooser::OpenFile:
    case Chooser::SaveFile:
        break;  // as the request says (SetUpFileDialog)
    case Chooser::Folder:
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setFileMode(QFileDialog::Directory);
        break;
    case Chooser::PrintToFile:
        dialog->setWindowTitle(QStringLiteral("Print To File ..."));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        break;
    }
    // The list's columns as wide as their headings and what they hold (long
    // file names, a date), once a folder is read; the chooser wider where
    // they need it, as far as its screen goes.
    auto* files = dialog->findChild<QFileSystemModel*>();
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (files && tree) {
        QFileDialog* d = dialog.get();
        QObject::connect(files, &QFileSystemModel::directoryLoaded, d, [d, tree] {
            int columns = 0;
            for (int c = 0; c < tree->header()->count(); ++c) {
                if (tree->header()->isSectionHidden(c))
                    continue;
                tree->resizeColumnToContents(c);
                columns += tree->header()->sectionSize(c);
            }
            const int more = columns + tree->verticalScrollBar()->sizeHint().width() + 2 * tree->frameWidth()
                             - tree->viewport()->width();
            const QScreen* screen = d->screen();
            if (more > 0 && d->isVisible() && screen) {
                const int most = screen->availableGeometry().width() - (d->frameGeometry().width() - d->width());
                d->resize(std::min(d->width() + more, most), d->height());
            }
        });
    }
    return dialog;
}

void QtUiServices::SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save)
{
    dialog.setWindowTitle(request.Title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else
        dialog.setFileMode((request.Flags & fileflags::FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.Flags & fileflags::OverwritePrompt));
    const QStringList filters = NameFilters(request.Filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(request.DefaultExt);
    if (!request.InitDir.isEmpty())
        dialog.setDirectory(request.InitDir);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
}

QString QtUiServices::runFileDialog(const FileDialogRequest& request, bool save)
{
    QWidget* asking = owner();
    const ReturnFocus back(*this, asking);
    const std::unique_ptr<QFileDialog> chooser = FileChooser(save ? Chooser::SaveFile : Chooser::OpenFile, asking);
    QFileDialog& dialog = *chooser;
    SetUpFileDialog(dialog, request, save);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty() || files.first().isEmpty())
            return QString();
        const QString path = files.first();
        if (save && (request.Flags & fileflags::NoReadOnlyReturn)) {
            const QFileInfo info(path);
            const bool writable = info.exists() ? info.isWritable() : QFileInfo(info.absolutePath()).isWritable();
            if (!writable) {
                QMessageBox::warning(&dialog, request.Title,
                                     QDir::toNativeSeparators(path)
                                         + QStringLiteral("\nThe file is read-only or its folder is write-protected.\n"
                                                          "Choose another name or folder."));
                continue;
            }
        }
        return path;
    }
}

QString QtUiServices::ChooseOpenFile(const FileDialogRequest& request)
{
    return runFileDialog(request, false);
}

QString QtUiServices::ChooseSaveFile(const FileDialogRequest& request)
{
    return runFileDialog(request, true);
}

QString QtUiServices::InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    QWidget* asking = owner();
    const ReturnFocus back(*this, asking);
    auto box = BuildInputBox(prompt, title, defaultText, asking);
    const bool ok = box->exec() == QDialog::Accepted;
    return ok ? box->textValue() : QString();
}

std::unique_ptr<QInputDialog> QtUiServices::BuildInputBox(const QString& prompt, const QString& title,
                                                          const QString& defaultText, QWidget* parent)
{
    auto box = std::make_unique<QInputDialog>(parent);
    box->setObjectName(QStringLiteral("InputBox"));
    box->setWindowTitle(title);
    box->setLabelText(prompt);
    box->setInputMode(QInputDialog::TextInput);
    box->setTextEchoMode(QLineEdit::Normal);
    box->setTextValue(defaultText);
    return box;
}

QString QtUiServices::BrowseForFolder(const QString& title)
{
    QWidget* asking = owner();
    const ReturnFocus back(*this, asking);
    const std::unique_ptr<QFileDialog> dialog = FileChooser(Chooser::Folder, asking);
    dialog->setWindowTitle(title);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}

std::optional<int32_t> QtUiServices::ChooseColor(int32_t initial)
{
    const QColor start = vb::ToQColor(initial);
    QWidget* asking = owner();
    const ReturnFocus back(*this, asking);
    const QColor c = QColorDialog::getColor(start, asking);
    if (!c.isValid())
        return std::nullopt;
    return vb::FromQColor(c);
}

std::optional<FontChoice> QtUiServices::ChooseFont(const FontChoice& initial)
{
    QFont start(initial.Name);
    if (initial.Size > 0)
        start.setPointSizeF(initial.Size);
    start.setBold(initial.Bold);
    start.setItalic(initial.Italic);
    bool ok = false;
    QWidget* asking = owner();
    const ReturnFocus back(*this, asking);
    const QFont f = QFontDialog::getFont(&ok, start, asking);
    if (!ok)
        return std::nullopt;
    return FontChoice{f.family(), f.pointSizeF(), f.bold(), f.italic()};
}

std::unique_ptr<QPrintDialog> QtUiServices::BuildPrintDialog(QPrinter& printer, const PrinterDialogRequest& request,
                                                             QWidget* parent, const QString& pdfFolder)
{
    const QString title = request.Title.isEmpty() ? QStringLiteral("Print") : request.Title;
    // The job and the PDF file take the printout's own name.
    const QString name = request.DocumentName.trimmed().isEmpty() ? title : request.DocumentName.trimmed();
    if (printer.docName().isEmpty())
        printer.setDocName(name);
    const QString pdf = DefaultPdfPath(name, pdfFolder);
    // Without a printer queue the PDF file is the choice the dialog opens with.
    if (QPrinterInfo::availablePrinterNames().isEmpty() && printer.outputFormat() != QPrinter::PdfFormat)
        printer.setOutputFormat(QPrinter::PdfFormat);
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        printer.setOutputFileName(pdf);

    auto dialog = std::make_unique<QPrintDialog>(&printer, parent);
    dialog->setWindowTitle(title);
    // The file box's completion lists folders as a chooser does: by names alone.
    for (QFileSystemModel* files : dialog->findChildren<QFileSystemModel*>())
        files->setIconProvider(nameOnlyIcons());
    // The file box's "..." opens the program's chooser in place of the one
    // the dialog makes itself (which tells files by their content).
    if (auto* browse = dialog->findChild<QAbstractButton*>(QStringLiteral("fileBrowser"))) {
        QObject* printWidget = browse->parent();
        while (printWidget && qstrcmp(printWidget->metaObject()->className(), "QUnixPrintWidget") != 0)
            printWidget = printWidget->parent();
        if (printWidget)
            QObject::disconnect(browse, nullptr, printWidget, nullptr);
        QPrintDialog* owner = dialog.get();
        QObject::connect(browse, &QAbstractButton::clicked, owner, [owner] {
            auto* file = owner->findChild<QLineEdit*>(QStringLiteral("filename"));
            const std::unique_ptr<QFileDialog> chooser = FileChooser(Chooser::PrintToFile, owner);
            if (file && !file->text().isEmpty())
                chooser->selectFile(file->text());
            if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty() || !file)
                return;
            file->setText(chooser->selectedFiles().first());
            // The file goes with the PDF choice, the last of the list.
            if (auto* printers = owner->findChild<QComboBox*>(QStringLiteral("printers")))
                printers->setCurrentIndex(printers->count() - 1);
        });
    }
    // A dialog that opens on a printer offers the same file for its PDF choice.
    if (printer.outputFormat() != QPrinter::PdfFormat)
        if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
            file->setText(pdf);
    // The dialog's file output ("Print to File (PDF)") is always offered: a
    // request without print to file only loses our plain-text box.
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile;
    if (!request.NoSelection)
        options |= QAbstractPrintDialog::PrintSelection;
    if (request.PageNumbers)
        options |= QAbstractPrintDialog::PrintPageRange;
    dialog->setOptions(options);
    printer.setPrintRange(request.SelectionChosen && !request.NoSelection ? QPrinter::Selection : QPrinter::AllPages);
    if (request.NoPrintToFile)
        return dialog;

    // The plain text file is our own choice beside the dialog's own outputs.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PrintOptions"));
    page->setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(page);
    auto* toText = new QCheckBox(QStringLiteral("Print to a text file"), page);
    toText->setObjectName(QStringLiteral("PrintToTextFile"));
    layout->addWidget(toText);
    layout->addStretch();
    dialog->setOptionTabs({page});
    return dialog;
}

QString QtUiServices::DefaultPdfPath(const QString& documentName, const QString& folderUsed)
{
    QString folder = folderUsed;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString name = documentName.trimmed();
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (unsafe.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("Quorvane");
    return folder + u'/' + name + QStringLiteral(".pdf");
}

PrinterDialogAnswer QtUiServices::AnswerOf(const QPrintDialog& dialog)
{
    PrinterDialogAnswer a;
    a.Selection = dialog.printRange() == QAbstractPrintDialog::Selection;
    if (const auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("PrintToTextFile")))
        a.PrintToFile = box->isChecked();
    return a;
}

std::optional<PrinterDialogAnswer> QtUiServices::ChoosePrinter(const PrinterDialogRequest& request)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!lastPdf_.isEmpty()) {
        // A PDF file was chosen last: the next dialog starts with a PDF file.
        printer->setOutputFormat(QPrinter::PdfFormat);
    } else if (!lastPrinter_.isEmpty()) {
        printer->setPrinterName(lastPrinter_);
    }
    // The PDF file is offered in the folder PDFs went to last, whatever
    // other files were chosen meanwhile.
    const QString pdfFolder = !request.PdfFolder.isEmpty() ? request.PdfFolder
                              : !lastPdf_.isEmpty()        ? QFileInfo(lastPdf_).absolutePath()
                                                           : QString();
    QWidget* asking = owner();
    const ReturnFocus back(*this, asking);
    auto dialog = BuildPrintDialog(*printer, request, asking, pdfFolder);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    PrinterDialogAnswer a = AnswerOf(*dialog);
    dialog.reset();
    if (a.PrintToFile)
        return a; // the plain text file: its name is asked next
    if (printer->outputFormat() == QPrinter::NativeFormat) {
        lastPrinter_ = printer->printerName();
        lastPdf_.clear();
        if (std::shared_ptr<PrintJobSubmitter> submitter = SystemPrintJobSubmitter()) {
            a.Device = QtPrinter::ForJob(*printer, std::move(submitter));
            return a;
        }
    } else {
        if (printer->outputFileName().isEmpty())
            return std::nullopt;
        lastPdf_ = printer->outputFileName();
    }
    a.Device = std::make_shared<QtPrinter>(std::move(printer));
    return a;
}

