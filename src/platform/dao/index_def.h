#pragma once

#include <QString>
#include <QStringList>

// One index of a table definition. Fields are written "Name;Edition"
// (a leading "+" or "-" on a name is accepted and ignored: every index is
// ascending). A primary index is always unique and refuses Null keys.
struct IndexDef {
    QString Name;
    QString Fields;
    bool Primary = false;
    bool Unique = false;

    // The field names, in order.
    QStringList FieldList() const;
};
