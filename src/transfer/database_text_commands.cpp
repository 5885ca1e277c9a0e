#include "transfer/database_text_commands.h"
#include "history/append_question.h"
#include "platform/dao/change_log.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/file_choosers.h"
#include "db/file_requests.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/slot_database.h"
#include "maintenance/maintenance_common.h"
#include "platform/dao/bulk_copy.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/line_ends.h"
#include "platform/text/text_codec.h"
#include "platform/text/text_file_writer.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "transfer/database_text.h"
#include "transfer/transfer_batch.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace {

// --- Stored values from the text's fields -----------------------------------

enum class Conv { Text, Upper, Color, Rarity, Type, LeadingNumber, IntegerOrNull, CurrencyOrNull, PrintFormat };

Conv conversionOf(DatabaseKind kind, const QString& field)
{
    auto is = [&field](const char* n) { return field.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("PrintFormat"))
        return Conv::PrintFormat;
    if (is("Value"))
        return Conv::CurrencyOrNull;
    if (kind == DatabaseKind::Deck && (is("Qty") || is("Mana")))
        return Conv::LeadingNumber;
    if (is("Qty") || is("Buy") || is("Sell") || is("Used") || is("Sideboard") || is("Seq") || is("Mana"))
        return Conv::IntegerOrNull;
    if (kind == DatabaseKind::Deck || kind == DatabaseKind::Inventory) {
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

int sizeOf(DatabaseKind kind, const QString& field)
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
    // A plain number ("12", "-0.25"), the usual case, read at once.
    const QString t = text.trimmed();
    if (!t.isEmpty() && t.size() < 32) {
        char digits[32];
        bool plain = true;
        for (qsizetype i = 0; i < t.size() && plain; ++i) {
            const char16_t c = t.at(i).unicode();
            plain = (c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0);
            digits[i] = char(c);
        }
        double d = 0;
        if (plain && std::from_chars(digits, digits + t.size(), d, std::chars_format::fixed).ptr == digits + t.size())
            return d;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        typeMismatch();
    return d;
}

// A print format as its code (PrintFormatCode: "Foil" is "F", "" is "NF");
// one that names none refuses its line (3317), never stored as it stands.
QString printFormatOf(const QString& text)
{
    const std::optional<QString> code = PrintFormatCode(text);
    if (!code)
        throw VbError(vberr::ValidationRule, PrintFormatRefusal(text));
    return *code;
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
        return printFormatOf(text);
    }
    return QVariant();
}

// --- The same rules on a field's UTF-8 bytes ---------------------------------

// The bytes of the first n characters of a text, counted as the program
// counts a text's length (a character past the basic plane counts two); the
// whole text when n is 0. A character the limit would cut is left out.
std::string_view firstUnits(std::string_view v, int n)
{
    if (n <= 0)
        return v;
    size_t i = 0;
    for (int units = 0; i < v.size();) {
        const unsigned char c = static_cast<unsigned char>(v[i]);
        const int width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += width == 4 ? 2 : 1;
        if (units > n)
            return v.substr(0, i);
        i += size_t(width);
    }
    return v;
}

bool isAscii(std::string_view v)
{
    for (const char c : v)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

QString textOf(std::string_view v)
{
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// Whether a field holds nothing but blanks (as QString::trimmed sees them).
bool blank(std::string_view v)
{
    for (const char c : v)
        if (!isAsciiSpace(c))
            return isAscii(v) ? false : textOf(v).trimmed().isEmpty();
    return true;
}

double strictNumber(std::string_view text)
{
    // A plain number ("12", "-0.25"), the usual case, read at once.
    std::string_view t = text;
    while (!t.empty() && isAsciiSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isAsciiSpace(t.back()))
        t.remove_suffix(1);
    if (!t.empty() && t.size() < 32) {
        bool plain = true;
        for (size_t i = 0; i < t.size() && plain; ++i)
            plain = (t[i] >= '0' && t[i] <= '9') || t[i] == '.' || (t[i] == '-' && i == 0);
        double d = 0;
        if (plain && std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::fixed).ptr == t.data() + t.size())
            return d;
    }
    return strictNumber(textOf(text));
}

// Position (0-based) of the field that names the card in messages.
int namePosition(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Deck:
        return 1;
    case DatabaseKind::Inventory:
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
    // A problem of a line; those shown are the first by line (a problem
    // found after later lines takes its place among them).
    void Add(int line, const QString& what)
    {
        ++count_;
        const auto at = std::upper_bound(shown_.begin(), shown_.end(), line,
                                         [](int l, const std::pair<int, QString>& p) { return l < p.first; });
        if (at == shown_.end() && shown_.size() >= size_t(DatabaseTextProblemsShown))
            return;
        shown_.insert(at, {line, what});
        if (shown_.size() > size_t(DatabaseTextProblemsShown))
            shown_.pop_back();
    }
    int Count() const { return count_; }
    QString Summary() const
    {
        QString text = QString::number(count_) + (count_ == 1 ? QStringLiteral(" line could not be imported:")
                                                               : QStringLiteral(" lines could not be imported:"));
        for (const auto& [line, what] : shown_)
            text += CR + QStringLiteral("    ") + QStringLiteral("Line %1: ").arg(line) + what;
        if (size_t(count_) > shown_.size())
            text += CR + QStringLiteral("    ... and ") + QString::number(count_ - qsizetype(shown_.size())) +
                    QStringLiteral(" more");
        return text;
    }

private:
    int count_ = 0;
    std::vector<std::pair<int, QString>> shown_;
};

} // namespace

// --- Export ------------------------------------------------------------------

RowsOutcome WriteDatabaseText(AppState& state, const QString& source, DatabaseKind kind, const QString& selectSql,
                              const QString& target)
{
    int count = 0;
    const BatchEnd end = RunTextExport(state, QStringLiteral("Exporting..."), source,
                                       [&](const DatabasePtr& db, TextFileWriter& out) {
        // Read once from front to back: one statement walks the rows,
        // reading only the fields the lines hold.
        RecordsetPtr rs = db->OpenWalk(selectSql, DatabaseTextFieldNames(kind), RecordsetOption::ReadOnly);
        if (!out.Open(target, TextFileWriter::Mode::Replace))
            throw VbError(vberr::PathAccess, out.ErrorString());
        out.WriteLine(DatabaseTextHeader(kind));
        const std::vector<DatabaseTextColumn> columns = DatabaseTextColumns(kind, *rs);
        std::string line;
        ProgressTicker ticker(state);
        ProgressStep(state);
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
            while (!rs->Eof()) {
                line.clear();
                AppendDatabaseTextLine(line, kind, *rs, columns);
                line += "\r\n";
                if (!out.WriteBytes(QByteArrayView(line.data(), qsizetype(line.size()))))
                    throw VbError(vberr::PathAccess, out.ErrorString());
                rs->MoveNext();
                ++count;
                if (ticker.TickWith([&] { return QStringLiteral("Exporting... #") + QString::number(count); }))
                    return false;
            }
        }
        rs->Close();
        return true;
    });
    if (!end.Failure.isEmpty())
        return {-1, Outcome::FailedWith(QStringLiteral("Export Error") + CR + end.Failure, end.ErrorNumber)};
    if (end.Cancelled)
        return {-1, Outcome::StoppedWith(QStringLiteral("Export To Text canceled"), msgstyle::Exclamation)};
    return {count, Outcome::Finished()};
}

Outcome ExportDatabaseToText(AppState& state, CommandQuestions& questions, const ExportEditionChooser& chooseEditions)
{
    const FileChoice chosenSource =
        questions.ChooseFile(OpenFileRequest(state, QStringLiteral("Choose a database to export"), 0), false);
    if (!chosenSource.Chosen())
        return chosenSource.End;
    const QString& source = chosenSource.Path;
    // The suggestion: the database's own name without its extension.
    QString suggestion;
    const QString fileName = GetFileName(source);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        suggestion = source.left(source.size() - (fileName.size() - dot));
    const FileChoice chosenTarget = questions.ChooseFile(
        SaveFileRequest(state, QStringLiteral("Choose a comma-delimited text file to save to"), QString(), suggestion),
        true);
    if (!chosenTarget.Chosen())
        return chosenTarget.End;
    const QString& target = chosenTarget.Path;
    // A file of no kind is named as such, never passed over without a word.
    const CardFileKind found = CardFileKindOf(source);
    const DatabaseKind kind = found.Kind;
    if (kind == DatabaseKind::None)
        return NoKindRefusal(source, found);
    QString sql = QStringLiteral("SELECT * FROM Cards ");
    if (kind != DatabaseKind::Language) {
        const std::optional<QString> chosen = chooseEditions ? chooseEditions(state) : std::nullopt;
        if (!chosen)
            return Outcome::StoppedWith(QStringLiteral("Export To Text canceled"), msgstyle::Exclamation);
        sql = *chosen;
    }
    const int16_t flags = CloseDatabaseFile(state, source, questions);
    const RowsOutcome written = WriteDatabaseText(state, source, kind, sql, target);
    ReopenDatabases(state, flags, 0, source, questions);
    if (written.Rows < 0)
        return written.End;
    return Outcome::FinishedWith(QStringLiteral("Conversion complete") + CR + QString::number(written.Rows) +
                                     QStringLiteral(" records were written"),
                                 msgstyle::Information);
}

// --- Import ------------------------------------------------------------------

// The page cache, in KiB, while the rows are stored in a file that has its
// indexes (the primary key takes its entries in the text's order, so a
// larger cache saves reading its pages again; this one keeps the whole
// import of a large file within the memory of a small machine), while they
// are stored in a new file (its indexes are made after the rows, so the rows
// only ever add pages at the table's end: SQLite's own default serves), and
// while a new file's indexes are made after its rows.
constexpr int kImportCacheKiB = 16 * 1024;
constexpr int kNewFileImportCacheKiB = 2048;
constexpr int kIndexSortCacheKiB = 2048;

namespace {

// Whether the header line of a text file says it holds records of `kind`:
// Done, or the refusal that names what it is not.
Outcome headerCheck(const QString& header, DatabaseKind kind)
{
    const int headerKind = DatabaseTextKindOfHeader(header);
    if (headerKind < 0)
        return Outcome::RefusedBecause(QStringLiteral("The selected Import File is not a valid text file."));
    if (KindFromNumber(headerKind) != kind) {
        static const char* const names[] = {"", "Deck", "Inventory", "Master", "Language"};
        return Outcome::RefusedBecause(QStringLiteral("The selected Import File is not a valid %1 text file.")
                                           .arg(QString::fromLatin1(names[KindIndex(kind)])));
    }
    return Outcome::Finished();
}

// The text file of an import, opened and checked to hold records of `kind`;
// null, with why in `why`, when it cannot be imported.
std::unique_ptr<DatabaseTextReader> openImportText(DatabaseKind kind, const QString& textPath, Outcome& why)
{
    // The file is read as the records are stored, never whole.
    QString openError;
    std::unique_ptr<DatabaseTextReader> file = OpenDatabaseTextFile(textPath, &openError);
    if (!file) {
        why = Outcome::FailedWith(QStringLiteral("Import Error") + CR + openError);
        return nullptr;
    }
    why = headerCheck(file->ReadHeader(), kind);
    if (!why.Done())
        return nullptr;
    return file;
}

// The records of a database text file stored as rows of a card file's Cards
// table; the lines that cannot be stored are counted in Problems.
class TextImport {
public:
    TextImport(AppState& state, DatabaseKind kind, DatabaseTextReader& reader) : state_(state), kind_(kind), reader_(reader)
    {
        for (const DatabaseTextField& f : DatabaseTextOrder(kind)) {
            const QString name = QString::fromLatin1(f.Name);
            rules_.push_back(FieldRule{name, conversionOf(kind, name), sizeOf(kind, name)});
        }
    }

    // Stores every record; false when the user cancelled. A new file
    // (`newFile`) gets its indexes after its rows.
    bool Run(const DatabasePtr& db, bool newFile);

    int Count = 0;
    ImportProblems Problems;

private:
    void storeRecord(RowAppender& rows);
    // Sets the row's fields; false when the row cannot be stored at all.
    bool setFields(RowAppender& rows, int lineNumber);
    // Gives the row field i's value (or leaves it Null); raises what the
    // field cannot take.
    void setField(RowAppender& rows, size_t i);
    void setText(RowAppender& rows, size_t i, std::string_view text);
    // The card's name as the line gives it.
    QString cardName() const { return textOf(fields_[size_t(namePosition(kind_))]); }
    void addFailure(int lineNumber, const QString& cardName, const VbError& e);
    void addDuplicate(int lineNumber, const QString& cardName);
    // A row stored while the key is set aside: where it came from.
    void noteStored(Bookmark row, int lineNumber);
    // Makes the key set aside again; the rows it refuses are told as
    // duplicates, as if refused as they came.
    void restoreKey(const DatabasePtr& db, const AsideIndex& key);

    AppState& state_;
    const DatabaseKind kind_;
    DatabaseTextReader& reader_;
    std::vector<FieldRule> rules_;
    // The record's fields, pieces of the reader's text; a value made of one
    // (cut and upper-cased, normalized) where it needs bytes of its own.
    std::vector<std::string_view> fields_;
    std::vector<std::string> made_;
    // Per rule: the field's place among the values given (-1: the table has
    // no such field), and its length limit in the table (0: none, or none
    // the rule's own cut could pass).
    std::vector<int> places_;
    std::vector<int> tableSizes_;
    // While the key is set aside: each stored row's line (by rowid), and the
    // card name as the text gave it where it was stored cut. The lines are
    // kept as runs of rows whose line is their rowid and the same offset
    // (one run for a file of one line a row).
    bool keyAside_ = false;
    struct LineRun {
        Bookmark FirstRow;
        qint64 Offset;  // line - rowid
    };
    std::vector<LineRun> lineRuns_;
    int lineOf(Bookmark row) const;
    std::unordered_map<Bookmark, QString> longNames_;
};

bool TextImport::Run(const DatabasePtr& db, bool newFile)
{
    // Each record's values go straight to the engine, bound where they stand.
    RowAppender rows(db, QStringLiteral("Cards"));
    for (const FieldRule& r : rules_) {
        const int at = rows.Field(r.Name);
        places_.push_back(at);
        // (A text the rule cuts to the table's length or less needs no look.)
        const int size = at < 0 || rows.Definition(at).Type != FieldType::Text ? 0 : rows.Definition(at).Size;
        tableSizes_.push_back(r.Size > 0 && r.Size <= size ? 0 : size);
    }
    made_.resize(rules_.size());
    // A new file gets its indexes after its rows, each made then in one
    // sorted pass, not entry by entry in the text's order: its key (a key
    // that refuses duplicates then takes out the rows it would have refused
    // as they came, told as such) and its grid-order index.
    const bool orderIndexLater = newFile && HasGridOrderIndex(db);
    if (orderIndexLater)
        db->Execute(QStringLiteral("DROP INDEX [%1]").arg(QLatin1String(GridOrderIndexName)));
    AsideIndex key;
    if (const CardIndexDef* index = newFile ? CardsIndex(kind_) : nullptr)
        key = db->SetIndexAside(QStringLiteral("Cards.") + QLatin1String(index->Name));
    keyAside_ = key.Set();
    // (The transaction gives the connection its own setting back.)
    db->Execute(QStringLiteral("PRAGMA cache_size = -%1").arg(newFile ? kNewFileImportCacheKiB : kImportCacheKiB));
    const int fieldCount = int(rules_.size());
    ProgressTicker ticker(state_);
    ProgressStep(state_);
    while (!reader_.AtEnd()) {
        const int taken = reader_.NextRecord(fieldCount, fields_);
        if (taken != fieldCount) {
            // An empty line is nothing; a line with too few fields is left
            // out and told in the summary.
            if (taken > 0)
                Problems.Add(reader_.LineNumber(), QStringLiteral("%1 fields where %2 are expected").arg(taken).arg(fieldCount));
            continue;
        }
        storeRecord(rows);
        if (ticker.TickWith([&] { return QStringLiteral("Importing... #") + QString::number(Count); }))
            return false;
    }
    if (keyAside_ || orderIndexLater) {
        // The engine sorts an index's entries in as much memory as the page
        // cache may hold: a small cache keeps that bounded (the pages the
        // rows left in it make room for the sort). The transaction gives the
        // connection its own setting back.
        db->Execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kIndexSortCacheKiB));
    }
    if (keyAside_)
        restoreKey(db, key);
    if (orderIndexLater)
        EnsureGridOrderIndex(db, kind_);
    return true;
}

void TextImport::noteStored(Bookmark row, int lineNumber)
{
    if (row < 1)
        return;
    if (lineRuns_.empty() || lineRuns_.back().Offset != lineNumber - row)
        lineRuns_.push_back({row, lineNumber - row});
    const size_t at = size_t(namePosition(kind_));
    const FieldRule& name = rules_[at];
    if (name.Size > 0 && firstUnits(fields_[at], name.Size).size() < fields_[at].size())
        longNames_[row] = cardName();
}

int TextImport::lineOf(Bookmark row) const
{
    // The last run that starts at or before the row (rows are stored in
    // rowid order, so the runs are in that order too).
    const auto after = std::upper_bound(lineRuns_.begin(), lineRuns_.end(), row,
                                        [](Bookmark r, const LineRun& run) { return r < run.FirstRow; });
    return after == lineRuns_.begin() ? 0 : int(row + std::prev(after)->Offset);
}

void TextImport::restoreKey(const DatabasePtr& db, const AsideIndex& key)
{
    const std::vector<RefusedRow> refused = db->RestoreIndex(key, rules_[size_t(namePosition(kind_))].Name);
    for (const RefusedRow& row : refused) {
        const auto longName = longNames_.find(row.Rowid);
        const int line = lineOf(row.Rowid);
        addDuplicate(line, longName != longNames_.end() ? longName->second : row.Text);
        --Count;
    }
    keyAside_ = false;
    lineRuns_ = {};
    longNames_.clear();
}

void TextImport::storeRecord(RowAppender& rows)
{
    const int lineNumber = reader_.LineNumber();
    if (!setFields(rows, lineNumber)) {
        rows.Clear();
        return;
    }
    try {
        const Bookmark row = rows.Append();
        ++Count;
        if (keyAside_)
            noteStored(row, lineNumber);
    } catch (const VbError& e) {
        rows.Clear();
        // Only a refusal of this row is passed over: an error of the disk or
        // the file ends the import, and nothing of it is kept.
        if (!IsRowRefusal(e))
            throw;
        if (e.number() != vberr::DuplicateKey) {
            addFailure(lineNumber, cardName(), e);
            return;
        }
        addDuplicate(lineNumber, cardName());
    }
}

void TextImport::addDuplicate(int lineNumber, const QString& cardName)
{
    Problems.Add(lineNumber, (cardName.isEmpty() ? QStringLiteral("Card already in database.")
                                                 : QStringLiteral("Card already in database '") + cardName +
                                                       QStringLiteral("'.")) +
                                 QStringLiteral(" You cannot have duplicates in this database."));
}

bool TextImport::setFields(RowAppender& rows, int lineNumber)
{
    for (size_t i = 0; i < rules_.size(); ++i) {
        try {
            setField(rows, i);
        } catch (const VbError& e) {
            if (e.number() == vberr::TypeMismatch) {
                Problems.Add(lineNumber, QStringLiteral("Could not update this card: ") + cardName());
                return false;
            }
            // A print format that is none: the card is left out, not stored
            // where no filter would show it.
            if (rules_[i].How == Conv::PrintFormat && e.number() == vberr::ValidationRule) {
                Problems.Add(lineNumber, QStringLiteral("Could not update this card: ") + cardName() +
                                             QStringLiteral(". ") + e.description());
                return false;
            }
            // The field stays Null; the rest of the row is stored.
            addFailure(lineNumber, cardName(), e);
        }
    }
    return true;
}

void TextImport::setText(RowAppender& rows, size_t i, std::string_view text)
{
    if (places_[i] < 0)
        dao::raise(vberr::ItemNotFound);
    // A text longer than the table's field takes is refused (the field stays Null).
    if (tableSizes_[i] > 0 && firstUnits(text, tableSizes_[i]).size() < text.size())
        dao::raise(vberr::FieldTooSmall);
    rows.SetText(places_[i], text);
}

void TextImport::setField(RowAppender& rows, size_t i)
{
    const FieldRule& rule = rules_[i];
    const std::string_view text = fields_[i];
    std::string& made = made_[i];
    switch (rule.How) {
    case Conv::Text:
        setText(rows, i, firstUnits(text, rule.Size));
        return;
    case Conv::PrintFormat:
        if (text == "NF" || text == "F") {
            setText(rows, i, text);
            return;
        }
        made = printFormatOf(textOf(text)).toStdString();
        setText(rows, i, made);
        return;
    case Conv::Upper:
        if (isAscii(text)) {
            made.assign(firstUnits(text, rule.Size));
            for (char& c : made)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            setText(rows, i, made);
            return;
        }
        [[fallthrough]];
    case Conv::Color:
    case Conv::Rarity:
    case Conv::Type:
        // The rules that work on characters, as for any text.
        made = storedValue(rule, textOf(text)).toString().toStdString();
        setText(rows, i, made);
        return;
    case Conv::LeadingNumber:
    case Conv::IntegerOrNull: {
        if (rule.How == Conv::IntegerOrNull && blank(text))
            return;  // left Null
        const int v = rule.How == Conv::LeadingNumber ? storedValue(rule, textOf(text)).toInt() : int(vb::CInt(strictNumber(text)));
        if (places_[i] < 0)
            dao::raise(vberr::ItemNotFound);
        rows.SetInteger(places_[i], v);
        return;
    }
    case Conv::CurrencyOrNull: {
        if (blank(text))
            return;  // left Null
        const double d = strictNumber(text);
        if (!std::isfinite(d) || std::fabs(d) > 922337203685477.0)
            dao::raise(vberr::Overflow);
        if (places_[i] < 0)
            dao::raise(vberr::ItemNotFound);
        rows.SetReal(places_[i], std::round(d * 10000.0) / 10000.0);
        return;
    }
    }
}

void TextImport::addFailure(int lineNumber, const QString& cardName, const VbError& e)
{
    Problems.Add(lineNumber, errorDuringCard(cardName, e.description()).replace(CR, QStringLiteral(": ")));
}

// How an import that ran ended, with what the user is told.
Outcome importEnding(const BatchEnd& end, const TextImport& import)
{
    if (end.Cancelled)
        return Outcome::StoppedWith(QStringLiteral("Import canceled") + CR + QStringLiteral("No cards were added"),
                                    msgstyle::Exclamation);
    if (import.Problems.Count() == 0)
        return Outcome::FinishedWith(QStringLiteral("Conversion complete") + CR + QString::number(import.Count) +
                                         QStringLiteral(" cards were added"),
                                     msgstyle::Information);
    return Outcome::FinishedWith(QStringLiteral("Conversion complete") + CR + QString::number(import.Count) +
                                     QStringLiteral(" cards were added") + CR + CR + import.Problems.Summary(),
                                 msgstyle::Exclamation);
}

// The records of a text file of the kind that the import would store (those
// that give every field); -1 when it cannot be read.
qint64 importRecordsIn(DatabaseKind kind, const QString& textPath)
{
    Outcome why;
    const std::unique_ptr<DatabaseTextReader> file = openImportText(kind, textPath, why);
    if (!file)
        return -1;
    const int fieldCount = int(DatabaseTextOrder(kind).size());
    std::vector<std::string_view> fields;
    qint64 n = 0;
    while (!file->AtEnd())
        if (file->NextRecord(fieldCount, fields) == fieldCount)
            ++n;
    return n;
}

} // namespace

RowsOutcome ImportTextFile(AppState& state, CommandQuestions& questions, DatabaseKind Kind, const QString& textPath,
                           const QString& target)
{
    const dao::RecordedStep step(QStringLiteral("Text Import"));
    Outcome why;
    const std::unique_ptr<DatabaseTextReader> file = openImportText(Kind, textPath, why);
    if (!file)
        return {-1, why};
    const bool existed = FileExists(target);
    const Outcome takes = existed ? TargetKindCheck(Kind, target) : Outcome::Finished();
    if (!takes.Done())
        return {-1, takes};
    const int16_t flags = CloseDatabaseFile(state, target, questions);
    // A new file is built under a name of its own, where nothing else sees
    // it until it is complete.
    const QString building = BuildingName(target, existed);
    TextImport import(state, Kind, *file);
    BatchEnd end = RunBatch(state, {QStringLiteral("Importing..."), building, TransactionGuard::Writes::Bulk, -1, existed ? DatabaseKind::None : Kind},
                            [&](const DatabasePtr& db) { return import.Run(db, !existed); });
    SettleBuiltFile(end, existed, building, target);
    if (!end.Failure.isEmpty()) {
        ReopenDatabases(state, flags, 0, target, questions);
        return {-1, Outcome::FailedWith(QStringLiteral("Import Error") + CR + end.Failure, end.ErrorNumber)};
    }
    // A new database whose import was cancelled was never made: nothing to show.
    ReopenDatabases(state, flags, existed || end.Complete() ? -1 : 0, target, questions);
    return {end.Cancelled ? -1 : import.Count, importEnding(end, import)};
}

Outcome ImportTextToDatabase(AppState& state, CommandQuestions& questions, DatabaseKind Kind)
{
    if (Kind < DatabaseKind::Deck || Kind > DatabaseKind::Language)
        return Outcome::Stopped();
    const FileChoice text = questions.ChooseFile(
        OpenFileRequest(state, QStringLiteral("Choose a text file to load (Comma-Delimited)"), -1), false);
    if (!text.Chosen())
        return text.End;
    const QString& textPath = text.Path;
    // The header is checked before the target is asked for.
    {
        QFile f(textPath);
        if (!f.open(QIODevice::ReadOnly))
            return Outcome::FailedWith(QStringLiteral("Import Error") + CR + f.errorString());
        const Outcome header = headerCheck(DatabaseTextReader(textcodec::Decode(f.readLine())).ReadHeader(), Kind);
        if (!header.Done())
            return header;
    }
    static const char* const titles[] = {"", "Choose a Deck to create/append", "Choose an Inventory to create/append",
                                         "Choose a Master DB to create/append", "Choose a Language DB to create/append"};
    // A file that holds rows is added to only when the user says so; the
    // file proposed is a new one (never the file the text was made from).
    const FileChoice target = ChooseFileToAddTo(
        questions,
        SaveFileRequest(state, QString::fromLatin1(titles[KindIndex(Kind)]), CardDatabaseFilter(),
                        textPath),
        true, [&] { return RowsToAdd{importRecordsIn(Kind, textPath), GetFileName(textPath)}; });
    if (!target.Chosen())
        return target.End;
    return ImportTextFile(state, questions, Kind, textPath, target.Path).End;
}
