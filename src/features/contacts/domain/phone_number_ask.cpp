#include "features/contacts/domain/phone_number_ask.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vemba {

namespace {

constexpr std::u16string_view kWords[] = {u"number", u"mobile", u"phone"};

bool wordAt(const char16_t* text, qsizetype size, qsizetype at) {
  for (const std::u16string_view word : kWords) {
    if (at + qsizetype(word.size()) > size) continue;
    qsizetype k = 0;
    while (k < qsizetype(word.size()) && char16_t(text[at + k] | 0x20) == word[k]) ++k;
    if (k == qsizetype(word.size())) return true;
  }
  return false;
}

// Eight characters at once (in vector registers where the machine has them).
using Lanes = std::uint16_t __attribute__((vector_size(16)));
using Mask = std::int16_t __attribute__((vector_size(16)));
constexpr qsizetype kLanes = 8;

constexpr Lanes all(char16_t c) { return Lanes{c, c, c, c, c, c, c, c}; }

Lanes lowered(const char16_t* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes | all(0x20);
}

// Whether one of the words the expression looks for stands anywhere, in any mix of ASCII cases: no match
// is possible without one, since every character it takes caselessly for one of their letters is that
// letter. A long reply mostly has none, and this reads it several times faster than the expression does:
// 64 characters at a time are tested for a word's first two letters and its last, and only a block where
// one may start is read word by word.
bool mayNameANumber(QStringView text) {
  const char16_t* s = text.utf16();
  const qsizetype size = text.size();
  constexpr qsizetype kBlock = 8 * kLanes;
  qsizetype i = 0;
  for (; i + kBlock + 5 <= size; i += kBlock) {
    Mask hit = {};
    for (qsizetype k = i; k < i + kBlock; k += kLanes) {
      const Lanes a = lowered(s + k), b = lowered(s + k + 1), e4 = lowered(s + k + 4), e5 = lowered(s + k + 5);
      hit |= ((a == all(u'n')) & (b == all(u'u')) & (e5 == all(u'r'))) |
             ((a == all(u'm')) & (b == all(u'o')) & (e5 == all(u'e'))) |
             ((a == all(u'p')) & (b == all(u'h')) & (e4 == all(u'e')));
    }
    std::uint64_t any[2];
    std::memcpy(any, &hit, sizeof any);
    if (!(any[0] | any[1])) continue;
    for (qsizetype k = i; k < i + kBlock; ++k)
      if (wordAt(s, size, k)) return true;
  }
  for (; i < size; ++i)
    if (wordAt(s, size, i)) return true;
  return false;
}

}  // namespace

bool asksForPhoneNumber(const QString& text) {
  if (!mayNameANumber(text)) return false;
  constexpr auto caseless = QRegularExpression::CaseInsensitiveOption;
  static const QRegularExpression number(QStringLiteral("\\b(numbers?|mobile|phone)\\b"), caseless);
  static const QRegularExpression notAPerson(
      QStringLiteral("\\b(card|order|account|flight|booking|tracking|seat|room|table|reference|confirmation|pnr|otp|"
                     "pin|upi|aadhaar|pan|gst|vehicle|policy|invoice|ticket)\\s+(no\\.?|numbers?)\\b"),
      caseless);
  static const QRegularExpression contacts(QStringLiteral("\\bcontacts?\\b"), caseless);
  if (!number.match(text).hasMatch()) return false;
  if (notAPerson.match(text).hasMatch()) return false;
  if (text.contains(QLatin1Char('?'))) return true;
  return contacts.match(text).hasMatch();
}

}  // namespace vemba
