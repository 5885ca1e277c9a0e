#include "app/version.h"

#include <QString>

// Version line as the About box shows it.
QString VersionLine()
{
    return QStringLiteral("Version %1.%2 (build %3)").arg(appversion::Major).arg(appversion::Minor).arg(appversion::Revision);
}
