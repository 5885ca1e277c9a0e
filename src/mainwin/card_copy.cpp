#include "mainwin/card_copy.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/reference_databases.h"
#include "mainwin/menu_logic.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction_guard.h"
#include "platform/text/caught.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

namespace {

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

CardCopyResult CopyCards(AppState& st, const CardCopyRequest& request)
{
    SlotState& s = st.Slots;
    const RecordsetPtr& src = request.Source;
    const RecordsetPtr& dst = request.Target;
    const int sourceKind = request.SourceKind;
    const int targetKind = request.TargetKind;
    const bool sourceHasLangName = [&] {
        for (int i = 0; i < src->FieldCount(); ++i)
            if (src->FieldName(i) == QLatin1String("LangName"))
                return true;
        return false;
    }();

    CardCopyResult result;
    TransactionGuard tx(request.TargetDatabase);
    try {
        for (const Bookmark bm : request.Rows) {
            src->SetBookmark(bm);
            if (src->Eof())
                break;
            result.LastHandled = bm;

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
                        missing = master->NoMatch() || !MasterRowMatches(text(master, QStringLiteral("Name")), sName);
                    }
                }
                dst->AddNew();
                const int n = GetFieldCount(targetKind);
                for (int i = 0; i < n && i < dst->FieldCount(); ++i) {
                    QString f = i < request.TargetFields.size() ? request.TargetFields[i] : QString();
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
                        ++result.RefusedCount;
                        if (result.Refused.size() < MaxReportedFields)
                            result.Refused << QStringLiteral("'") + sName + QStringLiteral("', ") + f
                                                  + QStringLiteral(": ") + e.description();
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
            result.Added += rowCount;
            try {
                dst->Update();
            } catch (const VbError& e) {
                if (e.number() != vberr::DuplicateKey)
                    throw;
                dst->CancelUpdate();
                ShowMessage(st, QStringLiteral("Card '") + sName + QStringLiteral("' already in the database"),
                            msgstyle::Critical);
                result.Added -= rowCount;
            }
        }
        tx.Commit();
    } catch (...) {
        try {
            dst->CancelUpdate();
        } catch (...) {
            TraceCaught("cancelling the copied row");
        }
        throw; // the guard rolls the copy back
    }
    return result;
}

QString RefusedValuesText(const CardCopyResult& result)
{
    if (result.RefusedCount == 0)
        return QString();
    QString msg = QStringLiteral("Some values could not be copied and were left out:");
    for (const QString& r : result.Refused)
        msg += QStringLiteral("\r") + r;
    if (result.RefusedCount > result.Refused.size())
        msg += QStringLiteral("\r... and %1 more").arg(result.RefusedCount - result.Refused.size());
    return msg;
}
