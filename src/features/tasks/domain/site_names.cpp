/*
 * Reduces an address to its host and a host to a name fit for a sentence. siteName first runs its
 * input through hostOf, so it takes full addresses and bare hosts alike, then picks one label and
 * looks it up among the known brands.
 */
#include "features/tasks/domain/site_names.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace vemba {

namespace {

struct Brand {
  const char* part;
  const char* name;
};

// The first text must be lower case, since siteName lowers the label before comparing it whole.
constexpr Brand kBrands[] = {
    {"amazon", "Amazon"},     {"bookmyshow", "BookMyShow"}, {"district", "District"},   {"flipkart", "Flipkart"},
    {"goindigo", "IndiGo"},   {"google", "Google"},         {"irctc", "IRCTC"},         {"makemytrip", "MakeMyTrip"},
    {"myntra", "Myntra"},     {"ola", "Ola"},               {"olacabs", "Ola"},         {"opentable", "OpenTable"},
    {"playo", "Playo"},       {"redbus", "redBus"},         {"swiggy", "Swiggy"},       {"uber", "Uber"},
    {"youtube", "YouTube"},   {"zomato", "Zomato"},         {"zeptonow", "Zepto"},      {"bigbasket", "BigBasket"},
    {"cleartrip", "Cleartrip"}, {"airbnb", "Airbnb"},       {"booking", "Booking.com"}, {"linkedin", "LinkedIn"},
    {"github", "GitHub"},
};

const char* const kSecondLevel[] = {"co", "com", "org", "net", "gov", "ac", "edu"};

QString capitalised(const QString& text) { return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1); }

}  // namespace

std::optional<QString> hostOf(const QString& text) {
  QString address = text.trimmed();
  if (address.isEmpty()) return std::nullopt;
  if (!address.contains(QStringLiteral("://"))) {
    // At least one dot is required, so a plain word such as "cart" is not taken for a host.
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+(/.*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    if (!bare.match(address).hasMatch()) return std::nullopt;
    address.prepend(QStringLiteral("https://"));
  }
  const QUrl url(address);
  QString host = url.isValid() ? url.host() : QString();
  if (host.isEmpty()) return std::nullopt;
  static const QRegularExpression prefix(QStringLiteral("^(www\\.|www\\d\\.|m\\.)"));
  host.remove(prefix);
  if (host.isEmpty()) return std::nullopt;
  return host;
}

std::optional<QString> hostOf(const std::optional<QString>& text) { return text ? hostOf(*text) : std::nullopt; }

QString siteName(const QString& hostOrAddress) {
  // Text without a host is kept, so a plain name such as "GitHub" passes through as a single part.
  const QString name = hostOf(hostOrAddress).value_or(hostOrAddress.trimmed());
  const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return name;
  if (parts.size() == 1) return capitalised(parts.first());
  QString part = parts[parts.size() - 2];
  // Needs three parts, so that a label stands before the suffix. "shop.example.co.uk" first picks
  // "co", finds it among the suffixes and steps back to "example", giving "Example".
  if (parts.size() >= 3)
    for (const char* suffix : kSecondLevel)
      if (part.compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0) {
        part = parts[parts.size() - 3];
        break;
      }
  part = part.toLower();
  for (const Brand& b : kBrands)
    if (part == QLatin1String(b.part)) return QString::fromUtf8(b.name);
  return capitalised(part);
}

}  // namespace vemba
