#pragma once

#include <QChar>
#include <QString>

// The line ends of the program's texts: CR parts the lines of a message,
// CR LF ends a line of a file or of a copied text.
inline constexpr QChar CR{u'\r'};
inline const QString CRLF = QStringLiteral("\r\n");
