#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vemba {

// Whether a downloaded logo is SVG: by its content type, else by its first 256 bytes.
bool looksLikeSvg(const std::optional<QString>& contentType, const QByteArray& bytes);

// The letter drawn in place of a logo: the first character of the trimmed name, upper-cased; "?" for none.
QString logoLetter(const QString& name);

// Only web addresses with a host are fetched.
bool logoAddressOk(const QString& address);

}  // namespace vemba
