/*
 * Turns ticked editions and languages into a WHERE condition on Cards, then either wraps it in a
 * SELECT for a caller or uses it to copy master list rows into an inventory. EditionCondition
 * builds the text, and EditionChooserAnswer and LoadEditionsIntoInventory append it to a SELECT
 * that ends in a space, so an empty condition means all rows. The copy runs in one transaction,
 * and the row count it returns tells rows added, nothing selected (0) and a cancel or error (-1)
 * apart.
 */
#include "transfer/edition_chooser.h"
#include "platform/dao/change_log.h"

#include "db/master_list.h"
#include "app/app_state.h"
#include "app/services.h"
#include "db/card_vocabulary.h"
#include "mainwin/menu_logic.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"

#include <QElapsedTimer>

namespace {

const QString Unknown = QStringLiteral("<unknown>");

// A null ticked takes every code; otherwise a code past the end of ticked counts as not ticked.
// The separator waits until something has been written, so skipped codes leave no stray comma: 4E,
// EX, IA with the first and last ticked give "4E", "IA".
QString joined(const std::vector<QString>& codes, const std::vector<bool>* ticked)
{
    QString out;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (ticked && !(i < ticked->size() && (*ticked)[i]))
            continue;
        if (!out.isEmpty())
            out += QStringLiteral(", ");
        out += QuotedCode(codes[i]);
    }
    return out;
}

} // namespace

EditionChooserMode EditionChooserModeOf(const QString& word)
{
    if (word == QLatin1String("MergeCloister"))
        return EditionChooserMode::MergeCloister;
    if (word == QLatin1String("ValueConv"))
        return EditionChooserMode::ValueConv;
    if (word == QLatin1String("ExportText"))
        return EditionChooserMode::ExportText;
    return EditionChooserMode::AddEditions;
}

QString EditionChooserPrompt(EditionChooserMode mode)
{
    switch (mode) {
    case EditionChooserMode::MergeCloister:
        return QStringLiteral("Update prices for which editions/languages?");
    case EditionChooserMode::ValueConv:
        return QStringLiteral("Choose which editions to convert");
    case EditionChooserMode::ExportText:
        return QStringLiteral("Choose which editions to export");
    case EditionChooserMode::AddEditions:
        break;
    }
    return QStringLiteral("Choose Editions to load into Inventory");
}

QString QuotedCode(const QString& code)
{
    QString out = QStringLiteral("\"");
    for (QChar c : code) {
        // A quote inside the code must not end the SQL text early, so A"B becomes "A""B".
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    return out + QLatin1Char('"');
}

std::optional<QString> EditionCondition(const std::vector<QString>& editionCodes,
                                        const std::vector<bool>& editionTicked, bool languagesShown,
                                        const std::vector<QString>& languageCodes,
                                        const std::vector<bool>& languageTicked)
{
    size_t tickedCount = 0;
    for (size_t i = 0; i < editionCodes.size(); ++i)
        if (i < editionTicked.size() && editionTicked[i])
            ++tickedCount;
    // No edition ticked gives nothing, while every edition ticked gives an empty string further
    // down; callers must keep the two apart. An empty edition list also ends here.
    if (tickedCount == 0)
        return std::nullopt;
    QString editionPart;
    // With 4E and EX ticked out of three codes this gives WHERE [Edition] IN ("4E", "EX"). With
    // all three ticked the part stays empty, so rows whose edition is not in the list are selected
    // too.
    if (tickedCount < editionCodes.size())
        editionPart = QStringLiteral("WHERE [Edition] IN (") + joined(editionCodes, &editionTicked) +
                      QLatin1Char(')');

    QString languagePart;
    if (languagesShown && !languageCodes.empty()) {
        size_t langTicked = 0;
        for (size_t i = 0; i < languageCodes.size(); ++i)
            if (i < languageTicked.size() && languageTicked[i])
                ++langTicked;
        // No language ticked does not mean no rows: it selects the languages that the list does
        // not offer.
        if (langTicked == 0)
            languagePart = QStringLiteral("[Lang] NOT IN (") + joined(languageCodes, nullptr) + QLatin1Char(')');
        else if (langTicked < languageCodes.size())
            languagePart = QStringLiteral("[Lang] IN (") + joined(languageCodes, &languageTicked) + QLatin1Char(')');
    }

    // The edition part brings its own WHERE and the language part does not, so the language part
    // needs either AND or WHERE in front. When both are empty the result is an empty string, which
    // still counts as an answer.
    if (!editionPart.isEmpty() && !languagePart.isEmpty())
        return editionPart + QStringLiteral(" AND ") + languagePart;
    if (!languagePart.isEmpty())
        return QStringLiteral("WHERE ") + languagePart;
    return editionPart;
}

QString EditionChooserAnswer(EditionChooserMode mode, const QString& condition)
{
    if (mode == EditionChooserMode::ValueConv)
        return QStringLiteral("SELECT Value FROM Cards ") + condition;
    return QStringLiteral("SELECT * FROM Cards ") + condition;
}

QString EditionLoadLanguageName(AppState& state, const QString& cardName)
{
    const QString language = state.Settings.DefaultLanguage;
    const int k = GetLanguageIndex(state, language);
    // The index is checked at both ends before it is used, so a language that is not among
    // LanguageDefs falls through to the test for English below.
    if (k >= 0 && k < int(state.LanguageDefs.size()) && state.LanguageDefs[k].InLanguageDB == -1) {
        try {
            return LanguageDatabaseName(state, cardName, language).value_or(Unknown);
        } catch (const VbError&) {
            // A failed lookup costs only this card its LangName. Let through, the error would
            // reach the handler in LoadEditionsIntoInventory and end the whole load.
            return Unknown;
        }
    }
    return language == QLatin1String("English") ? cardName : Unknown;
}

RowsOutcome LoadEditionsIntoInventory(AppState& state, const QString& condition, const QString& inventoryPath)
{
    const dao::RecordedStep step(QStringLiteral("Add Editions to Inventory"));
    const QString masterPath = state.Slots.Master().Path();
    int count = 0;
    bool cancelled = false;
    QString error;
    bool boxShown = false;
    try {
        // Thrown inside the try so that a missing path ends the same way as a database error, with
        // -1 and the text in the message.
        if (masterPath.isEmpty())
            throw VbError(vberr::FileNotFound, QStringLiteral("There is no Master Database defined."));
        DatabasePtr master = OpenDatabase(masterPath, false, true);
        DatabasePtr inv = OpenDatabase(inventoryPath);
        RecordsetPtr cards = inv->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
        RecordsetPtr rs = master->OpenRecordset(
            QStringLiteral("SELECT Name, Value, Rarity, Edition, Color, Artist, Misc, Type, Seq, PrintFormat FROM Cards ") +
                condition,
            RecordsetType::Snapshot, RecordsetOption::ReadOnly);
        // Leaves before the progress box is up and before the transaction starts, so there is
        // nothing to take down or undo.
        if (rs->RecordCount() == 0) {
            rs->Close();
            master->Close();
            inv->Close();
            return {0, Outcome::FinishedWith(QStringLiteral("Could not find any cards in the master database of the "
                                                            "editions you selected"),
                                             msgstyle::Exclamation)
                           .Quietly()};
        }
        // The abbreviation is the same for every row and is fetched once; LangName depends on the
        // card and is worked out in the loop.
        const QString lang = GetLanguageAbbr(state, state.Settings.DefaultLanguage);
        ShowDialogBox(state, QStringLiteral("Loading editions..."), -1, -1);
        // Set only once the box is up, so the cleanup after the try does not unload a box that was
        // not shown.
        boxShown = true;
        TransactionGuard tx(inv);
        QElapsedTimer timer;
        timer.start();
        rs->MoveFirst();
        while (!rs->Eof()) {
            const QString name = rs->Value(QStringLiteral("Name")).toString();
            cards->AddNew();
            for (const char* f : {"Name", "Rarity", "Edition", "Color", "Artist", "Misc", "Type"})
                cards->SetValue(QString::fromLatin1(f), rs->Value(QString::fromLatin1(f)).toString());
            const QString pf = rs->Value(QStringLiteral("PrintFormat")).toString();
            cards->SetValue(QStringLiteral("PrintFormat"), pf.isEmpty() ? QStringLiteral("NF") : pf);
            cards->SetValue(QStringLiteral("Value"), 0);
            const int seq = rs->Value(QStringLiteral("Seq")).toInt();
            // A Seq that is missing reads as 0 and is left unset, as is a negative one.
            if (seq > 0)
                cards->SetValue(QStringLiteral("Seq"), seq);
            cards->SetValue(QStringLiteral("LangName"), EditionLoadLanguageName(state, name).left(40));
            cards->SetValue(QStringLiteral("Lang"), lang);
            cards->Update();
            ++count;
            rs->MoveNext();
            // The text changes about every 40 ms at most, and once more at the last row so that
            // the final count is seen. MoveNext has already run, so Eof is true here for the last
            // row.
            if (timer.elapsed() >= 40 || rs->Eof()) {
                SetDialogBoxText(state, QStringLiteral("Loading editions... #") + QString::number(count));
                ProgressStep(state);
                timer.restart();
            }
            // Tested on every row, after the row was added; the rollback below takes back this row
            // with the others.
            if (DialogBoxCancelled(state)) {
                cancelled = true;
                break;
            }
        }
        rs->Close();
        cards->Close();
        if (cancelled)
            tx.Rollback();
        else
            tx.Commit();
        master->Close();
        inv->Close();
    } catch (const VbError& e) {
        error = e.description();
    }
    // Stands after the try so that success, cancel and error all take the box down.
    if (boxShown)
        UnloadDialogBox(state);
    if (!error.isEmpty())
        return {-1, Outcome::FailedWith(QStringLiteral("Error loading editions") + QLatin1Char('\r') + error).Quietly()};
    if (cancelled)
        return {-1, Outcome::StoppedWith(QStringLiteral("Loading editions canceled") + QLatin1Char('\r') +
                                             QStringLiteral("No cards were added"),
                                         msgstyle::Exclamation)};
    return {count, Outcome::Finished()};
}
