/*
 * Checks when a ContactAskChip consults the address book and when it falls back to idle. ReplyHost
 * places chips in columns of a window that is not shown at first, and the chip's text, its
 * conversation id and the window's visibility decide whether it listens to the address-book
 * provider. A change of text or visibility is followed by test::endTurn() before the state is
 * read. The fake's request and read counters show how much work the chips share, and the container
 * shows whether the provider still exists.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "core/container/container.h"
#include "features/contacts/presentation/contact_picker.h"
#include "features/contacts/presentation/widgets/contact_ask_chip.h"
#include "support/fake_phone_contacts.h"
#include "support/turns.h"

namespace vemba {
namespace {

using Book = ContactAskChip::Book;

const QString kAsk = QStringLiteral("What is her phone number?");

// A reply's column with its hidden chip, in a window that carries the container.
struct ReplyHost {
  // book is declared before container, so it already holds the moved pointer when the override
  // copies it. Swapping the two members would hand over an empty pointer.
  explicit ReplyHost(std::shared_ptr<FakePhoneContacts> fake)
      : book(std::move(fake)),
        container(std::vector<Override>{phoneContactsProvider.overrideWithValue(std::shared_ptr<PhoneContacts>(book))}) {
    container.attachTo(&window);
    // Lets show() and hide() change visibility as usual without putting a window on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(300, 200);
    new QVBoxLayout(&window);
  }
  // The chip is hidden explicitly, so showing the window does not by itself show the chip; the
  // tests still expect it to react. The column owns the chip, so deleting the column removes both.
  ContactAskChip* reply(const QString& text, const QString& conversationId = QStringLiteral("c1")) {
    auto* column = new QWidget(&window);
    auto* layout = new QVBoxLayout(column);
    auto* chip = new ContactAskChip(conversationId, text);
    layout->addWidget(chip);
    chip->hide();
    window.layout()->addWidget(column);
    return chip;
  }
  void show() {
    window.show();
    test::endTurn();
  }

  std::shared_ptr<FakePhoneContacts> book;
  Container container;  // outlives the window, whose chips listen to it
  QWidget window;
};

// Access is requested once in each case, but a refusal stops before the read, which gives reads 0.
// An unreadable book counts its one read and still reports no contacts. In the granted case the
// count is 2, because Bo is included without a number.
TEST(ContactAskChip, FollowsTheAddressBookWhileAnAskingReplyIsShown) {
  struct Case {
    const char* name;
    ContactsAccess access;
    bool failRead;
    Book book;
    int count, reads;
  } cases[] = {
      {"granted", ContactsAccess::granted, false, Book::granted, 2, 1},
      {"refused (or no address-book service)", ContactsAccess::denied, false, Book::denied, 0, 0},
      {"unreadable", ContactsAccess::granted, true, Book::failed, 0, 1},
  };
  for (const Case& c : cases) {
    auto fake = std::make_shared<FakePhoneContacts>();
    fake->access = c.access;
    fake->failRead = c.failRead;
    fake->contacts = {{QStringLiteral("Ann"), {{QStringLiteral("0161 496 0000"), std::nullopt}}},
                      {QStringLiteral("Bo"), {}}};
    ReplyHost host(fake);
    ContactAskChip* asking = host.reply(kAsk);
    ContactAskChip* plain = host.reply(QStringLiteral("Booked for Tuesday."));
    // Asks the same question as the first chip but has no conversation id, so it must stay idle.
    ContactAskChip* outside = host.reply(kAsk, QString());
    EXPECT_EQ(asking->book(), Book::idle) << c.name;  // not shown yet: nothing asked
    EXPECT_EQ(fake->requests, 0) << c.name;
    host.show();
    EXPECT_EQ(asking->book(), c.book) << c.name;
    EXPECT_EQ(asking->contactCount(), c.count) << c.name;
    EXPECT_EQ(fake->requests, 1) << c.name;
    EXPECT_EQ(fake->reads, c.reads) << c.name;
    EXPECT_EQ(plain->book(), Book::idle) << c.name;
    EXPECT_EQ(outside->book(), Book::idle) << c.name;
  }
}

TEST(ContactAskChip, AskingRepliesShareOneReadThatEndsWhenNoneIsShown) {
  auto fake = std::make_shared<FakePhoneContacts>();
  // Holds the fake's answer back, so both chips can be seen loading before release() lets them
  // finish.
  fake->hold = true;
  ReplyHost host(fake);
  ContactAskChip* first = host.reply(kAsk);
  ContactAskChip* second = host.reply(QStringLiteral("Can you share the plumber's mobile number?"));
  host.show();
  EXPECT_EQ(first->book(), Book::loading);
  EXPECT_EQ(second->book(), Book::loading);
  fake->release();
  test::endTurn();
  EXPECT_EQ(first->book(), Book::granted);
  EXPECT_EQ(second->book(), Book::granted);
  EXPECT_EQ(fake->requests, 1);

  // Out of sight the replies let the book go; shown again, it is asked again.
  host.window.hide();
  test::endTurn();
  EXPECT_EQ(first->book(), Book::idle);
  EXPECT_FALSE(host.container.exists(addressBookProvider));
  host.window.show();
  test::endTurn();
  EXPECT_EQ(first->book(), Book::granted);
  EXPECT_EQ(fake->requests, 2);
  // The window is still shown here, so it is the loss of the listening chips, not of visibility,
  // that must end the provider.
  delete first->parentWidget();
  delete second->parentWidget();
  test::endTurn();
  EXPECT_FALSE(host.container.exists(addressBookProvider));
}

TEST(ContactAskChip, AStreamedReplyListensOnceItAsksAndLetsGoWhenItStops) {
  auto fake = std::make_shared<FakePhoneContacts>();
  ReplyHost host(fake);
  ContactAskChip* chip = host.reply(QStringLiteral("Could you"));
  host.show();
  EXPECT_EQ(chip->book(), Book::idle);
  EXPECT_EQ(fake->requests, 0);
  chip->setText(QStringLiteral("c1"), QStringLiteral("Could you send her phone number?"));
  test::endTurn();
  EXPECT_EQ(chip->book(), Book::granted);
  EXPECT_EQ(fake->requests, 1);
  // The phone-number question is still in the text, but a question about another number now
  // follows it, and that is enough to make the chip let go.
  chip->setText(QStringLiteral("c1"), QStringLiteral("Could you send her phone number? Or the booking number?"));
  test::endTurn();
  EXPECT_EQ(chip->book(), Book::idle);
  EXPECT_FALSE(host.container.exists(addressBookProvider));
  // Out of sight and asking again, it waits to be shown.
  host.window.hide();
  chip->setText(QStringLiteral("c1"), kAsk);
  test::endTurn();
  EXPECT_EQ(chip->book(), Book::idle);
  host.window.show();
  test::endTurn();
  EXPECT_EQ(chip->book(), Book::granted);
}

}  // namespace
}  // namespace vemba
