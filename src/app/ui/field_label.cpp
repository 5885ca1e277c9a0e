#include "app/ui/field_label.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>

void TieLabel(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    if (!qobject_cast<QAbstractItemView*>(field) || !field->accessibleName().isEmpty())
        return;
    // The label as a screen reader reads it (no mnemonic mark), less its colon.
    const QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
    QString name = read ? read->text(QAccessible::Name).trimmed() : label->text().trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    field->setAccessibleName(name.trimmed());
}
