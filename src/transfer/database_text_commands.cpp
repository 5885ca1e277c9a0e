#include "transfer/database_text_commands.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/slot_database.h"
#include "maintenance/maintenance_common.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/text_codec.h"
#include "platform/text/text_file_writer.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "transfer/database_text.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cmath>

namespace {

const QChar CR = QLatin1Char('\r');

// The progress text and the window system run at most this often (ms), so a
// large file does not spend its time repainting; Cancel still answers at once.
constexpr int ProgressInterval = 40;


QString activeGridPath(const AppState& st)
{
    const int g = (st.ActiveGrid == 1 || st.ActiveGrid == 2) ? st.ActiveGrid : 1;
    return st.Slots.DBName[g];
}

// Lets the window system run and shows the count when the interval has passed
// (always when force is set); true when the user asked to stop.
bool progress(AppState& state, QElapsedTimer& timer, const QString& prefix, int count, bool force = false)
{
    if (force || timer.elapsed() >= ProgressInterval) {
        SetDialogBoxText(state, prefix + QString::number(count));
        DoEvents(state);
        timer.restart();
    }
    return state.CancelRequested != 0;
}

// --- Stored values from the text's fields -----------------------------------

enum class Conv { Text, Upper, Color, Rarity, Type, LeadingNumber, IntegerOrNull, CurrencyOrNull, PrintFormat };

Conv conversionOf(int kind, const QString& field)
{
    auto is = [&field](const char* n) { return field.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("PrintFormat"))
        return Conv::PrintFormat;
    if (is("Value"))
        return Conv::CurrencyOrNull;
    if (kind == Deck && (is("Qty") || is("Mana")))
        return Conv::LeadingNumber;
    if (is("Qty") || is("Buy") || is("Sell") || is("Used") || is("Sideboard") || is("Seq") || is("Mana"))
        return Conv::IntegerOrNull;
    if (kind == Deck || kind == Inventory) {
        if (is("Color"))
            return Conv::Color;
        if (is("Rarity"))
            return Conv::Rarity;
        if (is("Type"))
            return Conv::Type;
        if (is("Cost") || is("Edition"))
            return Conv::Upper;
    }
    return Conv::Text;
}

int sizeOf(int kind, const QString& field)
{
    for (const CardFieldDef& f : CardsLayout(kind))
        if (field.compare(QLatin1String(f.Name), Qt::CaseInsensitive) == 0)
            return f.Type == CardFieldType::Text ? f.Size : 0;
    return 0;
}

QString cut(const QString& v, int size) { return size > 0 ? v.left(size) : v; }

[[noreturn]] void typeMismatch() { throw VbError(vberr::TypeMismatch, QStringLiteral("Type mismatch")); }

double strictNumber(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        typeMismatch();
    return d;
}

// How one field of the text becomes a stored value (worked out once per import).
struct FieldRule {
    QString Name;
    Conv How = Conv::Text;
    int Size = 0;
};

// The value to store, or a null QVariant when the field is left Null.
QVariant storedValue(const FieldRule& rule, const QString& text)
{
    const QString& field = rule.Name;
    const int size = rule.Size;
    switch (rule.How) {
    case Conv::Text:
        return cut(text, size);
    case Conv::Upper:
        return cut(text, size).toUpper();
    case Conv::Color:
    case Conv::Rarity:
    case Conv::Type: {
        const QString v = cut(text, size);
        QString work = v;
        const QString n = NormalizeFieldValue(field, work);
        // A type line that has no shorter stored form keeps its full length.
        if (rule.How == Conv::Type && v.startsWith(n))
            return v;
        return cut(n, size);
    }
    case Conv::LeadingNumber:
        return int(vb::CInt(vb::Val(text)));
    case Conv::IntegerOrNull:
        if (text.trimmed().isEmpty())
            return QVariant();
        return int(vb::CInt(strictNumber(text)));
    case Conv::CurrencyOrNull:
        if (text.trimmed().isEmpty())
            return QVariant();
        return std::round(strictNumber(text) * 10000.0) / 10000.0;
    case Conv::PrintFormat:
        return text.isEmpty() ? QStringLiteral("NF") : cut(text, size);
    }
    return QVariant();
}

// Position (0-based) of the field that names the card in messages.
int namePosition(int kind)
{
    switch (kind) {
    case Deck:
        return 1;
    case Inventory:
        return 3;
    default:
        return 0;
    }
}

QString errorDuringCard(const QString& name, const QString& description)
{
    if (name.isEmpty())
        return QStringLiteral("Import Error") + CR + description;
    return QStringLiteral("Import Error during card '") + name + QLatin1Char('\'') + CR + description;
}

// The lines an import could not take, told once at its end: how many, and
// the first few with their line numbers.
class ImportProblems {
public:
    void Add(int line, const QString& what)
    {
        ++count_;
        if (shown_.size() < DatabaseTextProblemsShown)
            shown_ << QStringLiteral("Line %1: ").arg(line) + what;
    }
    int Count() const { return count_; }
    QString Summary() const
    {
        QString text = QString::number(count_) + (count_ == 1 ? QStringLiteral(" line could not be imported:")
                                                               : QStringLiteral(" lines could not be imported:"));
        for (const QString& s : shown_)
            text += CR + QStringLiteral("    ") + s;
        if (count_ > shown_.size())
            text += CR + QStringLiteral("    ... and ") + QString::number(count_ - shown_.size()) +
                    QStringLiteral(" more");
        return text;
    }

private:
    int count_ = 0;
    QStringList shown_;
};

} // namespace

// --- Export ------------------------------------------------------------------

int WriteDatabaseText(AppState& state, const QString& source, int kind, const QString& selectSql,
                      const QString& target)
{
    ShowDialogBox(state, QStringLiteral("Exporting..."), -1, -1);
    int count = 0;
    bool cancelled = false;
    QString error;
    TextFileWriter out;
    try {
        DatabasePtr db = OpenDatabase(source, false, true);
        // Read once from front to back: one statement walks the rows.
        RecordsetPtr rs = db->OpenRecordset(selectSql, RecordsetType::Snapshot,
                                            RecordsetOption::ReadOnly | RecordsetOption::ForwardOnly);
        if (!out.Open(target, TextFileWriter::Mode::Replace))
            throw VbError(75, out.ErrorString());
        out.WriteLine(DatabaseTextHeader(kind));
        // Field positions once, values per row.
        std::vector<std::pair<QString, int>> positions;
        for (const DatabaseTextField& f : DatabaseTextOrder(kind)) {
            const QString name = QString::fromLatin1(f.Name);
            positions.emplace_back(name, rs->FieldIndex(name));
        }
        // The line asks for the fields in the text order, the order of
        // positions: the one after the last found is looked at first.
        size_t next = 0;
        auto valueOf = [&rs, &positions, &next](const QString& name) -> QVariant {
            for (size_t k = 0; k < positions.size(); ++k) {
                const auto& [n, i] = positions[(next + k) % positions.size()];
                if (n == name) {
                    next = (next + k + 1) % positions.size();
                    return i >= 0 ? rs->Value(i) : QVariant();
                }
            }
            return QVariant();
        };
        QElapsedTimer timer;
        timer.start();
        DoEvents(state);
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
            while (!rs->Eof()) {
                if (!out.WriteLine(DatabaseTextLine(kind, valueOf)))
                    throw VbError(75, out.ErrorString());
                rs->MoveNext();
                ++count;
                if (progress(state, timer, QStringLiteral("Exporting... #"), count)) {
                    cancelled = true;
                    break;
                }
            }
        }
        rs->Close();
        db->Close();
        if (cancelled)
            out.Cancel();
        else if (!out.Close())
            throw VbError(75, out.ErrorString());
    } catch (const VbError& e) {
        out.Cancel();
        error = e.description();
    }
    UnloadDialogBox(state);
    if (!error.isEmpty()) {
        ShowMessage(state, QStringLiteral("Export Error") + CR + error, msgstyle::Critical);
        return -1;
    }
    if (cancelled) {
        ShowMessage(state, QStringLiteral("Export To Text canceled"), msgstyle::Exclamation);
        return -1;
    }
    return count;
}

void ExportDatabaseToText(AppState& state, const ExportEditionChooser& chooseEditions)
{
    if (!state.Ui)
        return;
    const QString source = ChooseOpenFile(*state.Ui, QStringLiteral("Choose a database to export"), 0,
                                          activeGridPath(state), state.Slots.DBName[MasterDatabase],
                                          AppFolderWithoutSlash(state.AppDir));
    if (source.isEmpty())
        return;
    // The suggestion: the database's own name without its extension.
    QString suggestion;
    const QString fileName = GetFileName(source);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        suggestion = source.left(source.size() - (fileName.size() - dot));
    const QString target =
        ChooseSaveFile(*state.Ui, QStringLiteral("Choose a comma-delimited text file to save to"), QString(),
                       suggestion, activeGridPath(state), state.Slots.DBName[MasterDatabase], AppFolderWithoutSlash(state.AppDir));
    if (target.isEmpty())
        return;
    const int16_t kind = GetDBKind(state, source);
    if (kind == NoKind)
        return;
    QString sql = QStringLiteral("SELECT * FROM Cards ");
    if (kind != Language) {
        const std::optional<QString> chosen = chooseEditions ? chooseEditions(state) : std::nullopt;
        if (!chosen) {
            ShowMessage(state, QStringLiteral("Export To Text canceled"), msgstyle::Exclamation);
            return;
        }
        sql = *chosen;
    }
    const int16_t flags = CloseDatabaseFile(state, source);
    const int count = WriteDatabaseText(state, source, kind, sql, target);
    ReopenDatabases(state, flags, 0, source);
    if (count >= 0)
        ShowMessage(state, QStringLiteral("Conversion complete") + CR + QString::number(count) +
                               QStringLiteral(" records were written"), msgstyle::Information);
}

// --- Import ------------------------------------------------------------------

// The page cache, in KiB, while a new file's grid-order index is made after
// its rows.
constexpr int kIndexSortCacheKiB = 4096;

int ImportTextFile(AppState& state, int Kind, const QString& textPath, const QString& target)
{
    // The file is read as the records are stored, never whole.
    QString openError;
    const std::unique_ptr<DatabaseTextReader> file = OpenDatabaseTextFile(textPath, &openError);
    if (!file) {
        ShowMessage(state, QStringLiteral("Import Error") + CR + openError, msgstyle::Critical);
        return -1;
    }
    DatabaseTextReader& reader = *file;
    const int headerKind = DatabaseTextKindOfHeader(reader.ReadHeader());
    if (headerKind < 0) {
        ShowMessage(state, QStringLiteral("The selected Import File is not a valid text file."), msgstyle::Exclamation);
        return -1;
    }
    if (headerKind != Kind) {
        static const char* const names[] = {"", "Deck", "Inventory", "Master", "Language"};
        ShowMessage(state, QStringLiteral("The selected Import File is not a valid %1 text file.")
                               .arg(QString::fromLatin1(names[Kind >= 1 && Kind <= 4 ? Kind : 0])),
                    msgstyle::Exclamation);
        return -1;
    }

    const bool existed = FileExists(target);
    if (existed) {
        const int16_t kind = ExistingCardFileKind(state, target);
        if (kind == NoKind)
            return -1;
        if (kind != Kind) {
            ShowMessage(state, QStringLiteral("The source and target database must be of the same type"),
                        msgstyle::Information);
            return -1;
        }
    }
    const int16_t flags = CloseDatabaseFile(state, target);
    // A new database is built under a temporary name and takes its own name
    // only when it is complete, so no half-made file is ever left behind.
    const QFileInfo targetInfo(target);
    const QString building =
        existed ? target : FreeTemporaryName(targetInfo.absolutePath(), targetInfo.fileName() + QStringLiteral(".tmp"));
    if (!existed && CreateCardFileOfKind(state, Kind, building) == 0) {
        ReopenDatabases(state, flags, 0, target);
        return -1;
    }

    ShowDialogBox(state, QStringLiteral("Importing..."), -1, -1);
    const auto order = DatabaseTextOrder(Kind);
    const int fieldCount = int(order.size());
    std::vector<QString> names;
    std::vector<FieldRule> rules;
    for (const DatabaseTextField& f : order) {
        const QString name = QString::fromLatin1(f.Name);
        names.push_back(name);
        rules.push_back(FieldRule{name, conversionOf(Kind, name), sizeOf(Kind, name)});
    }
    const int namePos = namePosition(Kind);

    int count = 0;
    bool cancelled = false;
    QString failure;
    std::vector<QString> fields;
    ImportProblems problems;
    try {
        DatabasePtr db = OpenDatabase(building);
        RecordsetPtr cards = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
        std::vector<int> positions;
        for (const QString& n : names)
            positions.push_back(cards->FieldIndex(n));
        TransactionGuard tx(db, TransactionGuard::Writes::Bulk);
        // A new file gets its grid-order index after its rows: made then in
        // one sorted pass, not row by row in the text's order. (The key that
        // refuses duplicates stays: each row is checked as it comes.)
        const bool orderIndexLater = !existed && HasGridOrderIndex(db);
        if (orderIndexLater)
            db->Execute(QStringLiteral("DROP INDEX [%1]").arg(QLatin1String(GridOrderIndexName)));
        QElapsedTimer timer;
        timer.start();
        DoEvents(state);
        while (!reader.AtEnd()) {
            const int taken = reader.NextRecord(fieldCount, fields);
            if (taken != fieldCount) {
                // An empty line is nothing; a line with too few fields is
                // left out and told in the summary.
                if (taken > 0)
                    problems.Add(reader.LineNumber(),
                                 QStringLiteral("%1 fields where %2 are expected").arg(taken).arg(fieldCount));
                continue;
            }
            const QString cardName = fields[namePos];
            const int lineNumber = reader.LineNumber();
            cards->AddNew();
            bool skip = false;
            for (int i = 0; i < fieldCount && !skip; ++i) {
                try {
                    const QVariant v = storedValue(rules[size_t(i)], fields[i]);
                    if (!v.isNull())
                        cards->SetValue(positions[i], v);
                } catch (const VbError& e) {
                    if (e.number() == vberr::TypeMismatch) {
                        problems.Add(lineNumber, QStringLiteral("Could not update this card: ") + cardName);
                        skip = true;
                    } else {
                        // The field stays Null; the rest of the row is stored.
                        problems.Add(lineNumber, errorDuringCard(cardName, e.description()).replace(CR, QStringLiteral(": ")));
                    }
                }
            }
            if (skip) {
                cards->CancelUpdate();
            } else {
                try {
                    cards->Update();
                    ++count;
                } catch (const VbError& e) {
                    cards->CancelUpdate();
                    if (e.number() == vberr::DuplicateKey) {
                        problems.Add(lineNumber, (cardName.isEmpty() ? QStringLiteral("Card already in database.")
                                                                     : QStringLiteral("Card already in database '") +
                                                                           cardName + QStringLiteral("'.")) +
                                                     QStringLiteral(" You cannot have duplicates in this database."));
                    } else {
                        problems.Add(lineNumber, errorDuringCard(cardName, e.description()).replace(CR, QStringLiteral(": ")));
                    }
                }
            }
            if (progress(state, timer, QStringLiteral("Importing... #"), count)) {
                cancelled = true;
                break;
            }
        }
        cards->Close();
        if (cancelled) {
            tx.Rollback();
        } else {
            if (orderIndexLater) {
                // The engine sorts the index's entries in as much memory as
                // the page cache may hold: a small cache keeps that bounded
                // (the pages the rows left in it make room for the sort).
                // The guard gives the connection its own setting back.
                db->Execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kIndexSortCacheKiB));
                EnsureGridOrderIndex(db, Kind);
            }
            tx.Commit();
        }
        db->Close();
        QString why;
        if (!existed && !cancelled && !ReplaceFileWith(building, target, &why))
            failure = QStringLiteral("Import Error") + CR + why;
    } catch (const VbError& e) {
        failure = QStringLiteral("Import Error") + CR + e.description();
    }
    UnloadDialogBox(state);
    const bool complete = failure.isEmpty() && !cancelled;
    if (!existed && !complete)
        RemoveDatabaseFiles(building);
    if (!failure.isEmpty()) {
        ShowMessage(state, failure, msgstyle::Critical);
        ReopenDatabases(state, flags, 0, target);
        return -1;
    }
    if (cancelled)
        ShowMessage(state, QStringLiteral("Import canceled") + CR + QStringLiteral("No cards were added"), msgstyle::Exclamation);
    else if (problems.Count() == 0)
        ShowMessage(state, QStringLiteral("Conversion complete") + CR + QString::number(count) +
                               QStringLiteral(" cards were added"), msgstyle::Information);
    else
        ShowMessage(state, QStringLiteral("Conversion complete") + CR + QString::number(count) +
                               QStringLiteral(" cards were added") + CR + CR + problems.Summary(),
                    msgstyle::Exclamation);
    // A new database whose import was cancelled was never made: nothing to show.
    ReopenDatabases(state, flags, existed || complete ? -1 : 0, target);
    return cancelled ? -1 : count;
}

void ImportTextToDatabase(AppState& state, int Kind)
{
    if (!state.Ui || Kind < Deck || Kind > Language)
        return;
    const QString textPath = ChooseOpenFile(*state.Ui, QStringLiteral("Choose a text file to load (Comma-Delimited))"),
                                            -1, activeGridPath(state), state.Slots.DBName[MasterDatabase],
                                            AppFolderWithoutSlash(state.AppDir));
    if (textPath.isEmpty())
        return;
    // The header is checked before the target is asked for.
    {
        QFile f(textPath);
        if (!f.open(QIODevice::ReadOnly)) {
            ShowMessage(state, QStringLiteral("Import Error") + CR + f.errorString(), msgstyle::Critical);
            return;
        }
        const QString header = DatabaseTextReader(textcodec::Decode(f.readLine())).ReadHeader();
        const int headerKind = DatabaseTextKindOfHeader(header);
        if (headerKind < 0) {
            ShowMessage(state, QStringLiteral("The selected Import File is not a valid text file."), msgstyle::Exclamation);
            return;
        }
        if (headerKind != Kind) {
            static const char* const names[] = {"", "Deck", "Inventory", "Master", "Language"};
            ShowMessage(state, QStringLiteral("The selected Import File is not a valid %1 text file.")
                                   .arg(QString::fromLatin1(names[Kind])),
                        msgstyle::Exclamation);
            return;
        }
    }
    static const char* const titles[] = {"", "Choose a Deck to create/append", "Choose an Inventory to create/append",
                                         "Choose a Master DB to create/append", "Choose a Language DB to create/append"};
    const QString target = ChooseSaveFile(*state.Ui, QString::fromLatin1(titles[Kind]),
                                          QStringLiteral("Microsoft Access (*.mdb)"), textPath, activeGridPath(state),
                                          state.Slots.DBName[MasterDatabase], AppFolderWithoutSlash(state.AppDir));
    if (target.isEmpty())
        return;
    ImportTextFile(state, Kind, textPath, target);
}
