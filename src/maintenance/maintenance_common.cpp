#include "maintenance/maintenance_common.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"

#include "app/path_helpers.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/text/text_file_writer.h"
#include "platform/text/vb_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <filesystem>
#include <signal.h>
#include <system_error>

namespace {
constexpr int TickInterval = 40; // ms
}

ProgressTicker::ProgressTicker(AppState& state) : state_(state) {}

// The first tick is always due, so that a Cancel pressed at once is seen at once.
bool ProgressTicker::due() const { return shown_ < 0 || now() - shown_ >= TickInterval; }

int64_t ProgressTicker::now() const { return SteadyNowMs(state_); }

bool ProgressTicker::cancelled() const { return DialogBoxCancelled(state_); }

bool ProgressTicker::Tick(const QString& text, bool force)
{
    if (force || due()) {
        SetDialogBoxText(state_, text);
        ProgressStep(state_);
        shown_ = now();
    }
    return cancelled();
}

void RefreshGridsShowing(AppState& state, const QString& path, CommandQuestions& questions)
{
    for (GridSlot* slot : {&state.Slots.Top(), &state.Slots.Bottom()}) {
        const QString& shown = slot->Path();
        if (!shown.isEmpty() && (SamePath(shown, path) || shown.compare(path, Qt::CaseInsensitive) == 0))
            SelectRecords(state, *slot, QString(), questions);
    }
}

namespace {

// Whether the process of that number still runs (one that may not be
// signalled runs too).
bool processRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

QString FreeTemporaryName(const QString& folder, const QString& base)
{
    const QDir dir(folder);
    const QFileInfo info(base);
    const QString stem = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const qint64 own = QCoreApplication::applicationPid();
    // What runs that ended before they could clean up (killed, a power cut)
    // left of this name, with the engine's files beside it.
    const QRegularExpression leftover(QLatin1Char('^') + QRegularExpression::escape(stem) + QStringLiteral("\\.([0-9]+)(-[0-9]+)?") +
                                      QRegularExpression::escape(ext) + QStringLiteral("(-journal|-wal|-shm)?$"));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = leftover.match(name);
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        if (pid != own && !processRuns(pid))
            QFile::remove(dir.filePath(name));
    }
    const QString mine = stem + QLatin1Char('.') + QString::number(own);
    if (!dir.exists(mine + ext))
        return dir.filePath(mine + ext);
    for (int n = 1;; ++n) {
        const QString name = mine + QLatin1Char('-') + QString::number(n) + ext;
        if (!dir.exists(name))
            return dir.filePath(name);
    }
}

QString TemporaryBeside(const QString& target, const QString& suffix)
{
    const QFileInfo named(FileNamedBy(target));
    return FreeTemporaryName(named.absolutePath(), named.fileName() + suffix);
}

QString HeldElsewhereRefusal(const QString& named)
{
    if (!DaoConnection::heldElsewhere(FileNamedBy(named)))
        return {};
    return QStringLiteral("The file '%1' is open in another program (or in a grid of this one): it is not replaced "
                          "while it is open there. Close it there and try again.")
        .arg(named);
}

FileAsFound FindFileAsItIs(const QString& path)
{
    return {DaoConnection::identityOf(path), DaoConnection::stampOf(path)};
}

QString WhatBecameOf(const FileAsFound& found, const QString& path, const QString& doing)
{
    const DaoConnection::Identity now = DaoConnection::identityOf(path);
    if (now == found.Where && found.Content.Known && DaoConnection::stampOf(path) != found.Content)
        return QStringLiteral("The file '%1' was written over: another program changed its content while %2.").arg(path, doing);
    if (!found.Where.Known || now == found.Where)
        return {};
    return now.Missing ? QStringLiteral("The file '%1' is no longer there: another program removed or moved it while %2.")
                             .arg(path, doing)
                       : QStringLiteral("The file '%1' was replaced: another program put another file in its place while "
                                        "%2.")
                             .arg(path, doing);
}

bool ReplaceFileWith(const QString& temp, const QString& linkOrFile, QString* error)
{
    const QString target = FileNamedBy(linkOrFile);
    // A database file is whole before it takes the name: nothing of it may
    // stay behind in a log beside its temporary name.
    try {
        MakeStandAlone(temp);
    } catch (const VbError& e) {
        if (error)
            *error = e.description();
        return false;
    }
    // On the disk before it takes the name: a file renamed first would hold
    // anything after a power cut.
    if (!SyncFileToDisk(temp, error))
        return false;
    // The journal files of the old file would be read as belonging to the
    // new one; but a file another program holds open is not replaced (its
    // log and shared memory are that program's too, and it would go on
    // writing a file nobody sees).
    bool companions = false;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        companions = companions || QFileInfo::exists(target + QLatin1String(suffix));
    if (companions) {
        if (QString held = HeldElsewhereRefusal(linkOrFile); !held.isEmpty()) {
            if (error)
                *error = std::move(held);
            return false;
        }
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(target + QLatin1String(suffix));
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temp.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), ec);
    if (ec) {
        if (error)
            *error = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    return true;
}

CardFileKindFound CheckedCardFileKind(const QString& path)
{
    const CardFileKind found = CardFileKindOf(path);
    // A file whose fields are not of the program's types takes no writes.
    if (found.Kind != DatabaseKind::None && !found.ReadOnlyWhy.isEmpty())
        return {found.Kind, Outcome::RefusedBecause(found.ReadOnlyWhy, msgstyle::Exclamation)};
    if (found.Kind != DatabaseKind::None)
        return {found.Kind, Outcome::Finished()};
    // Why the file could not be read goes with the words (a full disk, a
    // damaged page), as the layer's refusal does alone.
    return {DatabaseKind::None,
            Outcome::RefusedBecause(found.Refused ? found.Why
                                                  : RefusalMessage(path + QStringLiteral(" is not a card database or is damaged."), found),
                                    msgstyle::Exclamation)};
}

QString ErrorWithNumber(const QString& prefix, int number)
{
    return prefix + (number >= 0 ? QStringLiteral("  ") : QStringLiteral(" ")) + QString::number(number);
}
