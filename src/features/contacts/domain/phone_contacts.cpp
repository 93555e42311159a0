/*
 * Cleans stored address book entries into contacts, and searches, orders and formats them for
 * display. Entries pass through phoneContactFrom first, and searchContacts then relies on the
 * trimmed names and filtered numbers it leaves. Results are copies, so the lists passed in stay
 * unchanged.
 */
#include "features/contacts/domain/phone_contacts.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace vemba {

QString ContactNumber::digits() const {
  QString out;
  // ASCII digits only: "+91 98765" gives "9198765", and digits of other scripts are dropped.
  for (QChar c : number)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
  return out;
}

std::optional<PhoneContact> phoneContactFrom(const StoredContact& stored) {
  PhoneContact contact{stored.displayName.trimmed(), {}};
  if (contact.name.isEmpty()) return std::nullopt;
  for (const StoredPhone& phone : stored.phones) {
    ContactNumber number{phone.number.trimmed(), std::nullopt};
    // "112" fails on its length, while "*123*4567#" has seven digits and is dropped for its signs.
    if (number.digits().size() < 7 || number.number.contains(QLatin1Char('*')) ||
        number.number.contains(QLatin1Char('#')))
      continue;
    const QString custom = phone.customLabel.trimmed();
    const QString kind = phone.kind.trimmed();
    // A custom label wins over the kind; "custom" and "other" say nothing to the user, so they
    // leave the label unset.
    if (!custom.isEmpty())
      number.label = custom;
    else if (!kind.isEmpty() && kind != QLatin1String("custom") && kind != QLatin1String("other"))
      number.label = kind;
    contact.numbers.append(std::move(number));
  }
  return contact;
}

QString contactLine(const QString& name, const QString& number) { return name + QStringLiteral(": ") + number; }

QList<PhoneContact> searchContacts(const QList<PhoneContact>& contacts, const QString& query) {
  const QString q = query.trimmed().toLower();
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = q.split(blanks, Qt::SkipEmptyParts);
  QString digits;
  // Digits are gathered across the whole query, so "98 76" looks for "9876".
  for (QChar c : q)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);

  struct Hit {
    // Points into `contacts`, which outlives the hits.
    const PhoneContact* contact;
    QString lower;
    bool leads;
  };
  QList<Hit> hits;
  for (const PhoneContact& c : contacts) {
    if (c.numbers.isEmpty()) continue;
    const QString lower = c.name.toLower();
    bool match = q.isEmpty();
    if (!match) {
      const QStringList nameWords = lower.split(blanks, Qt::SkipEmptyParts);
      // "an ku" finds "Anil Kumar", and so does "ku an": the order of the words does not count.
      match = std::all_of(words.begin(), words.end(), [&](const QString& w) {
        return std::any_of(nameWords.begin(), nameWords.end(), [&](const QString& n) { return n.startsWith(w); });
      });
    }
    if (!match && digits.size() >= 3)
      match = std::any_of(c.numbers.begin(), c.numbers.end(), [&](const ContactNumber& n) { return n.digits().contains(digits); });
    if (match) hits.append({&c, lower, !q.isEmpty() && lower.startsWith(q)});
  }
  // Stable, so contacts with equal lower-cased names keep the address book's order.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.leads != b.leads) return a.leads;
    return a.lower < b.lower;
  });
  QList<PhoneContact> out;
  out.reserve(hits.size());
  for (const Hit& h : hits) out.append(*h.contact);
  return out;
}

QString contactInitial(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return {};
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = graphemes.toNextBoundary();
  return trimmed.left(end > 0 ? end : 1).toUpper();
}

}  // namespace vemba
