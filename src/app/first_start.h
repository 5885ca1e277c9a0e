#pragma once

#include <QString>
#include <QStringList>

struct AppState;

// Where the program finds the data it ships, to copy it into the
// application folder on the first start (and on any start where a shipped
// file is missing).
struct ShippedData {
    // The data tree: QUORVANE.CFG, graphics/, proxy templates, edition
    // symbols, help/. Copied into AppDir + "data/". The text sources of the
    // databases in it (master.txt, language.txt, rulings.txt and the notes on
    // their formats) are not copied.
    QString DataTree;
    // The folder of the built databases: master.mdb (copied into AppDir),
    // Language.mdb and Rulings.Dat (copied into AppDir + "data/"); its
    // "fonts" subfolder, when there, holds fonts the build took from the
    // system (copied into AppDir + "data/fonts/").
    QString DatabaseFolder;
};

// The shipped data, by the first rule that applies:
//  1. $QUORVANE_DATA when set: an install folder with the data tree in its
//     "data" subfolder and the databases in the folder itself;
//  2. <folder of the executable>/../share/quorvane, laid out the same way,
//     when its "data" subfolder exists;
//  3. the build tree the program was built in: the source tree's data/
//     folder and <build>/data-out (so that the program runs from the build
//     tree as it is);
// else both folders are "".
ShippedData ResolveShippedData();
ShippedData ResolveShippedData(const QString& quorvaneData, const QString& executableFolder);

struct FirstStartReport {
    QStringList Copied;  // the files written, as paths under AppDir
    QStringList Errors;  // one line per file that could not be copied
    QStringList Failed;  // the files of Errors, as paths under AppDir
    // Why the disk took no more (full, or over a limit), when a copy failed
    // so: the files after it were not tried (NotTried).
    QString DiskRefused;
    QStringList NotTried;
};

// Which of the shipped files a copy takes: those the start itself reads
// before its window shows (the three databases, QUORVANE.CFG and the fonts),
// the rest (help, pictures, templates, edition symbols), or all.
enum class ShippedPart { ForStart, Rest, All };

// Copies every shipped file of the part that AppDir lacks. A file that exists
// in AppDir is never touched, whatever it holds; folders and files already
// there are matched without regard to case ("DATA/quorvane.cfg" counts as
// present). Databases are copied through SQLite, other files byte for byte;
// each copy is written under a temporary name and renamed into place only
// when complete, so a copy cut short leaves no half file behind. Once the
// disk refuses a copy (full, or over a limit) the rest is not tried.
FirstStartReport CopyShippedData(const ShippedData& shipped, const QString& appDir,
                                 ShippedPart part = ShippedPart::All);

// The start-up's copy of the shipped data into AppDir, a part at a time:
// resolves the shipped data once and copies what AppDir lacks of each part.
// Copies that fail (told once for all parts, with the disk's cause when it
// took no more), and shipped data that cannot be found when AppDir holds no
// master list yet, are kept in StartupMessages for the main window when the
// last part (Rest or All) is done; the files not copied so far in
// UncopiedShippedFiles after each part.
class ShippedDataCopy {
public:
    void Run(AppState& state, ShippedPart part);

private:
    bool resolved_ = false;
    ShippedData shipped_;
    FirstStartReport report_;
};

// The whole copy at once (ShippedDataCopy, ShippedPart::All).
void RunFirstStart(AppState& state);

// Whether `path` names a shipped file the first start could not copy and
// that is still missing: its absence is told in the first start's message,
// so a start-up step that misses it says nothing more of it. Names are
// matched without regard to case, as the copy matches them.
bool ShippedFileNotCopied(const AppState& state, const QString& path);
