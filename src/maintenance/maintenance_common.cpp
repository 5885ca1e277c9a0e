#include "maintenance/maintenance_common.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/record_selection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {
constexpr int TickInterval = 40; // ms
}

ProgressTicker::ProgressTicker(AppState& state) : state_(state) {}

// The first tick is always due, so that a Cancel pressed at once is seen at once.
bool ProgressTicker::due() const { return !timer_.isValid() || timer_.elapsed() >= TickInterval; }

bool ProgressTicker::cancelled() const { return DialogBoxCancelled(state_); }

bool ProgressTicker::Tick(const QString& text, bool force)
{
    if (force || due()) {
        SetDialogBoxText(state_, text);
        DoEvents(state_);
        timer_.start();
    }
    return cancelled();
}

void RefreshGridsShowing(AppState& state, const QString& path, CommandQuestions& questions)
{
    for (int slot : {1, 2}) {
        const QString& shown = SlotPath(state.Slots, slot);
        if (!shown.isEmpty() && (SamePath(shown, path) || shown.compare(path, Qt::CaseInsensitive) == 0))
            SelectRecords(state, slot, QString(), questions);
    }
}

QString FreeTemporaryName(const QString& folder, const QString& base)
{
    QDir dir(folder);
    if (!dir.exists(base))
        return dir.filePath(base);
    const QFileInfo info(base);
    const QString stem = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString name = stem + QLatin1Char('-') + QString::number(n) + ext;
        if (!dir.exists(name))
            return dir.filePath(name);
    }
}

bool ReplaceFileWith(const QString& temp, const QString& target, QString* error)
{
    // The journal files of the old file would be read as belonging to the new one.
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
    if (found.Kind != DatabaseKind::None)
        return {found.Kind, Outcome::Finished()};
    return {DatabaseKind::None,
            Outcome::RefusedBecause(found.Refused ? found.Why
                                                  : path + QStringLiteral(" is not a card database or is damaged."),
                                    msgstyle::Exclamation)};
}

QString ErrorWithNumber(const QString& prefix, int number)
{
    return prefix + (number >= 0 ? QStringLiteral("  ") : QStringLiteral(" ")) + QString::number(number);
}
