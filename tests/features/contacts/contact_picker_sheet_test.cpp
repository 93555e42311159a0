/*
 * Runs the contact picker sheet over a fake address book and checks its messages, its rows, its
 * search and the contact a tap returns. SheetHost builds the sheet directly, waits until it has
 * loaded, been denied or failed, and stores the tapped row in picked. The last test takes the
 * longer path through showContactPickerSheet(), where the choice comes back as the result of a
 * task.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "core/ui/modal_route.h"
#include "features/contacts/presentation/contact_picker.h"
#include "features/contacts/presentation/contact_picker_sheet.h"
#include "support/fake_phone_contacts.h"
#include "support/overlay_window.h"
#include "support/task_outcome.h"
#include "support/turns.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

PhoneContact bookEntry(QString name, QList<ContactNumber> numbers) { return PhoneContact{std::move(name), std::move(numbers)}; }

struct Picked {
  QString name;
  QString number;
};

// The sheet over an address book the test fills.
struct SheetHost {
  // picked is declared after sheet, so the callback may write to it only once both are built, as a
  // row tap does.
  explicit SheetHost(std::shared_ptr<FakePhoneContacts> book) : sheet(book, [this](QString n, QString m) { picked = {n, m}; }) {
    sheet.resize(400, 600);
    test::showOffscreen(sheet);
    // Waits up to two seconds for whichever outcome comes first. EXPECT is used because a fatal
    // ASSERT cannot return from a constructor, so a timeout is reported and the test goes on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.loaded() || sheet.denied() || sheet.failed(); }, 2000));
    test::endTurn();
  }
  QList<ContactRow*> rows() const { return sheet.findChildren<ContactRow*>(); }
  bool says(const QString& text) const { return test::widgetTexts(&sheet).contains(text); }

  ContactPickerSheet sheet;
  std::optional<Picked> picked;
};

TEST(ContactPickerSheet, RefusedOrUnreadableBooksSaySo) {
  auto book = std::make_shared<FakePhoneContacts>();
  book->access = ContactsAccess::denied;
  SheetHost refused(book);
  EXPECT_TRUE(refused.sheet.denied());
  EXPECT_TRUE(refused.says(QStringLiteral("Vemba can’t see your contacts. Allow it in Settings, or type the number instead.")));
  book->access = ContactsAccess::granted;
  book->failRead = true;
  SheetHost failed(book);
  EXPECT_TRUE(failed.says(QStringLiteral("Your contacts couldn’t be read. Try again.")));
  EXPECT_TRUE(failed.rows().isEmpty());
}

// Zoë's two numbers, Ann's one and none for the last entry make 2 + 1 + 0 = 3 rows. Ann comes
// first although Zoë was added first, so the rows are ordered by name and not by book order.
TEST(ContactPickerSheet, OneRowPerNumberAndATapPicksIt) {
  auto book = std::make_shared<FakePhoneContacts>();
  book->contacts = {bookEntry("Zoë", {{"+44 7700 900123", "mobile"}, {"020 7946 0018", std::nullopt}}),
                    bookEntry("Ann", {{"0161 496 0000", "Gym"}}), bookEntry("No Number", {})};
  SheetHost host(book);
  const QList<ContactRow*> rows = host.rows();
  // Fatal, because the lines below index the rows up to 2.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]->objectName(), ContactPickerSheet::rowKey("0161 496 0000"));
  EXPECT_EQ(rows[0]->accessibleName(), "Ann, 0161 496 0000 · Gym");
  EXPECT_EQ(rows[2]->accessibleName(), QStringLiteral("Zoë, 020 7946 0018"));  // no label, the number alone
  EXPECT_EQ(rows[1]->initial(), QStringLiteral("Z"));
  rows[2]->click();
  ASSERT_TRUE(host.picked);
  EXPECT_EQ(host.picked->name, QStringLiteral("Zoë"));
  EXPECT_EQ(host.picked->number, "020 7946 0018");
}

TEST(ContactPickerSheet, SearchNarrowsCapsAtSixtyAndSaysWhenNothingMatches) {
  auto book = std::make_shared<FakePhoneContacts>();
  // Names run from "Person 00" to "Person 60", one more than the sheet may show, so the list is
  // cut and the hint to keep typing appears. The zero padding leaves "person 07" with a single
  // match.
  for (int i = 0; i < 61; ++i)
    book->contacts << bookEntry(QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0')), {{QStringLiteral("0700 000 %1").arg(i, 3, 10, QLatin1Char('0')), std::nullopt}});
  SheetHost host(book);
  EXPECT_EQ(host.rows().size(), ContactPickerSheet::kMaxRows);
  EXPECT_TRUE(host.says(QStringLiteral("Keep typing to find someone else.")));
  auto* field = host.sheet.findChild<QLineEdit*>(QStringLiteral("contact-picker-search"));
  ASSERT_TRUE(field);
  QTest::keyClicks(field, QStringLiteral("person 07"));
  test::endTurn();
  EXPECT_EQ(host.rows().size(), 1);
  field->clear();
  // The spaces around the query are dropped before it is matched and quoted in the message.
  QTest::keyClicks(field, QStringLiteral("  nobody "));
  test::endTurn();
  EXPECT_TRUE(host.rows().isEmpty());
  EXPECT_TRUE(host.says(QStringLiteral("No contacts match \"nobody\".")));
  // An empty book has its own message, distinct from a search without matches. A new sheet is
  // built to read the changed book.
  book->contacts.clear();
  SheetHost empty(book);
  EXPECT_TRUE(empty.says(QStringLiteral("No contacts with a phone number.")));
}

TEST(ContactPickerSheet, TheDefaultPickerOpensTheSheetAndReturnsTheRowTapped) {
  auto book = std::make_shared<FakePhoneContacts>();
  book->contacts = {bookEntry("Cook", {{"555 0100", std::nullopt}})};
  Container container({phoneContactsProvider.overrideWithValue(std::shared_ptr<PhoneContacts>(book))});
  test::OverlayWindow host(QSize(420, 700));
  host.page->show();
  auto out = testing::start(showContactPickerSheet(host.page, container));
  ContactRow* row = nullptr;
  // The predicate assigns row while it polls, so row is set once this assertion passes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (row = host.window.findChild<ContactRow*>(ContactPickerSheet::rowKey("555 0100"))); }, 2000));
  row->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return out->done; }, 2000));
  // Two levels are checked: the task must have produced a value, and that value must hold a
  // contact.
  ASSERT_TRUE(out->value && *out->value);
  EXPECT_EQ(**out->value, (PickedContact{"Cook", "555 0100"}));
}

}  // namespace
}  // namespace vemba
