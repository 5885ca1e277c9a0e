#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class Printer;
class ProgressBox;

// Message box styles: buttons in the low bits, an icon, a default button.
namespace msgstyle {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int ButtonsMask = 7;

constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int IconMask = 0x70;

constexpr int DefaultButton2 = 0x100;
constexpr int DefaultButton3 = 0x200;
constexpr int DefaultMask = 0x300;
} // namespace msgstyle

// Buttons as a message box reports them.
namespace msgresult {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace msgresult

// The buttons a style shows, in order (at most three), and the one chosen by
// default (Enter) and by Esc or closing the box.
struct MessageButtons {
    int Buttons[3] = {msgresult::Ok, 0, 0};
    int Count = 1;
    int Default = msgresult::Ok;
    int Escape = msgresult::Ok; // 0: Esc does nothing
};
MessageButtons ButtonsOfStyle(int style);

// Option bits of the file choosers.
namespace fileflags {
constexpr int OverwritePrompt = 0x2;
constexpr int HideReadOnly = 0x4;
constexpr int FileMustExist = 0x1000;
constexpr int NoReadOnlyReturn = 0x8000;
} // namespace fileflags

// What an open or save file chooser is asked to show.
struct FileDialogRequest {
    QString Title;
    int Flags = 0;
    // Pairs of description and pattern: "Text (*.txt)|*.txt|All Files (*.*)|*.*".
    QString Filter;
    // Added (without its dot) to a typed name that has no extension; "" for none.
    QString DefaultExt;
    // Proposed file name, without folder.
    QString FileName;
    // Starting folder; "" leaves it to the chooser.
    QString InitDir;

    bool operator==(const FileDialogRequest&) const = default;
};

// A font as the font chooser gives and takes it.
struct FontChoice {
    QString Name;
    double Size = 0;
    bool Bold = false;
    bool Italic = false;

    bool operator==(const FontChoice&) const = default;
};

// What the printer dialog is asked to show. It offers the choice of all rows
// or the selection, and a box to print into a plain text file, unless asked
// not to.
struct PrinterDialogRequest {
    QString Title;
    // The selection is chosen when the dialog opens.
    bool SelectionChosen = false;
    // Page ranges can be chosen (most printouts offer none).
    bool PageNumbers = false;
    // No choice of the selection, no box for a plain text file (a printout
    // that only a printer can take).
    bool NoSelection = false;
    bool NoPrintToFile = false;
    // The printout's own name (a deck's name, a report's title): the name of
    // the print job and of the PDF file offered; "" takes the title.
    QString DocumentName;
    // The folder the PDF file is offered in: the one the user printed a PDF
    // into last (kept across runs); "" for the folder of the PDF chosen last
    // in this run, else the user's documents folder.
    QString PdfFolder;

    bool operator==(const PrinterDialogRequest&) const = default;
};

// The printer dialog's answer: the printer chosen and set up (a real
// printer or a PDF file), and the choices made.
struct PrinterDialogAnswer {
    bool Selection = false;    // print the selected rows only
    bool PrintToFile = false;  // print into a plain text file (its name is asked next)
    std::shared_ptr<Printer> Device;
};

// Everything the program asks of the user or of the window system: messages,
// choosers, the progress box (and its turns) and the beep.
// One implementation drives real windows; a scripted one answers tests.
class UiServices {
public:
    virtual ~UiServices() = default;

    // Shows a modal message box with the buttons and icon of the style; returns
    // the button chosen (1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No, ...).
    virtual int MessageBox(const QString& prompt, int style, const QString& title) = 0;
    // The plain beep.
    virtual void Beep() = 0;

    // Full path of the chosen file, or "" on cancel or failure.
    [[nodiscard]] virtual QString ChooseOpenFile(const FileDialogRequest& request) = 0;
    [[nodiscard]] virtual QString ChooseSaveFile(const FileDialogRequest& request) = 0;
    // Full path of the chosen folder (no trailing separator unless it is the
    // root), or "" on cancel.
    [[nodiscard]] virtual QString BrowseForFolder(const QString& title) = 0;
    // A colour as red + 256 * green + 65536 * blue; nothing on cancel.
    [[nodiscard]] virtual std::optional<int32_t> ChooseColor(int32_t initial) = 0;
    // Nothing on cancel.
    [[nodiscard]] virtual std::optional<FontChoice> ChooseFont(const FontChoice& initial) = 0;
    // A one-line text asked with a prompt, a title and a default answer; ""
    // when the user cancels.
    [[nodiscard]] virtual QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;

    // The printer dialog; nothing on cancel.
    [[nodiscard]] virtual std::optional<PrinterDialogAnswer> ChoosePrinter(const PrinterDialogRequest& request) = 0;

    // The one progress box (and notice) window.
    virtual ProgressBox& Progress() = 0;
};
