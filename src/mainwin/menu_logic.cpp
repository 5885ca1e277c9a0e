#include "mainwin/menu_logic.h"

#include "app/app_state.h"
#include "db/card_vocabulary.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

std::optional<QString> SortOrderForColumn(const QString& sortOrder, const QString& field,
                                          const QStringList& columnFields)
{
    const QString f = QStringLiteral("[") + field + QStringLiteral("]");
    if (sameName(f, QStringLiteral("[Flavor]")) || sameName(f, QStringLiteral("[Text]")))
        return std::nullopt;
    const QString sep = QStringLiteral(", ");
    QString rest;
    const int at = sortOrder.indexOf(f + sep, 0, Qt::CaseInsensitive);
    if (at >= 0) {
        rest = sortOrder;
        rest.remove(at, f.size() + sep.size());
    } else if (sortOrder.endsWith(f, Qt::CaseInsensitive)) {
        rest = sortOrder.left(sortOrder.size() - f.size());
        if (rest.endsWith(sep))
            rest.chop(sep.size());
    } else {
        QStringList keys;
        for (const QString& c : columnFields) {
            if (sameName(c, QStringLiteral("Text")) || sameName(c, QStringLiteral("Flavor")) || sameName(c, field))
                continue;
            keys << QStringLiteral("[") + c + QStringLiteral("]");
        }
        rest = keys.join(sep);
    }
    return rest.isEmpty() ? f : f + sep + rest;
}

bool MasterRowMatches(const QString& rowName, const QString& cardName)
{
    if (!JetLike(EscapeJetPattern(cardName.toLower()) + QStringLiteral("*"), rowName.toLower()))
        return false;
    return sameName(CardBaseName(rowName), CardBaseName(cardName));
}

std::optional<QString> LanguageDatabaseName(AppState& state, const QString& baseName, const QString& language)
{
    RecordsetPtr t = state.Slots.LanguageTable;
    if (!state.Slots.LanguageDB || !t)
        return std::nullopt;
    t->Seek(QStringLiteral(">="), QVariant(baseName));
    if (t->NoMatch())
        return std::nullopt;
    if (!sameName(CardBaseName(t->Value(QStringLiteral("Name")).toString()), baseName))
        return std::nullopt;
    return t->Value(language).toString();
}

std::optional<QString> DefaultLanguageName(AppState& state, const QString& cardName)
{
    const QString lang = state.Settings.DefaultLanguage;
    const int idx = GetLanguageIndex(state, lang);
    if (idx >= 0 && state.LanguageDefs[size_t(idx)].InLanguageDB == -1) {
        const QString base = CardBaseName(cardName);
        if (base.isEmpty())
            return std::nullopt;
        // A language file that cannot be read throws its error: the command
        // tells it rather than store the base name as if found.
        if (auto found = LanguageDatabaseName(state, base, lang))
            return *found;
        return base;
    }
    return lang == QLatin1String("English") ? cardName : QStringLiteral("<unknown>");
}

QString SetLanguageName(AppState& state, const QString& baseName, const QString& language)
{
    const int idx = GetLanguageIndex(state, language);
    if (idx >= 0 && state.LanguageDefs[size_t(idx)].InLanguageDB == -1)
        return LanguageDatabaseName(state, baseName, language).value_or(QStringLiteral("<unknown>"));
    if (sameName(language, QStringLiteral("English")))
        return baseName;
    return QStringLiteral("<unknown>");
}

