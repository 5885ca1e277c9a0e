#include "platform/richtext/font_substitution.h"

#include <QFont>

namespace richtext {

QString SubstituteFontFamily(const QString& face)
{
    const QString key = face.trimmed();
    if (key.compare(u"Arial", Qt::CaseInsensitive) == 0
        || key.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (key.compare(u"Times New Roman", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    return QString();
}

QStringList FontFamiliesFor(const QString& face)
{
    const QString name = face.trimmed();
    if (name.isEmpty())
        return {};
    QStringList families{name};
    const QString sub = SubstituteFontFamily(name);
    if (!sub.isEmpty())
        families << sub;
    return families;
}

void ApplyFontFace(QFont& font, const QString& face)
{
    const QStringList families = FontFamiliesFor(face);
    if (!families.isEmpty())
        font.setFamilies(families);
}

} // namespace richtext
