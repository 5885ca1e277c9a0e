#pragma once

#include <QString>
#include <QVariant>

// A stored value as text; Null as the null text.
inline QString ValueText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
