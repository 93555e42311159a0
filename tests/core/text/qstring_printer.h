#pragma once

#include <ostream>

#include <QString>

// Readable failure messages for QString values.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
