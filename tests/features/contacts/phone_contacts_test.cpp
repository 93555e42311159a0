/*
 * Checks the plain rules for contacts without any service or widget: how a stored entry becomes a
 * PhoneContact, how a search filters and orders the book, and how lines and initials are formed.
 * The inputs are small tables, and the results are compared whole, so order matters as well as
 * content.
 */
#include <gtest/gtest.h>

#include "features/contacts/domain/phone_contacts.h"

namespace vemba {
namespace {

// Leaves the numbers unlabelled, since the search cases depend on names and digits alone.
PhoneContact withNumbers(QString name, QStringList numbers) {
  PhoneContact c{std::move(name), {}};
  for (const QString& n : numbers) c.numbers.append({n, std::nullopt});
  return c;
}

QStringList names(const QList<PhoneContact>& contacts) {
  QStringList out;
  for (const PhoneContact& c : contacts) out << c.name;
  return out;
}

// The name, numbers and custom label are trimmed, and "*121#" and "12345" are dropped. A custom
// label that is blank becomes no label, as does the kind "other", so seven stored numbers give
// five.
TEST(PhoneContacts, StoredEntriesFollowTheNumberAndLabelRules) {
  const StoredContact stored{QStringLiteral("  Asha Rao "),
                             {{QStringLiteral(" +91 98765 43210 "), QStringLiteral("mobile"), QString()},
                              {QStringLiteral("*121#"), QStringLiteral("other"), QString()},
                              {QStringLiteral("12345"), QStringLiteral("home"), QString()},
                              {QStringLiteral("020 7946 0018"), QStringLiteral("custom"), QStringLiteral(" Gym ")},
                              {QStringLiteral("020 7946 0019"), QStringLiteral("custom"), QStringLiteral("  ")},
                              {QStringLiteral("020 7946 0020"), QStringLiteral("other"), QString()},
                              {QStringLiteral("020 7946 0021"), QStringLiteral("work"), QString()}}};
  const std::optional<PhoneContact> c = phoneContactFrom(stored);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "Asha Rao");
  const QList<ContactNumber> expected = {{"+91 98765 43210", "mobile"},
                                         {"020 7946 0018", "Gym"},
                                         {"020 7946 0019", std::nullopt},
                                         {"020 7946 0020", std::nullopt},
                                         {"020 7946 0021", "work"}};
  EXPECT_EQ(c->numbers, expected);
  EXPECT_EQ(c->numbers.first().digits(), "919876543210");

  // A blank name is no contact; one whose numbers are all codes is kept without numbers.
  EXPECT_FALSE(phoneContactFrom(StoredContact{QStringLiteral("   "), {{"0123456789", "mobile", {}}}}));
  const auto codes = phoneContactFrom(StoredContact{QStringLiteral("Bank"), {{"*121#", "mobile", {}}, {"12345", "home", {}}}});
  ASSERT_TRUE(codes);
  EXPECT_TRUE(codes->numbers.isEmpty());
}

// An entry without numbers is left out even for an empty query. Words match from their start:
// "ann" finds Joanne Ann through her second word, but not Joanne Smith, although "Joanne" contains
// it. "98 76" is compared as 9876 and finds zed's number. Two digits are too few, so "12" finds
// nothing while "123" finds Anna's 900123.
TEST(PhoneContacts, SearchMatchesNameWordsThenDigits) {
  const QList<PhoneContact> book = {
      withNumbers("Joanne Smith", {"0111 222 333"}), withNumbers("Anna Bell", {"+44 7700 900123"}),
      withNumbers("Joanne Ann", {"0161 496 0000"}), withNumbers("zed", {"020 9876 5432"}), withNumbers("No Number", {}),
      withNumbers("Émile", {"0611 223 344"})};
  struct Case {
    QString query;
    QStringList expected;
  };
  const QList<Case> cases = {
      {"", {"Anna Bell", "Joanne Ann", "Joanne Smith", "zed", "Émile"}},
      {"ann", {"Anna Bell", "Joanne Ann"}},
      {"  JOANNE s ", {"Joanne Smith"}},
      {"98 76", {"zed"}},
      {"12", {}},
      {"123", {"Anna Bell"}},
      {"number", {}},
      {"émi", {"Émile"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(searchContacts(book, c.query)), c.expected) << c.query.toStdString();
}

// An initial is one whole visible character, not one code unit: the multi-byte sequence before "
// Dev" comes back complete. Leading spaces are skipped, and an empty name gives an empty initial.
TEST(PhoneContacts, LinesAndInitials) {
  EXPECT_EQ(contactLine("Cook", "555 0100"), "Cook: 555 0100");
  const QList<std::pair<QString, QString>> initials = {
      {"anna", "A"}, {"  émile", "É"}, {QString::fromUtf8("e\xCC\x81mile"), QString::fromUtf8("E\xCC\x81")},
      {QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB Dev"), QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB")},
      {"", ""}};
  for (const auto& [name, initial] : initials) EXPECT_EQ(contactInitial(name), initial) << name.toStdString();
}

}  // namespace
}  // namespace vemba
