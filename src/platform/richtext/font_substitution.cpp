#include "platform/richtext/font_substitution.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QSet>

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

namespace {

// The installed families (case folded), listed at the first question, and
// the answers given so far, by face (case folded).
struct InstalledFaces {
    QMutex lock;
    bool listed = false;
    QSet<QString> families;
    QHash<QString, QString> answers;
};

InstalledFaces& installedFaces()
{
    static InstalledFaces faces;
    return faces;
}

} // namespace

QString InstalledFontFamily(const QString& face)
{
    const QString name = face.trimmed();
    if (name.isEmpty())
        return face;
    InstalledFaces& faces = installedFaces();
    QMutexLocker locker(&faces.lock);
    const QString key = name.toCaseFolded();
    if (const auto known = faces.answers.constFind(key); known != faces.answers.cend())
        return *known;
    if (!faces.listed) {
        for (const QString& family : QFontDatabase::families())
            faces.families.insert(family.toCaseFolded());
        faces.listed = true;
    }
    QString family = name;
    if (!faces.families.contains(key)) {
        QStringList standIns = QFont::substitutes(name);
        if (const QString liberation = SubstituteFontFamily(name); !liberation.isEmpty())
            standIns << liberation;
        for (const QString& standIn : standIns)
            if (faces.families.contains(standIn.toCaseFolded())) {
                family = standIn;
                break;
            }
    }
    faces.answers.insert(key, family);
    return family;
}

void ForgetInstalledFontFamilies()
{
    InstalledFaces& faces = installedFaces();
    QMutexLocker locker(&faces.lock);
    faces.listed = false;
    faces.families.clear();
    faces.answers.clear();
}

} // namespace richtext
