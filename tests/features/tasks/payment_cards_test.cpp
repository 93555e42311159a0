/*
 * Covers the payment cards of a conversation, from pure wording rules to built widgets whose
 * buttons are clicked. Plain tests pass a MessageCard, PaymentRequest or LinkPay to functions that
 * return a label, sentence or chip. The fixture builds cards inside a window with
 * payment_card::build, which serves both ordinary and Link payments. Answers collect in one list
 * and opened addresses in another, so a test can compare what the clicks caused. The providers for
 * probing and opening addresses are replaced before a card is built, so no outside app is started.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/url_opener_provider.h"
#include "core/ui/overlay_layer.h"
#include "features/browser/data/frame_stores.h"
#include "features/conversations/domain/card_rules.h"
#include "features/conversations/presentation/widgets/card_parts.h"
#include "features/tasks/domain/site_names.h"
#include "features/tasks/presentation/hold_countdown.h"
#include "features/tasks/presentation/link_pay_card.h"
#include "features/tasks/presentation/payment_card.h"
#include "features/tasks/presentation/upi_launcher_provider.h"
#include "support/fake_clock.h"
#include "support/signed_in_container.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

// The status and the answer are set independently, so a test can pair a pending card with an
// answer already in it.
MessageCard paymentCard(CardStatus status, std::optional<PaymentRequest> payment, std::optional<QString> answer = {},
                        QString title = QStringLiteral("Pay for your order")) {
  MessageCard card;
  card.kind = CardKind::payment;
  card.status = status;
  card.title = std::move(title);
  card.answer = std::move(answer);
  card.payment = std::move(payment);
  return card;
}

PaymentRequest request(std::optional<QString> upi, std::optional<QString> frame, std::optional<QDateTime> expiry = {}) {
  PaymentRequest p;
  p.uri = std::move(upi);
  p.qrFrameId = std::move(frame);
  p.total = QString::fromUtf8("₹499");
  p.host = QStringLiteral("www.swiggy.com");
  p.expiresAt = expiry;
  return p;
}

TEST(PaymentRules, SaidPaidSiteLabelAndOutcomes) {
  // The answer is trimmed and compared without regard to case. The second argument is the
  // approval, which counts even with no answer text.
  EXPECT_TRUE(saidPaid(std::optional<QString>(QStringLiteral("  PAID ")), false));
  EXPECT_TRUE(saidPaid(std::nullopt, true)) << "approved by the server counts as paid";
  EXPECT_FALSE(saidPaid(std::optional<QString>(QStringLiteral("cancel")), false));

  // The label comes from the site's own name, then from a name found for the host, then from a
  // general phrase; clearing site steps to the second.
  PaymentRequest site;
  site.site = QStringLiteral("My Shop");
  site.host = QStringLiteral("www.amazon.in");
  EXPECT_EQ(site.siteLabel(), QStringLiteral("My Shop"));
  site.site.clear();
  EXPECT_EQ(site.siteLabel(), siteName(QStringLiteral("www.amazon.in")));
  EXPECT_EQ(PaymentRequest().siteLabel(), QStringLiteral("the site"));

  // No fake clock runs in this test, so the expiry is taken from real time. An expired card
  // reports a lost hold because it has an expiry at all: this one lies 300 s ahead and still gives
  // that sentence.
  const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(300);
  struct Case {
    const char* name;
    MessageCard card;
    QString outcome;
  };
  const QString site2 = request({}, {}).siteLabel();
  const std::vector<Case> cases{
      {"paid", paymentCard(CardStatus::answered, request({}, {}), QStringLiteral(" Paid")),
       QStringLiteral("Checking your payment on ") + site2 + QStringLiteral("…")},
      {"expired with a hold", paymentCard(CardStatus::expired, request({}, {}, soon)),
       QStringLiteral("The hold ran out before this was paid.")},
      {"expired without", paymentCard(CardStatus::expired, std::nullopt), QStringLiteral("This payment is no longer open.")},
      {"cancelled", paymentCard(CardStatus::cancelled, request({}, {})), QStringLiteral("Payment cancelled.")},
      {"answered cancel", paymentCard(CardStatus::answered, request({}, {}), QStringLiteral("cancel")),
       QStringLiteral("You chose not to pay.")},
  };
  for (const Case& c : cases) EXPECT_EQ(payment_card::outcome(c.card), c.outcome) << c.name;
  EXPECT_EQ(payment_card::title(paymentCard(CardStatus::pending, std::nullopt, {}, QString())), QStringLiteral("Pay on the site"));
  EXPECT_EQ(payment_card::title(paymentCard(CardStatus::pending, request({}, {}), {}, QString())),
            QString::fromUtf8("Pay ₹499 on ") + site2);
  EXPECT_EQ(cardStatusChip(paymentCard(CardStatus::answered, request({}, {}), QStringLiteral("paid"))).label,
            QStringLiteral("Marked paid"));
  PaymentRequest viaLink;
  viaLink.link = LinkPay();
  EXPECT_EQ(cardStatusChip(paymentCard(CardStatus::answered, viaLink, QStringLiteral("cancel"))).label,
            QStringLiteral("Answered"))
      << "a Link payment's chip is never the payment card's own";
}

// Builds cards in a window that owns them. The window is declared after the container and so
// destroyed before it, along with the views still inside; the temporary folder and the fake
// services outlast both.
class PaymentCardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The frame cache goes to the temporary folder, the UPI check answers false, and the opener
    // records the address and reports success.
    container = std::make_unique<Container>(services.overrides(
        {frameCacheFolderProvider.overrideWithValue(dir.path()),
         upiProbeProvider.overrideWithValue(UpiUriCheck([](QString) -> QCoro::Task<bool> { co_return false; })),
         urlOpenerProvider.overrideWithValue(UrlOpener([this](QWidget*, QString url) -> QCoro::Task<bool> {
           opened.append(url);
           co_return true;
         }))}));
    container->attachTo(&window);
    OverlayLayer::install(&window);
    window.resize(420, 800);
  }
  QWidget* build(const MessageCard& card, bool busy = false) {
    // The returned view is a child of the window and stays there until deleted, which is why the
    // loops delete it themselves. Its size is set by hand, with the height worked out for a width
    // of 400.
    QWidget* view = payment_card::build(card, [this](QString a) { answers.append(a); }, busy, container.get(), &window);
    view->setGeometry(0, 0, 400, view->heightForWidth(400));
    return view;
  }
  template <class T = QWidget>
  static T* child(QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
  }

  FakeClock clock;
  QTemporaryDir dir;
  test::SignedInServices services;
  std::unique_ptr<Container> container;
  QWidget window;
  QStringList answers, opened;
};

TEST_F(PaymentCardTest, PendingCardsChooseTheirBlockAndAnswer) {
  const QString upi = QStringLiteral("upi://pay?pa=a@b&am=499");
  struct Case {
    const char* name;
    std::optional<PaymentRequest> payment;
    PaymentBlock::Form form;
  };
  // The form follows what can be used, not what is present: a UPI address with a payee (pa) comes
  // first, then a QR frame, then no code. The https address isn't UPI, and the one with just pn
  // names no payee, so both are passed over.
  const std::vector<Case> cases{
      {"UPI wins over the frame", request(upi, QStringLiteral("qr-1")), PaymentBlock::Form::upi},
      {"an unreadable UPI falls to the frame", request(QStringLiteral("https://x"), QStringLiteral("qr-1")),
       PaymentBlock::Form::qrFrame},
      {"nothing to pay with", request(QStringLiteral("upi://pay?pn=x"), std::nullopt), PaymentBlock::Form::noCode},
      {"no payment", std::nullopt, PaymentBlock::Form::noCode},
  };
  for (const Case& c : cases) {
    QWidget* view = build(paymentCard(CardStatus::pending, c.payment, QStringLiteral("paid")));
    auto* block = view->findChild<PaymentBlock*>();
    ASSERT_TRUE(block) << c.name;
    EXPECT_EQ(block->form(), c.form) << c.name;
    EXPECT_TRUE(test::showsText(view, QStringLiteral("WAITING FOR YOU"))) << c.name;
    EXPECT_TRUE(child(view, "payment-paid")) << c.name << ": a pending card keeps its buttons whatever its answer";
    EXPECT_EQ(c.payment.has_value(), child(view, "payment-total") != nullptr) << c.name;
    delete view;
  }
  QWidget* view = build(paymentCard(CardStatus::pending, request({}, {}, QDateTime::currentDateTimeUtc().addSecs(90))));
  auto* countdown = view->findChild<HoldCountdown*>();
  ASSERT_TRUE(countdown);
  EXPECT_TRUE(countdown->text().startsWith(QStringLiteral("Pay within")));
  child<QAbstractButton>(view, "payment-paid")->click();
  child<QAbstractButton>(view, "payment-cancel")->click();
  EXPECT_EQ(answers, (QStringList{"paid", "cancel"}));

  QWidget* busy = build(paymentCard(CardStatus::pending, request({}, {})), true);
  child<QAbstractButton>(busy, "payment-paid")->click();
  EXPECT_EQ(answers.size(), 2) << "no answer while busy";
  EXPECT_TRUE(child(busy, "payment-busy"));
}

TEST_F(PaymentCardTest, SettledCardsKeepTheTitleAndTotal) {
  // The request has a UPI address with a payee, so the block is missing because of the status, not
  // for lack of a way to pay.
  QWidget* view = build(paymentCard(CardStatus::cancelled, request(QStringLiteral("upi://pay?pa=a@b"), {})));
  EXPECT_TRUE(test::showsText(view, QStringLiteral("VEMBA · PAYMENT")));
  EXPECT_TRUE(test::showsText(view, QStringLiteral("Payment cancelled.")));
  EXPECT_TRUE(child(view, "payment-total"));
  EXPECT_FALSE(view->findChild<PaymentBlock*>());
  EXPECT_FALSE(child(view, "payment-paid"));
}

TEST_F(PaymentCardTest, TheQrFrameOpensItsFullPageAndEscapeClosesIt) {
  // The 404 leaves the frame without a picture, which shows that the full page opens without one.
  services.http->on("GET", "/v1/browser/frames/*", FakeHttpClient::Reply::status(404));
  window.show();
  QWidget* view = build(paymentCard(CardStatus::pending, request({}, QStringLiteral("qr-1"))));
  auto* frame = child<PaymentQrFrame>(view, "payment-qr-frame");
  ASSERT_TRUE(frame);
  frame->setFocus();
  QTest::keyClick(frame, Qt::Key_Return);
  QApplication::processEvents();
  QWidget* page = window.findChild<QWidget*>(QStringLiteral("payment-qr-page"));
  ASSERT_TRUE(page) << "Enter opens the full page";
  EXPECT_TRUE(test::showsText(page, QStringLiteral("Payment QR")));
  QTest::keyClick(page, Qt::Key_Escape);
  // findChild still finds the page until it is destroyed, and closing may take several turns, so
  // both the events and the fake clock are run before the check.
  QApplication::processEvents();
  QApplication::processEvents();
  clock.flush();
  EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("payment-qr-page")));
}

TEST_F(PaymentCardTest, LinkCardsByState) {
  LinkPay link;
  link.merchant = QStringLiteral("Acme");
  link.amountText = QStringLiteral("$12.00");
  link.approvalUrl = QStringLiteral("https://link.example/approve/1");
  link.items = {LinkPayItem{QStringLiteral("Socks"), 1, 400}, LinkPayItem{QStringLiteral("Hat"), 3, 1234}};
  // Copies the shared link, then replaces its status and address, so the cases don't affect one
  // another. The approval address set above gives way to the default argument, which is the one
  // expected in opened below.
  auto cardWith = [&](CardStatus status, QString linkStatus, QString approval = QStringLiteral("https://link.example/a")) {
    PaymentRequest p;
    p.link = link;
    p.link->status = std::move(linkStatus);
    p.link->approvalUrl = std::move(approval);
    return paymentCard(status, p);
  };
  struct Case {
    const char* name;
    MessageCard card;
    QString caption;
    const char* primary;
    const char* secondary;
  };
  // What is offered depends on both the card status and the Link status. A pending card whose link
  // is already approved has no buttons and shows an outcome instead, but no status chip, because
  // the chip follows the card status.
  const std::vector<Case> cases{
      {"needs the wallet", cardWith(CardStatus::pending, "needs_wallet"), "CONNECT LINK", "link-pay-connect", "link-pay-not-now"},
      {"waits for approval", cardWith(CardStatus::pending, "pending_approval"), "APPROVE IN LINK", "link-pay-approve",
       "link-pay-decline"},
      {"moved on while pending", cardWith(CardStatus::pending, "approved"), QString::fromUtf8("VEMBA · LINK"), nullptr, nullptr},
      {"settled", cardWith(CardStatus::answered, "succeeded"), QString::fromUtf8("VEMBA · LINK"), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    QWidget* view = build(c.card);
    EXPECT_EQ(view->objectName(), QStringLiteral("link-pay-card")) << c.name;
    EXPECT_TRUE(test::showsText(view, c.caption)) << c.name;
    EXPECT_EQ(child(view, "link-pay-outcome") != nullptr, c.primary == nullptr) << c.name;
    EXPECT_EQ(view->findChild<CardStatusChip*>() != nullptr, c.card.status != CardStatus::pending) << c.name;
    if (c.primary) {
      child<QAbstractButton>(view, c.primary)->click();
      child<QAbstractButton>(view, c.secondary)->click();
    }
    EXPECT_TRUE(test::showsText(view, QStringLiteral("Hat × 3"))) << c.name;
    // Amounts are in cents and multiplied by the quantity: 3 × 1234 = 3702, shown as $37.02.
    EXPECT_TRUE(test::showsText(view, QStringLiteral("$37.02"))) << c.name;
    EXPECT_TRUE(test::showsText(view, QStringLiteral("Total at Acme"))) << c.name;
    delete view;
  }
  // Opening is a coroutine, so events are run before its record is read. Two of the four cases
  // have buttons, hence two addresses from the primary ones and two "cancel" answers from the
  // secondary ones.
  QApplication::processEvents();
  EXPECT_EQ(opened, (QStringList{"https://link.example/a", "https://link.example/a"}));
  EXPECT_EQ(answers, (QStringList{"cancel", "cancel"}));

  // Without an address there is nothing to open, so approving is off, but declining must still
  // work.
  QWidget* noAddress = build(cardWith(CardStatus::pending, "pending_approval", QString()));
  EXPECT_FALSE(child<QAbstractButton>(noAddress, "link-pay-approve")->isEnabled());
  EXPECT_TRUE(child<QAbstractButton>(noAddress, "link-pay-decline")->isEnabled());
}

TEST(LinkPayWords, OutcomesChipsAndMoney) {
  LinkPay link;
  link.merchant = QStringLiteral("Acme");
  link.amountText = QStringLiteral("$5.00");
  link.status = QStringLiteral("succeeded");
  link.cardBrand = QStringLiteral("visa");
  link.cardLast4 = QStringLiteral("4242");
  EXPECT_EQ(LinkPayCard::outcome(link), QString::fromUtf8("Paid $5.00 at Acme · Visa •••• 4242"));
  // Without the last four digits the whole card part goes, brand included, though cardBrand is
  // still set.
  link.cardLast4.reset();
  EXPECT_EQ(LinkPayCard::outcome(link), QStringLiteral("Paid $5.00 at Acme"));
  link.note = QStringLiteral("The shop refunded it.");
  EXPECT_EQ(LinkPayCard::outcome(link), QStringLiteral("The shop refunded it.")) << "a note replaces every sentence";
  link.note.reset();
  // A link left at pending_approval reads as withdrawn here. While its card is still pending, the
  // built card shows the approve and decline buttons instead of this sentence.
  const std::vector<std::pair<const char*, const char*>> sentences{
      {"failed", "The payment at Acme didn't go through."},
      {"approved", "Approved — paying…"},
      {"not_now", "Not now. Nothing was paid."},
      {"canceled", "Withdrawn. Nothing was charged."},
      {"pending_approval", "Withdrawn. Nothing was charged."},
  };
  for (const auto& [status, sentence] : sentences) {
    link.status = QString::fromLatin1(status);
    EXPECT_EQ(LinkPayCard::outcome(link), QString::fromUtf8(sentence)) << status;
  }
  link.merchant.clear();
  link.status = QStringLiteral("failed");
  EXPECT_EQ(LinkPayCard::outcome(link), QStringLiteral("The payment at the shop didn't go through."));

  // The status is matched by exact spelling: "canceled" has a chip, "cancelled" has none.
  const std::vector<std::pair<const char*, std::optional<CardChip>>> chips{
      {"failed", CardChip{"Failed", ChipTone::danger}},
      {"requires_action", CardChip{"Needs action", ChipTone::clay}},
      {"pending", CardChip{"Check status", ChipTone::clay}},
      {"canceled", CardChip{"Withdrawn", ChipTone::softFill}},
      {"cancelled", std::nullopt},
  };
  for (const auto& [status, chip] : chips) {
    link.status = QString::fromLatin1(status);
    EXPECT_EQ(LinkPayCard::chip(link), chip) << status;
  }
  // Thousands are grouped and the cents padded to two digits, so 5 cents becomes $0.05.
  EXPECT_EQ(LinkPayCard::money(123456), QStringLiteral("$1,234.56"));
  EXPECT_EQ(LinkPayCard::money(5), QStringLiteral("$0.05"));
}

}  // namespace
}  // namespace vemba
