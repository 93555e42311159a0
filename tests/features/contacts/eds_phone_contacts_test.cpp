/*
 * Fills a real address-book service with vCards and reads them back through EdsPhoneContacts. One
 * service is started for the whole suite, and finish() runs the event loop until a task is done or
 * 30 seconds pass.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "eds_support/address_book_service.h"
#include "features/contacts/data/eds_phone_contacts.h"
#include "support/require_peer.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// Names blank or not, numbers with "*" or "#", short codes, custom labels.
const QString kFixture = QStringLiteral(R"(BEGIN:VCARD
VERSION:3.0
FN:Asha Rao
TEL;TYPE=CELL:+91 98765 43210
TEL;TYPE=HOME:*121#
TEL;TYPE=WORK:12345
TEL;TYPE=VOICE;X-ABLABEL=Gym:020 7946 0018
END:VCARD
BEGIN:VCARD
VERSION:3.0
FN:   
TEL;TYPE=CELL:0161 496 0000
END:VCARD
BEGIN:VCARD
VERSION:3.0
FN:Bank Helpline
TEL;TYPE=CELL:*99#
TEL:5050
END:VCARD
BEGIN:VCARD
VERSION:3.0
FN:Joanne Ann
TEL;TYPE=WORK,VOICE:0161 496 0001
END:VCARD
)");

class EdsPhoneContactsTest : public ::testing::Test {
protected:
  // Ownership leaves the smart pointer here, so TearDownTestSuite() has to delete the service.
  static void SetUpTestSuite() { service = AddressBookService::start().release(); }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }
  template <class T>
  auto finish(QCoro::Task<T> task) {
    auto out = testing::start(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 30000));
    return out;
  }
  static AddressBookService* service;
};

AddressBookService* EdsPhoneContactsTest::service = nullptr;

TEST_F(EdsPhoneContactsTest, ReadsThePersonalAddressBookThroughTheRules) {
  // Comes before the first use of service, which the next line dereferences.
  REQUIRE_PEER(service, AddressBookService::error());
  ASSERT_TRUE(service->fill(kFixture)) << AddressBookService::error().toStdString();
  EdsPhoneContacts book;
  EXPECT_EQ(finish(book.request())->value, ContactsAccess::granted);
  auto read = finish(book.all());
  ASSERT_FALSE(read->error);
  QList<PhoneContact> contacts = *read->value;
  // The list comparison depends on order, so the result is sorted by name first.
  std::sort(contacts.begin(), contacts.end(), [](const PhoneContact& a, const PhoneContact& b) { return a.name < b.name; });
  // "*121#" and "12345" drop out of Asha's four numbers. The blank-named card disappears, while
  // Bank Helpline stays with no numbers left.
  const QList<PhoneContact> expected = {
      {"Asha Rao", {{"+91 98765 43210", "mobile"}, {"020 7946 0018", "Gym"}}},
      {"Bank Helpline", {}},
      {"Joanne Ann", {{"0161 496 0001", "work"}}},
  };
  EXPECT_EQ(contacts, expected);
}

}  // namespace
}  // namespace vemba
