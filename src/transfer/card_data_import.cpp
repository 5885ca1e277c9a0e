#include "transfer/card_data_import.h"

#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/services.h"
#include "app/path_helpers.h"
#include "app/settings_file.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/master_list.h"
#include "db/reference_databases.h"
#include "history/change_history.h"
#include "maintenance/file_switch.h"
#include "maintenance/maintenance_common.h"
#include "platform/dao/bulk_copy.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/line_ends.h"
#include "platform/text/text_file_writer.h"
#include "platform/text/vb_error.h"
#include "transfer/card_data.h"
#include "transfer/card_data_file.h"
#include "transfer/card_data_rows.h"
#include "transfer/transfer_batch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// The page cache of the new files while their rows go in, and while their
// keys are made in one sorted pass.
constexpr int kImportCacheKiB = 64 * 1024;
constexpr int kIndexSortCacheKiB = 16 * 1024;

std::string keyOf(std::string_view name, std::string_view edition)
{
    std::string k = FoldedKey(name);
    k += '\x1f';
    k += FoldedKey(edition);
    return k;
}

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

std::string_view bytes(const dao::StoredValue& v) { return std::string_view(v.Data, size_t(v.Size)); }

// The user's fields of a master row the data may update.
struct UserFields {
    std::optional<double> Value;
    std::string Misc, Picture, PrintFormat;
    bool Used = false;
};

// A language database row in the making.
struct ForeignRow {
    std::string Name;
    std::array<std::string, ForeignColumns> Names;
    std::array<int, ForeignColumns> Rank{};
    std::string Note;
    bool FromData = false;
};

const char* const kMasterFields[] = {"Name", "Color", "Rarity", "Edition", "P/T", "Value", "Type", "Cost", "Artist",
                                     "Text", "Flavor", "Tourney", "Misc", "Picture", "Mana", "Seq", "PrintFormat"};
// The master fields by their place in kMasterFields.
enum MasterField {
    FName, FColor, FRarity, FEdition, FPT, FValue, FType, FCost, FArtist,
    FText, FFlavor, FTourney, FMisc, FPicture, FMana, FSeq, FPrintFormat, MasterFieldCount
};

// The three new files of an import, each in its own transaction.
struct BuiltFile {
    QString Target, Building;
    DatabasePtr Db;
    std::unique_ptr<TransactionGuard> Tx;
    AsideIndex Key;
};

class Import {
public:
    Import(AppState& state, const CardDataRequest& request, const QStringList& files, TextFileWriter& log)
        : editions_(state.EditionDefs), editionCount_(state.EditionCount), state_(state), request_(request),
          files_(files), log_(log)
    {
    }

    // The whole reading and writing, inside the master's batch; false when
    // the user cancelled or the data was refused (Refused says why).
    bool Run(const DatabasePtr& master, BuiltFile& rulings, BuiltFile& language, const QString& oldMaster,
             const QString& oldRulings, const QString& oldLanguage);

    CardDataImportCounts Counts;
    QString Refused;
    std::vector<EditionInfo> editions_;
    int editionCount_ = 0;

private:
    void logLine(const QString& line)
    {
        log_.WriteLine(line);
        ++Counts.NotRead;
    }
    // The row appended; false, and logged with the words refused() gives,
    // when its file refuses it.
    bool appended(RowAppender& rows, const std::function<QString()>& refused)
    {
        try {
            rows.Append();
            return true;
        } catch (const VbError& e) {
            if (!IsRowRefusal(e))
                throw;
            logLine(refused() + e.description());
            return false;
        }
    }
    static QString placeOf(const QString& fileName, const std::string& set, const CardDataCard* card)
    {
        QString at = fileName;
        if (card && card->Place.Line > 0)
            at += QStringLiteral(", line %1").arg(card->Place.Line);
        if (!set.empty())
            at += QStringLiteral(", set ") + qs(set);
        if (card)
            at += QStringLiteral(", card ") + qs(card->Name.empty() ? "number " + card->Number : card->Name);
        return at + QStringLiteral(": ");
    }
    // The edition code a set's printings are stored under; nullopt when the
    // table has no room for another edition.
    std::optional<QString> editionOf(const CardDataSet& set, const EditionLegality& legality);
    bool readOldMaster(const QString& path);
    void appendKeptMaster(RowAppender& rows, const QString& path);
    // place: where the printing stands in the data, for the log.
    void writePrinting(RowAppender& rows, const CardDataPrinting& p, const QString& edition, const std::function<QString()>& place);
    void writeRulings(RowAppender& rows, const CardDataPrinting& p);
    void keepForeign(const CardDataPrinting& p);
    void writeLanguage(const DatabasePtr& db, const QString& oldLanguage);
    void writeOldRulings(RowAppender& rows, const QString& path);

    AppState& state_;
    const CardDataRequest& request_;
    const QStringList& files_;
    TextFileWriter& log_;
    std::unordered_map<std::string, UserFields> old_;
    std::unordered_set<std::string> written_;        // master keys written from the data
    std::unordered_set<std::string> rulingsWritten_; // card names (folded)
    std::unordered_map<std::string, ForeignRow> foreign_;
    std::map<std::string, int> otherLanguages_;      // names in languages without a column
    std::unordered_set<std::string> setsRead_;       // edition codes (folded) filled so far
    int tokens_ = 0;
    std::array<int, MasterFieldCount> place_{};       // the master fields' places in the appender
    int rulingsName_ = -1, rulingsText_ = -1;         // the rulings fields' places
};

std::optional<QString> Import::editionOf(const CardDataSet& set, const EditionLegality& legality)
{
    const QString name = qs(set.Name).trimmed();
    const QString code = qs(set.Code).trimmed();
    // An edition of the configuration file keeps its code: found by name,
    // else by its code.
    for (int i = 0; i < editionCount_; ++i) {
        const EditionInfo& e = editions_[size_t(i)];
        if (e.UserEdition == 0 && !name.isEmpty() && e.Name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return e.Abbr;
    }
    for (int i = 0; i < editionCount_; ++i) {
        const EditionInfo& e = editions_[size_t(i)];
        if (e.UserEdition == 0 && e.Abbr.trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return e.Abbr;
    }
    for (int i = 0; i < editionCount_; ++i) {
        EditionInfo& e = editions_[size_t(i)];
        if (e.UserEdition == -1 && e.Abbr.trimmed().compare(code, Qt::CaseInsensitive) == 0) {
            e.Flags = legality.Flags;
            e.InPrint = legality.InPrint;
            return e.Abbr;
        }
    }
    // The settings file reads back no more than this many editions.
    if (editionCount_ >= MaxConfigEditions)
        return std::nullopt;
    EditionInfo added = UserEditionRow(name.isEmpty() ? code : name, code);
    added.Flags = legality.Flags;
    added.InPrint = legality.InPrint;
    if (size_t(editionCount_) >= editions_.size())
        editions_.resize(size_t(editionCount_) + 1);
    editions_[size_t(editionCount_)] = added;
    ++editionCount_;
    ++Counts.EditionsAdded;
    return code;
}

bool Import::readOldMaster(const QString& path)
{
    DatabasePtr db = OpenDatabase(path, false, true);
    RecordsetPtr rs = db->OpenWalk(QStringLiteral("Cards"),
                                   {QStringLiteral("Name"), QStringLiteral("Edition"), QStringLiteral("Value"),
                                    QStringLiteral("Misc"), QStringLiteral("Picture"), QStringLiteral("PrintFormat")});
    const int fName = rs->FieldIndex(QStringLiteral("Name")), fEdition = rs->FieldIndex(QStringLiteral("Edition")),
              fValue = rs->FieldIndex(QStringLiteral("Value")), fMisc = rs->FieldIndex(QStringLiteral("Misc")),
              fPicture = rs->FieldIndex(QStringLiteral("Picture")), fFormat = rs->FieldIndex(QStringLiteral("PrintFormat"));
    while (!rs->Eof()) {
        UserFields u;
        const dao::StoredValue value = fValue >= 0 ? rs->Stored(fValue) : dao::StoredValue{};
        if (value.IsNumber())
            u.Value = value.Number();
        if (fMisc >= 0)
            u.Misc = bytes(rs->Stored(fMisc));
        if (fPicture >= 0)
            u.Picture = bytes(rs->Stored(fPicture));
        if (fFormat >= 0)
            u.PrintFormat = bytes(rs->Stored(fFormat));
        old_.emplace(keyOf(bytes(rs->Stored(fName)), fEdition >= 0 ? bytes(rs->Stored(fEdition)) : std::string_view()),
                     std::move(u));
        rs->MoveNext();
    }
    rs->Close();
    db->Close();
    return true;
}

void Import::writePrinting(RowAppender& rows, const CardDataPrinting& p, const QString& edition,
                           const std::function<QString()>& place)
{
    const std::string ed = edition.toStdString();
    const std::string key = keyOf(p.Name, ed);
    if (!written_.insert(key).second) {
        logLine(place() + QStringLiteral("given twice in edition %1: the first is kept").arg(edition));
        return;
    }
    const auto text = [&](MasterField field, const std::string& v) {
        if (!v.empty())
            rows.SetText(place_[field], v);
    };
    text(FName, p.Name);
    text(FEdition, ed);
    text(FColor, p.Color);
    text(FRarity, p.Rarity);
    text(FPT, p.PT);
    text(FType, p.Type);
    text(FCost, p.Cost);
    text(FArtist, p.Artist);
    text(FText, p.Text);
    text(FFlavor, p.Flavor);
    text(FTourney, p.Tourney);
    rows.SetInteger(place_[FMana], p.Mana);
    rows.SetInteger(place_[FSeq], p.Seq);
    const auto old = old_.find(key);
    static const std::string nonFoil = "NF";
    if (old != old_.end()) {
        UserFields& u = old->second;
        u.Used = true;
        if (u.Value)
            rows.SetReal(place_[FValue], *u.Value);
        text(FMisc, u.Misc);
        text(FPicture, u.Picture);
        text(FPrintFormat, u.PrintFormat.empty() ? nonFoil : u.PrintFormat);
    } else {
        text(FPrintFormat, nonFoil);
    }
    if (!appended(rows, [&] { return place() + QStringLiteral("refused by the master list: "); })) {
        written_.erase(key);
        if (old != old_.end())
            old->second.Used = false;
        return;
    }
    if (old != old_.end())
        ++Counts.Updated;
    else
        ++Counts.Added;
}

void Import::writeRulings(RowAppender& rows, const CardDataPrinting& p)
{
    if (!p.Front || p.Front->Rulings.empty())
        return;
    if (!rulingsWritten_.insert(FoldedKey(p.CardName)).second)
        return;
    const std::string text = RulingsText(p.Front->Rulings);
    if (text.empty())
        return;
    rows.SetText(rulingsName_, p.CardName);
    rows.SetText(rulingsText_, text);
    if (appended(rows, [&] { return QStringLiteral("Rulings of %1 refused: ").arg(qs(p.CardName)); }))
        ++Counts.Rulings;
}

void Import::keepForeign(const CardDataPrinting& p)
{
    if (!p.Front || p.Front->ForeignNames.empty())
        return;
    ForeignRow* row = nullptr;
    for (const auto& [language, name] : p.Front->ForeignNames) {
        if (name.empty())
            continue;
        int rank = 0;
        const int column = ForeignColumnOf(language, &rank);
        if (column < 0) {
            ++otherLanguages_[language];
            continue;
        }
        if (!row) {
            ForeignRow& r = foreign_[FoldedKey(p.CardName)];
            if (r.Name.empty()) {
                r.Name = p.CardName;
                r.Rank.fill(99);
            }
            row = &r;
        }
        if (row->Names[size_t(column)].empty() || rank < row->Rank[size_t(column)]) {
            row->Names[size_t(column)] = name;
            row->Rank[size_t(column)] = rank;
        }
        row->FromData = true;
    }
}

void Import::appendKeptMaster(RowAppender& rows, const QString& path)
{
    QStringList columns;
    for (const char* f : kMasterFields)
        columns << QLatin1String(f);
    DatabasePtr db = OpenDatabase(path, false, true);
    RecordsetPtr rs = db->OpenWalk(QStringLiteral("Cards"), columns);
    std::vector<std::pair<int, int>> places;  // (source column, target field)
    for (int f = 0; f < MasterFieldCount; ++f) {
        const int from = rs->FieldIndex(columns[f]);
        if (from >= 0)
            places.emplace_back(from, place_[size_t(f)]);
    }
    const int fName = rs->FieldIndex(QStringLiteral("Name")), fEdition = rs->FieldIndex(QStringLiteral("Edition"));
    while (!rs->Eof()) {
        const std::string key =
            keyOf(bytes(rs->Stored(fName)), fEdition >= 0 ? bytes(rs->Stored(fEdition)) : std::string_view());
        const auto old = old_.find(key);
        if (old == old_.end() || !old->second.Used) {
            for (const auto& [from, to] : places) {
                const dao::StoredValue v = rs->Stored(from);
                switch (v.Kind) {
                case dao::StoredValue::Kinds::Null:
                    break;
                case dao::StoredValue::Kinds::Integer:
                    rows.SetInteger(to, v.Integer);
                    break;
                case dao::StoredValue::Kinds::Real:
                    rows.SetReal(to, v.Real);
                    break;
                default:
                    rows.SetText(to, bytes(v));
                    break;
                }
            }
            rows.Append();
            ++Counts.Kept;
        }
        rs->MoveNext();
    }
    rs->Close();
    db->Close();
}

void Import::writeOldRulings(RowAppender& rows, const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    DatabasePtr db = OpenDatabase(path, false, true);
    if (!db->HasTable(QStringLiteral("Rulings"))) {
        db->Close();
        return;
    }
    RecordsetPtr rs = db->OpenWalk(QStringLiteral("Rulings"), {QStringLiteral("Name"), QStringLiteral("Rulings")});
    const int fName = rs->FieldIndex(QStringLiteral("Name")), fRulings = rs->FieldIndex(QStringLiteral("Rulings"));
    while (!rs->Eof()) {
        const std::string_view name = bytes(rs->Stored(fName));
        const std::string_view text = fRulings >= 0 ? bytes(rs->Stored(fRulings)) : std::string_view();
        if (!name.empty() && !text.empty() && !rulingsWritten_.count(FoldedKey(name))) {
            rows.SetText(rulingsName_, name);
            rows.SetText(rulingsText_, text);
            rows.Append();
        }
        rs->MoveNext();
    }
    rs->Close();
    db->Close();
}

void Import::writeLanguage(const DatabasePtr& db, const QString& oldLanguage)
{
    RowAppender rows(db, QStringLiteral("Cards"));
    std::array<int, ForeignColumns> columns{};
    for (int c = 0; c < ForeignColumns; ++c)
        columns[size_t(c)] = rows.Field(QLatin1String(ForeignColumnNames[size_t(c)]));
    const int fName = rows.Field(QStringLiteral("Name")), fNote = rows.Field(QStringLiteral("Note"));
    const auto store = [&](const ForeignRow& r) {
        rows.SetText(fName, r.Name);
        for (int c = 0; c < ForeignColumns; ++c)
            if (!r.Names[size_t(c)].empty())
                rows.SetText(columns[size_t(c)], r.Names[size_t(c)]);
        if (!r.Note.empty())
            rows.SetText(fNote, r.Note);
        (void)appended(rows, [&] { return QStringLiteral("Foreign names of %1 refused: ").arg(qs(r.Name)); });
    };
    // The rows of the old file first: a name the data has takes the data's
    // names where it gives one, and keeps its note.
    if (QFileInfo::exists(oldLanguage)) {
        DatabasePtr old = OpenDatabase(oldLanguage, false, true);
        QStringList names{QStringLiteral("Name"), QStringLiteral("Note")};
        for (const char* c : ForeignColumnNames)
            names << QLatin1String(c);
        RecordsetPtr rs = old->OpenWalk(QStringLiteral("Cards"), names);
        std::array<int, ForeignColumns> from{};
        for (int c = 0; c < ForeignColumns; ++c)
            from[size_t(c)] = rs->FieldIndex(QLatin1String(ForeignColumnNames[size_t(c)]));
        const int oName = rs->FieldIndex(QStringLiteral("Name")), oNote = rs->FieldIndex(QStringLiteral("Note"));
        while (!rs->Eof()) {
            ForeignRow r;
            r.Name = bytes(rs->Stored(oName));
            if (oNote >= 0)
                r.Note = bytes(rs->Stored(oNote));
            for (int c = 0; c < ForeignColumns; ++c)
                if (from[size_t(c)] >= 0)
                    r.Names[size_t(c)] = bytes(rs->Stored(from[size_t(c)]));
            const auto data = foreign_.find(FoldedKey(r.Name));
            if (data != foreign_.end()) {
                for (int c = 0; c < ForeignColumns; ++c)
                    if (!data->second.Names[size_t(c)].empty())
                        r.Names[size_t(c)] = data->second.Names[size_t(c)];
                data->second.FromData = false;  // written here
            }
            if (!r.Name.empty())
                store(r);
            rs->MoveNext();
        }
        rs->Close();
        old->Close();
    }
    for (const auto& [key, r] : foreign_) {
        if (r.FromData)
            store(r);
    }
}

bool Import::Run(const DatabasePtr& master, BuiltFile& rulings, BuiltFile& language, const QString& oldMaster,
                 const QString& oldRulings, const QString& oldLanguage)
{
    readOldMaster(oldMaster);
    // The rows go in without their keys, which are made after them in one
    // sorted pass each.
    if (HasGridOrderIndex(master))
        master->Execute(QStringLiteral("DROP INDEX [%1]").arg(QLatin1String(GridOrderIndexName)));
    const AsideIndex masterKey = master->SetIndexAside(QStringLiteral("Cards.PrimaryKey"));
    master->Execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kImportCacheKiB));
    rulings.Key = rulings.Db->SetIndexAside(QStringLiteral("Rulings.PrimaryKey"));
    language.Key = language.Db->SetIndexAside(QStringLiteral("Cards.PrimaryKey"));

    RowAppender masterRows(master, QStringLiteral("Cards"));
    for (int f = 0; f < MasterFieldCount; ++f)
        place_[size_t(f)] = masterRows.Field(QLatin1String(kMasterFields[f]));
    RowAppender rulingsRows(rulings.Db, QStringLiteral("Rulings"));
    rulingsName_ = rulingsRows.Field(QStringLiteral("Name"));
    rulingsText_ = rulingsRows.Field(QStringLiteral("Rulings"));

    ProgressTicker ticker(state_);
    for (int f = 0; f < files_.size(); ++f) {
        const QString& file = files_[f];
        const QString fileName = QFileInfo(file).fileName();
        if (ticker.Tick(QStringLiteral("Reading ") + fileName + QStringLiteral("..."), true))
            return false;
        CardDataFile opened = OpenCardDataFile(file);
        if (!opened.Opened()) {
            Refused = fileName + QStringLiteral(": the file cannot be read: ") + opened.Failure;
            return false;
        }
        ++Counts.Files;
        bool cancelled = false;
        const CardDataRead read = ReadCardData(*opened.Source, [&](CardDataSet& set, double fraction) {
            const auto tick = [&] {
                cancelled = ticker.TickWith([&] {
                    return QStringLiteral("Reading ") + fileName + CR + QStringLiteral("Set ") + qs(set.Code) +
                           QStringLiteral(" (%1%)").arg(int(fraction * 100));
                });
                return !cancelled;
            };
            ++Counts.Sets;
            const CardDataSetRows rows = PrintingsOfSet(set, request_.OnlineOnly);
            tokens_ += rows.TokensLeftOut;
            const QString setPlace = fileName + QStringLiteral(", set ") + qs(set.Code) + QStringLiteral(": ");
            if (setsRead_.count(FoldedKey(set.Code))) {
                logLine(setPlace + QStringLiteral("the set was read before: not read again"));
                return tick();
            }
            setsRead_.insert(FoldedKey(set.Code));
            if (rows.OnlineLeftOut > 0 && rows.Printings.empty())
                logLine(setPlace + QStringLiteral("played only online: left out (%1 cards)").arg(rows.OnlineLeftOut));
            else if (rows.OnlineLeftOut > 0)
                logLine(setPlace + QStringLiteral("%1 cards played only online: left out").arg(rows.OnlineLeftOut));
            for (const CardDataCard* face : rows.FacesWithoutFront)
                logLine(placeOf(fileName, set.Code, face) +
                        QStringLiteral("a later face (side %1) whose first face the set lacks: not read").arg(qs(face->Side)));
            if (rows.Printings.empty()) {
                if (rows.OnlineLeftOut == 0)
                    logLine(setPlace + QStringLiteral("holds no cards (%1 tokens): nothing to read").arg(rows.TokensLeftOut));
            } else {
                const std::optional<QString> edition = editionOf(set, EditionLegalityOf(rows.Printings));
                if (!edition) {
                    logLine(setPlace + QStringLiteral("the edition table is full (%1 editions): its %2 printings are not read")
                                           .arg(MaxConfigEditions)
                                           .arg(rows.Printings.size()));
                } else {
                    for (const CardDataPrinting& p : rows.Printings) {
                        writePrinting(masterRows, p, *edition, [&] { return placeOf(fileName, set.Code, p.Front); });
                        writeRulings(rulingsRows, p);
                        keepForeign(p);
                    }
                }
            }
            return tick();
        });
        if (cancelled)
            return false;
        if (read.Problem.Found()) {
            Refused = read.Problem.Message(fileName);
            return false;
        }
    }
    if (ticker.Tick(QStringLiteral("Writing the master list..."), true))
        return false;
    appendKeptMaster(masterRows, oldMaster);
    writeOldRulings(rulingsRows, oldRulings);
    writeLanguage(language.Db, oldLanguage);
    for (const auto& [key, row] : foreign_) {
        int n = 0;
        for (const std::string& name : row.Names)
            n += name.empty() ? 0 : 1;
        Counts.ForeignNames += n;
        Counts.ForeignCards += n > 0 ? 1 : 0;
    }
    if (tokens_ > 0)
        logLine(QStringLiteral("%1 tokens: left out").arg(tokens_));
    for (const auto& [language, n] : otherLanguages_)
        logLine(QStringLiteral("%1 names in %2: the language database has no column for it").arg(n).arg(qs(language)));

    if (ticker.Tick(QStringLiteral("Making the keys..."), true))
        return false;
    for (const DatabasePtr& db : {master, rulings.Db, language.Db})
        db->Execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kIndexSortCacheKiB));
    for (const RefusedRow& r : master->RestoreIndex(masterKey, QStringLiteral("Name")))
        logLine(QStringLiteral("%1: given twice: the first is kept").arg(r.Text));
    rulings.Db->RestoreIndex(rulings.Key, QStringLiteral("Name"));
    language.Db->RestoreIndex(language.Key, QStringLiteral("Name"));
    EnsureGridOrderIndex(master, DatabaseKind::Master);
    return !ticker.Tick(QStringLiteral("Finishing..."), true);
}

// A new file built beside the file target names (through symbolic links),
// under a temporary name of ours.
BuiltFile newFileBeside(const QString& target)
{
    BuiltFile f;
    f.Target = target;
    QDir().mkpath(QFileInfo(FileNamedBy(target)).absolutePath());
    f.Building = TemporaryBeside(target);
    return f;
}

} // namespace

CardDataImportResult ImportCardData(AppState& state, CommandQuestions& questions, const CardDataRequest& request)
{
    CardDataImportResult result;
    const QString masterPath = state.Slots.Master().Path();
    if (masterPath.isEmpty()) {
        result.End = Outcome::RefusedBecause(QStringLiteral("There is no Master Database defined.") + CR +
                                                 QStringLiteral("You must load a Master Database first."),
                                             msgstyle::Information);
        return result;
    }
    QStringList files;
    const QFileInfo chosen(request.Path);
    if (chosen.isDir()) {
        files = CardDataFilesOf(request.Path);
        if (files.isEmpty()) {
            result.End = Outcome::RefusedBecause(request.Path + QStringLiteral(" holds no card data files (.json, .json.gz, "
                                                                               ".json.xz, .json.bz2 or .zip)."));
            return result;
        }
    } else if (chosen.isFile()) {
        files << request.Path;
    } else {
        result.End = Outcome::RefusedBecause(request.Path + QStringLiteral(" does not exist."));
        return result;
    }
    const CardFileKindFound kind = CheckedCardFileKind(masterPath);
    if (!kind.End.Done()) {
        result.End = kind.End;
        return result;
    }
    if (kind.Kind != DatabaseKind::Master) {
        result.End = Outcome::RefusedBecause(masterPath + QStringLiteral(" is not a master list."));
        return result;
    }

    const QString rulingsPath = DataFilePath(state.AppDir, QStringLiteral("Rulings.Dat"));
    const QString languagePath = DataFilePath(state.AppDir, QStringLiteral("Language.mdb"));
    const QStringList targets = {masterPath, rulingsPath, languagePath};
    // The files are closed where the program holds them while the new ones
    // are built, and opened again however the import ends. Nothing is built
    // for a file another program holds: it would not be replaced.
    FilesClosed closed(state, questions, targets);
    std::vector<FileAsFound> found;
    for (const QString& target : targets) {
        if (QFileInfo::exists(FileNamedBy(target))) {
            if (const QString held = HeldElsewhereRefusal(target); !held.isEmpty()) {
                result.End = Outcome::RefusedBecause(held + CR + QStringLiteral("Nothing was changed."), msgstyle::Exclamation);
                return result;
            }
        }
        found.push_back(FindFileAsItIs(FileNamedBy(target)));
    }
    BuiltFile rulings = newFileBeside(rulingsPath);
    BuiltFile language = newFileBeside(languagePath);
    const BuiltFile masterNew = newFileBeside(masterPath);

    result.LogPath = state.AppDir + QStringLiteral("CardDataErr.txt");
    TextFileWriter log;
    QFile::remove(result.LogPath);
    log.Open(result.LogPath);
    log.WriteLine(QStringLiteral("Log of the card data import: what was not read, and why"));
    log.WriteLine();

    Import import(state, request, files, log);
    BatchRequest batch{QStringLiteral("Importing Card Data..."), masterNew.Building};
    batch.NewKind = DatabaseKind::Master;
    batch.Writes = TransactionGuard::Writes::Bulk;
    const auto removeNew = [&] {
        for (BuiltFile* f : {&rulings, &language}) {
            f->Tx.reset();
            if (f->Db)
                f->Db->Close();
            f->Db.reset();
            RemoveDatabaseFiles(f->Building);
        }
        RemoveDatabaseFiles(masterNew.Building);
    };
    BatchEnd end = RunBatch(state, batch, [&](const DatabasePtr& master) {
        for (BuiltFile* f : {&rulings, &language}) {
            f->Db = CreateDatabase(f->Building, NewFile::Unpublished);
            f->Tx = std::make_unique<TransactionGuard>(f->Db, TransactionGuard::Writes::Bulk);
        }
        MakeRulingsTables(rulings.Db);
        MakeCardFileTables(language.Db, DatabaseKind::Language);
        if (!import.Run(master, rulings, language, masterPath, rulingsPath, languagePath))
            return false;
        for (BuiltFile* f : {&rulings, &language}) {
            f->Tx->Commit();
            f->Tx.reset();
            f->Db->Close();
        }
        return true;
    });
    // The files the import read are the ones it replaces: one another
    // program removed, put there or wrote over meanwhile is left as it is
    // (a failure to read it is that).
    QString became;
    for (qsizetype i = 0; i < targets.size() && became.isEmpty(); ++i)
        became = WhatBecameOf(found[size_t(i)], FileNamedBy(targets[i]), QStringLiteral("the card data was imported"));
    if (!became.isEmpty() || !end.Complete() || !import.Refused.isEmpty()) {
        removeNew();
        log.Close();
        if (!became.isEmpty())
            result.End = Outcome::FailedWith(QStringLiteral("Import Card Data Error") + CR + became + CR +
                                                 QStringLiteral("Nothing was changed."),
                                             vberr::ReadOnlyObject);
        else if (!end.Failure.isEmpty())
            result.End = Outcome::FailedWith(QStringLiteral("Import Card Data Error") + CR + end.Failure, end.ErrorNumber);
        else if (!import.Refused.isEmpty())
            result.End = Outcome::RefusedBecause(import.Refused + CR + CR + QStringLiteral("Nothing was changed."),
                                                 msgstyle::Critical);
        else
            result.End = Outcome::StoppedWith(QStringLiteral("Import Card Data canceled") + CR +
                                                  QStringLiteral("Nothing was changed."),
                                              msgstyle::Exclamation);
        return result;
    }
    // The three files take their names together, with the edition table;
    // the files they replace are kept for the step's Undo.
    FileSwitch change;
    change.What = QStringLiteral("Import Card Data");
    change.Moves = {{masterNew.Building, masterPath}, {rulings.Building, rulingsPath}, {language.Building, languagePath}};
    change.Editions = EditionTable{import.editions_, import.editionCount_};
    // Without a history nothing can undo the import: nothing of the files
    // before is kept.
    ChangeHistory* history = HistoryIfAny(state);
    change.KeepReplaced = history != nullptr;
    EditionTable before = EditionsOf(state);
    const FileSwitchEnd switched = SwitchFiles(state, change, questions);
    if (!switched.End.Done()) {
        // (Files the journal names are the next start's to put in place.)
        if (!switched.Pending)
            removeNew();
        log.Close();
        result.End = switched.End;
        result.End.Reason = QStringLiteral("Import Card Data Error") + CR + switched.End.Reason;
        return result;
    }
    if (history) {
        std::vector<ChangeHistory::ReplacedFile> replaced;
        for (qsizetype i = 0; i < targets.size(); ++i)
            replaced.push_back({targets[i], switched.Kept[size_t(i)]});
        history->KeepReplacement(QStringLiteral("Import Card Data"), replaced, std::move(before));
    }
    log.WriteLine();
    log.WriteLine(QStringLiteral("--- end of log ---"));
    log.Close();
    result.Counts = import.Counts;
    return result;
}

QString CardDataCompleteQuestion(const CardDataImportCounts& c)
{
    return QStringLiteral("Card data imported") + CR + QStringLiteral("%1 printings added, %2 updated, %3 kept")
                                                           .arg(c.Added)
                                                           .arg(c.Updated)
                                                           .arg(c.Kept) +
           CR + QStringLiteral("%1 editions added (%2 sets in the data)").arg(c.EditionsAdded).arg(c.Sets) + CR +
           QStringLiteral("Rulings of %1 cards, %2 foreign names of %3 cards").arg(c.Rulings).arg(c.ForeignNames).arg(c.ForeignCards) +
           CR + QStringLiteral("%1 entries not read (see CardDataErr.txt)").arg(c.NotRead) + CR + CR +
           QStringLiteral("Do you want to view the log?");
}
