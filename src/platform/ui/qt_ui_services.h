#pragma once

#include "platform/ui/progress_box.h"
#include "platform/ui/ui_services.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>

class QCheckBox;
class QFileDialog;
class QInputDialog;
class QMessageBox;
class QPrintDialog;
class QPrinter;
class QWidget;

// UiServices on Qt widgets: QMessageBox, QFileDialog, QColorDialog, QFontDialog.
class QtUiServices : public UiServices {
public:
    // The progress box window comes from the program (it owns its look).
    explicit QtUiServices(std::unique_ptr<ProgressBox> progress);
    ~QtUiServices() override;

    // The window that owns the dialogs when no window of the program is
    // active; otherwise the active window (the one that asks) owns them, and
    // gets the focus back when a message or input box closes.
    void SetOwner(QWidget* owner) { owner_ = owner; }

    int MessageBox(const QString& prompt, int style, const QString& title) override;
    void Beep() override;
    QString ChooseOpenFile(const FileDialogRequest& request) override;
    QString ChooseSaveFile(const FileDialogRequest& request) override;
    QString BrowseForFolder(const QString& title) override;
    std::optional<int32_t> ChooseColor(int32_t initial) override;
    std::optional<FontChoice> ChooseFont(const FontChoice& initial) override;
    std::optional<PrinterDialogAnswer> ChoosePrinter(const PrinterDialogRequest& request) override;
    QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    ProgressBox& Progress() override { return *progress_; }

    // The message box for a style, not yet shown: buttons, default and Esc
    // button, icon; a CR or CR LF in the prompt starts a new line. Each button
    // carries its answer number in the property "answer".
    static std::unique_ptr<QMessageBox> BuildMessageBox(const QString& prompt, int style, const QString& title,
                                                        QWidget* parent);
    // The input box for a prompt, not yet shown: the prompt above a text box
    // holding defaultText, OK and Cancel.
    static std::unique_ptr<QInputDialog> BuildInputBox(const QString& prompt, const QString& title,
                                                       const QString& defaultText, QWidget* parent);
    // The answer number of the button the user pressed in such a box.
    static int AnswerOf(const QMessageBox& box);
    // Every file chooser the program opens: a file to open, a file to save,
    // a folder, and the print dialog's own "..." for its output file. Each
    // is made by FileChooser, the one place that makes them: the program's
    // own dialog (never the desktop's, which runs in this process too),
    // telling the files it lists by their names alone. It opens none of them:
    // closing any descriptor of a file ends every lock this process holds on
    // it, the engine's on an open database's shared-memory file among them.
    enum class Chooser { OpenFile, SaveFile, Folder, PrintToFile };
    static constexpr std::array<Chooser, 4> Choosers{Chooser::OpenFile, Chooser::SaveFile, Chooser::Folder,
                                                     Chooser::PrintToFile};
    static std::unique_ptr<QFileDialog> FileChooser(Chooser kind, QWidget* parent);
    // A file chooser (of FileChooser) set up from a request, not yet shown.
    static void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save);
    // Qt name filters of a "description|pattern|..." filter. "*.*" becomes
    // "*"; patterns match upper-case extensions too.
    static QStringList NameFilters(const QString& filter);

    // The system print dialog for a request, on `printer`, not yet shown. It
    // always offers a PDF file ("Print to File (PDF)"), chosen when the
    // system has no printer, named after the printout (DefaultPdfPath, in
    // pdfFolder). Its extra "Options" page holds the check box
    // "PrintToTextFile" (left out with NoPrintToFile); the selection is
    // offered (and chosen when asked), page ranges only when asked.
    static std::unique_ptr<QPrintDialog> BuildPrintDialog(QPrinter& printer, const PrinterDialogRequest& request,
                                                          QWidget* parent, const QString& pdfFolder = QString());
    // The answer of an accepted dialog built above (without a device).
    static PrinterDialogAnswer AnswerOf(const QPrintDialog& dialog);
    // The PDF file a printout named `documentName` is offered: the name (made
    // safe for a file name) with ".pdf", in `folderUsed` (the folder last
    // used), else in the user's documents folder, else in the home folder.
    static QString DefaultPdfPath(const QString& documentName, const QString& folderUsed = QString());

private:
    // The window a box belongs to: the active one, else the one a box just
    // gave the focus back to, else the program's own window.
    QWidget* owner() const;
    // Gives the asking window the focus back once its box is gone.
    class ReturnFocus {
    public:
        ReturnFocus(QtUiServices& services, QWidget* asking);
        ~ReturnFocus();
        ReturnFocus(const ReturnFocus&) = delete;
        ReturnFocus& operator=(const ReturnFocus&) = delete;

    private:
        QtUiServices& services_;
        QPointer<QWidget> asking_;
    };
    QString runFileDialog(const FileDialogRequest& request, bool save);

    std::unique_ptr<ProgressBox> progress_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> returning_;
    // Ends the wait above; goes with this object.
    QObject returnContext_;
    // The printer chosen last; the next dialog starts with it.
    QString lastPrinter_;
    // The PDF file chosen last (when the last choice was a file).
    QString lastPdf_;
};
