#include "mainwin/ui/copy_selected_cards.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/slot_database.h"
#include "db/reference_databases.h"
#include "mainwin/menu_logic.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <QAction>
#include <QStringList>

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

bool empty(const QVariant& v) { return v.isNull() || v.toString().isEmpty(); }

// A field's value as text; "" for Null and for a field the record set lacks.
QString text(const RecordsetPtr& rs, const QString& field)
{
    if (rs->FieldIndex(field) < 0)
        return QString();
    const QVariant v = rs->Value(field);
    return v.isNull() ? QString() : v.toString();
}

QVariant value(const RecordsetPtr& rs, const QString& field)
{
    if (rs->FieldIndex(field) < 0)
        return QVariant();
    return rs->Value(field);
}

// A field of a new record is "still empty".
bool stillEmpty(const RecordsetPtr& rs, const QString& field) { return empty(value(rs, field)); }

constexpr int MaxReportedFields = 20;

} // namespace

void CopySelectedCards(Main& main, int SourceGrid)
{
    AppState& st = main.State();
    SlotState& s = st.Slots;
    if (s.DBName[1].isEmpty()) {
        ShowMessage(st, QStringLiteral("No card list in Top Grid defined"), 48);
        return;
    }
    if (s.DBName[2].isEmpty()) {
        ShowMessage(st, QStringLiteral("No card list in Bottom Grid defined"), 48);
        return;
    }
    const int source = SourceGrid == 1 ? 1 : 2;
    const int target = source == 1 ? 2 : 1;
    DataGrid* sg = main.Grid(source);
    DataGrid* tg = main.Grid(target);

    if (sg->SelBookmarkCount() == 0 && sg->CurrentBookmark() != NoBookmark)
        sg->SelBookmarkAdd(sg->CurrentBookmark());

    if (QAction* lock = main.ToolbarButton(target, QStringLiteral("Lock")); lock && lock->isEnabled() && lock->isChecked()) {
        ShowMessage(st, QStringLiteral("Cannot copy to a locked database"), 48);
        return;
    }

    RecordsetPtr src = main.CardData(source)->Recordset();
    RecordsetPtr dst = main.CardData(target)->Recordset();
    DatabasePtr db = main.CardData(target)->Database();
    if (!src || !dst || !db)
        return;
    const int sourceKind = s.DBKind[at(source)];
    const int targetKind = s.DBKind[at(target)];
    const bool sourceHasLangName = [&] {
        for (int i = 0; i < src->FieldCount(); ++i)
            if (src->FieldName(i) == QLatin1String("LangName"))
                return true;
        return false;
    }();

    int32_t added = 0;
    int position = 0;
    Bookmark lastHandled = NoBookmark;
    QStringList refused; // values a target field could not take
    int refusedCount = 0;
    bool inTransaction = false;

    try {
        db->BeginTrans();
        inTransaction = true;
        const int count = sg->SelBookmarkCount();
        while (position < count) {
            const Bookmark bm = sg->SelBookmark(position);
            src->SetBookmark(bm);
            if (src->Eof())
                break;
            lastHandled = bm;

            const bool targetHasRows = dst->RecordCount() > 0;
            if (targetHasRows)
                dst->MoveLast();
            QString tName, tEdition, tRarity;
            if (targetHasRows) {
                tName = text(dst, QStringLiteral("Name"));
                if (targetKind != Language) {
                    tEdition = text(dst, QStringLiteral("Edition"));
                    tRarity = text(dst, QStringLiteral("Rarity"));
                }
            }
            const QString sEdition = sourceKind == Language ? QString() : text(src, QStringLiteral("Edition"));
            const QString sName = text(src, QStringLiteral("Name"));
            const QString sRarity = sourceKind == Language ? QString() : text(src, QStringLiteral("Rarity"));
            if (sName.isEmpty())
                break;

            int rowCount = 0;
            const bool merge = (targetKind == Inventory || targetKind == Deck) && targetHasRows && !tName.isEmpty()
                               && !sName.isEmpty() && !tEdition.isEmpty() && !sEdition.isEmpty() && tName == sName
                               && tEdition == sEdition && tRarity == sRarity;
            if (merge) {
                dst->Edit();
                const int qty = int(vb::Val(text(dst, QStringLiteral("Qty"))));
                dst->SetValue(QStringLiteral("Qty"), qty + 1);
                rowCount = 1;
            } else {
                // The master row that completes the new one.
                RecordsetPtr master = s.DBName[MasterDatabase].isEmpty() ? nullptr : s.DBTable[MasterDatabase];
                bool missing = false;
                if (!s.DBName[MasterDatabase].isEmpty()) {
                    missing = true;
                    if (master) {
                        master->Seek(QStringLiteral(">="), QVariant(sName), QVariant(sEdition));
                        missing = master->NoMatch()
                                  || !MasterRowMatches(text(master, QStringLiteral("Name")), sName);
                    }
                }
                dst->AddNew();
                const int n = GetFieldCount(targetKind);
                for (int i = 0; i < n && i < dst->FieldCount(); ++i) {
                    QString f;
                    if (i < tg->Cols())
                        f = tg->Column(i).DataField();
                    if (f.isEmpty())
                        f = dst->FieldName(i);
                    QVariant v = value(src, f);
                    if (empty(v) && !missing && f.compare(QLatin1String("Misc"), Qt::CaseInsensitive) != 0) {
                        if (f.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0)
                            v = QStringLiteral("0");
                        else if (master && !master->NoMatch())
                            v = value(master, f);
                        else
                            v = QVariant();
                    }
                    if (empty(v))
                        continue;
                    try {
                        dst->SetValue(f, v);
                    } catch (const VbError& e) {
                        ++refusedCount;
                        if (refused.size() < MaxReportedFields)
                            refused << QStringLiteral("'") + sName + QStringLiteral("', ") + f + QStringLiteral(": ")
                                           + e.description();
                    }
                }
                auto seqFromMaster = [&] {
                    if (!stillEmpty(dst, QStringLiteral("Seq")))
                        return;
                    const int16_t seq =
                        GetMasterSeq(st, text(dst, QStringLiteral("Name")), text(dst, QStringLiteral("Edition")));
                    dst->SetValue(QStringLiteral("Seq"), seq != 0 ? QVariant(seq) : QVariant());
                };
                auto languageFields = [&] {
                    if (sourceHasLangName && !text(src, QStringLiteral("LangName")).isEmpty()
                        && !text(src, QStringLiteral("Lang")).isEmpty())
                        return;
                    const std::optional<QString> name = DefaultLanguageName(st, sName);
                    if (!name)
                        return;
                    dst->SetValue(QStringLiteral("LangName"), *name);
                    dst->SetValue(QStringLiteral("Lang"), GetLanguageAbbr(st, st.Settings.DefaultLanguage));
                };
                switch (targetKind) {
                case Master:
                    rowCount = 1;
                    seqFromMaster();
                    break;
                case Inventory:
                    if (stillEmpty(dst, QStringLiteral("Qty")))
                        dst->SetValue(QStringLiteral("Qty"), QVariant());
                    rowCount = int(vb::Val(text(dst, QStringLiteral("Qty"))));
                    languageFields();
                    seqFromMaster();
                    break;
                case Deck:
                    if (sourceKind == Inventory || stillEmpty(dst, QStringLiteral("Qty")))
                        dst->SetValue(QStringLiteral("Qty"), 1);
                    rowCount = int(vb::Val(text(dst, QStringLiteral("Qty"))));
                    dst->SetValue(QStringLiteral("Name"), sName);
                    languageFields();
                    break;
                default:
                    rowCount = 1;
                    break;
                }
            }
            added += rowCount;
            try {
                dst->Update();
            } catch (const VbError& e) {
                if (e.number() != 3022)
                    throw;
                dst->CancelUpdate();
                ShowMessage(st, QStringLiteral("Card '") + sName + QStringLiteral("' already in the database"), 16);
                added -= rowCount;
            }
            ++position;
        }
        db->CommitTrans();
        inTransaction = false;
    } catch (const VbError& e) {
        if (inTransaction) {
            try {
                dst->CancelUpdate();
            } catch (...) {
            }
            try {
                db->Rollback();
            } catch (...) {
            }
            // The rows added in the run are gone again: read the target's rows anew.
            try {
                main.CardData(target)->Refresh();
            } catch (...) {
            }
        }
        ShowMessage(st,
                    QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(": ") + e.description()
                        + QStringLiteral("\rNo card was copied."),
                    16);
        return;
    }

    StampLastUpdated(st, target);
    s.GridCardCount[at(target)] += added;
    main.ShowCardCount(target, main.SideboardText(target));
    tg->Refresh();
    tg->MoveLast();
    if (lastHandled != NoBookmark) {
        try {
            sg->SetCurrentBookmark(lastHandled);
        } catch (const VbError&) {
        }
    }
    sg->SetGridFocus();
    if (refusedCount > 0) {
        QString msg = QStringLiteral("Some values could not be copied and were left out:");
        for (const QString& r : refused)
            msg += QStringLiteral("\r") + r;
        if (refusedCount > refused.size())
            msg += QStringLiteral("\r... and %1 more").arg(refusedCount - refused.size());
        ShowMessage(st, msg, 48);
    }
}
