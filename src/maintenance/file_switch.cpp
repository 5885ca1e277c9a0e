#include "maintenance/file_switch.h"

#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/path_helpers.h"
#include "app/settings_file.h"
#include "db/slot_database.h"
#include "maintenance/maintenance_common.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/ini/ini_file.h"
#include "platform/text/line_ends.h"
#include "platform/text/text_file_writer.h"
#include "platform/text/vb_error.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

const QString kSection = QStringLiteral("Files");

// The journal of a switch whose files are whole: each file and the name it
// takes (with the file's device and inode, so that another file under that
// name later is not taken for it), the edition table, and the command. It
// is what a start finds when a kill or a failure came between the files.
QString journalPath(const AppState& state) { return state.AppDir + QStringLiteral("CardDataImport.pending"); }

QString writeJournal(const AppState& state, const FileSwitch& change, const std::vector<QString>& names,
                     const std::vector<QString>& kept)
{
    IniFile journal;
    journal.setValue(kSection, QStringLiteral("Command"), change.What);
    journal.setValue(kSection, QStringLiteral("File Count"), QString::number(change.Moves.size()));
    for (size_t i = 0; i < change.Moves.size(); ++i) {
        const QString n = QString::number(i + 1);
        const QString& file = change.Moves[i].File;
        // A name left with no file: the file that has it now goes.
        const DaoConnection::Identity id = DaoConnection::identityOf(file.isEmpty() ? names[i] : file);
        journal.setValue(kSection, QStringLiteral("File #%1 Built").arg(n), file);
        journal.setValue(kSection, QStringLiteral("File #%1 Target").arg(n), names[i]);
        journal.setValue(kSection, QStringLiteral("File #%1 Kept").arg(n), kept[i]);
        journal.setValue(kSection, QStringLiteral("File #%1 Device").arg(n), QString::number(id.Device));
        journal.setValue(kSection, QStringLiteral("File #%1 Inode").arg(n), QString::number(id.Inode));
    }
    if (change.Editions) {
        journal.setValue(kSection, QStringLiteral("Editions"), QStringLiteral("1"));
        WriteUserEditions(change.Editions->Defs, change.Editions->Count, journal);
    }
    return journal.save(journalPath(state)) ? QString() : journal.errorString();
}

bool sameFile(const DaoConnection::Identity& id, const IniFile& journal, const QString& n)
{
    return id.Known && QString::number(id.Device) == journal.value(kSection, QStringLiteral("File #%1 Device").arg(n)) &&
           QString::number(id.Inode) == journal.value(kSection, QStringLiteral("File #%1 Inode").arg(n));
}

std::filesystem::path fsPath(const QString& p) { return std::filesystem::path(p.toStdU16String()); }

} // namespace

EditionTable EditionsOf(const AppState& state) { return {state.EditionDefs, state.EditionCount}; }

FilesClosed::FilesClosed(AppState& state, CommandQuestions& questions, const QStringList& paths)
    : state_(state), questions_(questions)
{
    for (const QString& p : paths)
        closed_.emplace_back(p, CloseDatabaseFile(state, p, questions));
}

FilesClosed::~FilesClosed()
{
    for (const auto& [path, flags] : closed_)
        if (flags != 0)
            ReopenDatabases(state_, flags, 0, path, questions_);
}

FileSwitchEnd SwitchFiles(AppState& state, const FileSwitch& change, CommandQuestions& questions)
{
    FileSwitchEnd out;
    const size_t count = change.Moves.size();
    QStringList asked;
    std::vector<QString> names(count);
    for (size_t i = 0; i < count; ++i) {
        asked << change.Moves[i].Name;
        names[i] = FileNamedBy(change.Moves[i].Name);
    }
    const auto failed = [&](const QString& why, int number = 0) {
        out.End = Outcome::FailedWith(why + CR + QStringLiteral("Nothing was changed."), number);
        return out;
    };
    FilesClosed closed(state, questions, asked);
    for (size_t i = 0; i < count; ++i) {
        if (!QFileInfo::exists(names[i]))
            continue;
        if (const QString held = HeldElsewhereRefusal(change.Moves[i].Name); !held.isEmpty()) {
            out.End = Outcome::RefusedBecause(held + CR + QStringLiteral("Nothing was changed."), msgstyle::Exclamation);
            return out;
        }
    }
    // Every file whole (a log beside it folded in: nothing of one file may
    // be read as the other's) and on the disk before any takes a name.
    try {
        for (size_t i = 0; i < count; ++i) {
            if (QFileInfo::exists(names[i]))
                MakeStandAlone(names[i]);
            const QString& file = change.Moves[i].File;
            if (file.isEmpty())
                continue;
            MakeStandAlone(file);
            if (QString why; !SyncFileToDisk(file, &why))
                throw VbError(vberr::DiskIo, why);
        }
    } catch (const VbError& e) {
        return failed(e.description(), e.number());
    }
    // Where each name's file is kept, chosen before the journal names them.
    std::vector<QString> kept(count);
    for (size_t i = 0; i < count; ++i)
        if (QFileInfo::exists(names[i]))
            kept[i] = TemporaryBeside(names[i]);
    const bool journaled = count > 1 || change.Editions;
    if (journaled) {
        if (const QString why = writeJournal(state, change, names, kept); !why.isEmpty()) {
            QFile::remove(journalPath(state));
            return failed(QStringLiteral("Could not write ") + journalPath(state) + QStringLiteral(": ") + why,
                          vberr::PathAccess);
        }
    }
    // Each name's file kept under a second name of ours, then the new file
    // takes the name.
    std::vector<bool> placed(count, false);
    QString why;
    size_t at = 0;
    for (; at < count; ++at) {
        const QString& name = names[at];
        const QString& file = change.Moves[at].File;
        if (!kept[at].isEmpty()) {
            std::error_code ec;
            std::filesystem::create_hard_link(fsPath(name), fsPath(kept[at]), ec);
            // A file system without second names: the file moves to the
            // name it is kept under (the journal puts the new one in place
            // after a kill between the two).
            if (ec && !ReplaceFileWith(name, kept[at], &why)) {
                kept[at].clear();
                break;
            }
        }
        if (file.isEmpty()) {
            if (QFileInfo::exists(name) && !QFile::remove(name)) {
                why = QStringLiteral("%1 could not be removed.").arg(name);
                break;
            }
        } else if (!ReplaceFileWith(file, name, &why)) {
            break;
        }
        placed[at] = true;
    }
    if (at < count) {
        // The names given back their files, the last first.
        bool back = true;
        for (size_t j = at + 1; j-- > 0;) {
            const QString& file = change.Moves[j].File;
            if (placed[j] && !file.isEmpty())
                back = ReplaceFileWith(names[j], file) && back;
            if (kept[j].isEmpty())
                continue;
            if (DaoConnection::identityOf(kept[j]) == DaoConnection::identityOf(names[j]))
                back = QFile::remove(kept[j]) && back;
            else
                back = ReplaceFileWith(kept[j], names[j]) && back;
        }
        const QString cause = QStringLiteral("Could not replace ") + names[at] + QStringLiteral(": ") + why;
        if (!back) {
            out.End = Outcome::FailedWith(cause + CR + QStringLiteral("The files are put in place when the program "
                                                                      "starts next."));
            out.Pending = true;
            return out;
        }
        if (journaled)
            QFile::remove(journalPath(state));
        return failed(cause);
    }
    if (!change.KeepReplaced) {
        for (QString& k : kept)
            if (!k.isEmpty())
                RemoveDatabaseFiles(std::exchange(k, QString()));
    }
    QString unsaved;
    if (change.Editions) {
        state.EditionDefs = change.Editions->Defs;
        state.EditionCount = change.Editions->Count;
        unsaved = SaveUserEditions(state);
    }
    // A table that cannot be saved now is saved by the next start, from the
    // journal.
    if (!unsaved.isEmpty())
        questions.Tell(Outcome::FailedWith(QStringLiteral("The editions could not be saved to the settings file: ") + unsaved +
                                           CR + QStringLiteral("They are saved when the program starts next.")));
    else if (journaled)
        QFile::remove(journalPath(state));
    out.Kept = std::move(kept);
    out.End = Outcome::Finished();
    return out;
}

Outcome FinishFileSwitch(AppState& state)
{
    const QString path = journalPath(state);
    if (!QFileInfo::exists(path))
        return Outcome::Finished();
    IniFile journal;
    if (!journal.load(path))
        return Outcome::FailedWith(QStringLiteral("A change of files was cut short, and could not be finished: ") + path +
                                   QStringLiteral(": ") + journal.errorString());
    QString what = journal.value(kSection, QStringLiteral("Command"));
    if (what.isEmpty())
        what = QStringLiteral("Import Card Data");
    const QString cannot = what + QStringLiteral(" was cut short while its files took their names, and could not be "
                                                 "finished: ");
    const QString again = CR + QStringLiteral("It is tried again at the next start.");
    const int count = journal.value(kSection, QStringLiteral("File Count")).toInt();
    for (int i = 1; i <= count; ++i) {
        const QString n = QString::number(i);
        const QString built = journal.value(kSection, QStringLiteral("File #%1 Built").arg(n));
        const QString target = journal.value(kSection, QStringLiteral("File #%1 Target").arg(n));
        if (target.isEmpty())
            continue;
        if (built.isEmpty()) {
            // A name to be left with no file: the file it had then goes.
            if (sameFile(DaoConnection::identityOf(target), journal, n) && !QFile::remove(target))
                return Outcome::FailedWith(cannot + QStringLiteral("could not remove ") + target + again);
            continue;
        }
        // A file that took its name before the stop (or another file under
        // the name since) stays as it is.
        if (!sameFile(DaoConnection::identityOf(built), journal, n))
            continue;
        if (QString why; !ReplaceFileWith(built, target, &why))
            return Outcome::FailedWith(cannot + QStringLiteral("could not replace ") + target + QStringLiteral(": ") + why +
                                       again);
    }
    // Nothing can undo the switch now: the files it replaced go.
    for (int i = 1; i <= count; ++i)
        if (const QString k = journal.value(kSection, QStringLiteral("File #%1 Kept").arg(i)); !k.isEmpty())
            RemoveDatabaseFiles(k);
    if (journal.value(kSection, QStringLiteral("Editions")) == QLatin1String("1")) {
        ReadUserEditions(state, journal);
        if (const QString unsaved = SaveUserEditions(state); !unsaved.isEmpty())
            return Outcome::FailedWith(cannot + QStringLiteral("its editions could not be saved to the settings file: ") +
                                       unsaved + again);
    }
    QFile::remove(path);
    return Outcome::FinishedWith(what + QStringLiteral(" was cut short while its files took their names: they are now in "
                                                       "place, with their editions."),
                                 msgstyle::Information);
}
