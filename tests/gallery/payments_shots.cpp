// The payment views of a browser task: the UPI block wide, narrow and with no app, the payment card in
// its states with the page's QR frame and its full page, and the Link pay card in each caption state.

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "features/browser/data/frame_stores.h"
#include "features/browser/presentation/vemba_frame_image.h"
#include "features/tasks/presentation/payment_card.h"
#include "features/tasks/presentation/upi_launcher_provider.h"
#include "features/tasks/presentation/upi_pay_block.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/overlay_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// The payee name is encoded twice: decoding once turns %25 into % and gives "Corner%20Store", and
// only a second decoding gives "Corner Store". The QR picture, the payment cards and the block
// shots all use this one request, so their amounts agree with the 1,249.50 in the texts.
const char* kUpi = "upi://pay?pa=cornerstore@okaxis&pn=Corner%2520Store&am=1249.50&cu=INR";

// A checkout page's picture with a QR code on it, as the browser would capture it.
QByteArray checkoutFrame() {
  // No alpha channel is needed, since the picture ends up as a JPEG, which has none.
  QImage page(900, 1200, QImage::Format_RGB32);
  page.fill(QColor(246, 246, 250));
  QPainter painter(&page);
  painter.fillRect(QRect(0, 0, 900, 110), QColor(252, 128, 25));
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 34, QFont::Bold));
  painter.drawText(QRect(40, 0, 820, 110), Qt::AlignVCenter, QStringLiteral("Checkout"));
  painter.setPen(QColor(40, 40, 50));
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
  painter.drawText(QRect(40, 150, 820, 60), Qt::AlignVCenter, QStringLiteral("Scan to pay ₹1,249.50"));
  // The code is made from the same request the cards carry, as a square grid of rows where true is
  // a dark module. Dereferencing the result relies on kUpi being a request that fromUri accepts.
  const QList<QList<bool>> modules = UpiQr::codeFor(*UpiRequest::fromUri(QString::fromLatin1(kUpi)));
  const int cell = 14;
  // Centres the code on the 900-wide page. The product comes before the halving, so an odd module
  // count loses no half cell: 33 modules are 462 px wide, half is 231, and the code runs from 219
  // to 681 around 450.
  const QPoint origin(450 - modules.size() * cell / 2, 260);
  // The light border a QR code needs around it: 28 px is two 14-px cells on each side, hence 56 on
  // the full width and height.
  painter.fillRect(QRect(origin - QPoint(28, 28), QSize(modules.size() * cell + 56, modules.size() * cell + 56)), Qt::white);
  for (int y = 0; y < modules.size(); ++y)
    for (int x = 0; x < modules.size(); ++x)
      if (modules[y][x]) painter.fillRect(origin.x() + x * cell, origin.y() + y * cell, cell, cell, Qt::black);
  // Painting has to be finished before the image is encoded below.
  painter.end();
  QByteArray bytes;
  // The buffer writes straight into `bytes`, and the format matches the image/jpeg type
  // PaymentsBench serves it with.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  page.save(&buffer, "JPEG", 85);
  return bytes;
}

struct PaymentsBench {
  // The member initialisers have run by now, so `http` and `dir` are ready to use. The wildcard
  // answers every frame id with the same checkout picture.
  PaymentsBench() {
    http->on("GET", "/v1/browser/frames/*", FakeHttpClient::Reply::text(200, checkoutFrame(), "image/jpeg"));
    std::vector<Override> overrides = gallery::serviceOverrides(http);
    // Frames are cached in a temporary folder that is removed with the bench, so pictures from an
    // earlier run can't be picked up.
    overrides.push_back(frameCacheFolderProvider.overrideWithValue(dir.path()));
    // The probe reads the two flags when it is asked, not when it is set up, so a shot can change
    // them between sheets. By default everything is found except URIs starting with "credpay";
    // with `installed` false nothing is, whatever `withCred` says. It holds `this`, so the bench
    // has to stay where it was built.
    overrides.push_back(upiProbeProvider.overrideWithValue(UpiUriCheck([this](QString uri) -> QCoro::Task<bool> {
      co_return installed && (withCred || !uri.startsWith(u"credpay"));
    })));
    container = std::make_unique<Container>(std::move(overrides));
  }
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  QTemporaryDir dir;
  bool installed = true;
  bool withCred = false;
  // Declared last and so destroyed first, before the cache folder, the HTTP client and the flags
  // that its overrides refer to.
  std::unique_ptr<Container> container;
};

class PaymentPage : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).background); }
};

// As Shot::sheet, once the frame pictures and the probes have settled.
void settledSheet(gallery::Shot& shot, const QString& name, QWidget* content, int width) {
  // The page lives on the stack and takes over `content` through its layout, so the content is
  // destroyed when this function returns. Each call needs a freshly built widget.
  PaymentPage page;
  page.setFixedWidth(width);
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(20, 20, 20, 20);
  column->addWidget(content);
  // Has to be set before show(): the page then counts as visible and gets its layout and events
  // without appearing on a screen.
  page.setAttribute(Qt::WA_DontShowOnScreen);
  page.show();
  // The height follows from the width; at 420 the content gets 380 after the two 20-px margins.
  page.resize(width, page.heightForWidth(width));
  (void)QTest::qWaitFor([&] {
    // qWaitFor handles events between checks, so replies and probes can arrive while the clock
    // moves 50 ms per check. Its result is dropped, so a wait that runs out still leads to a
    // picture.
    shot.clock.advance(50ms);
    // A broken picture counts as settled too, and content with no frame images passes at the first
    // check.
    for (auto* image : page.findChildren<VembaFrameImage*>())
      if (!image->painted() && !image->showsBroken()) return false;
    return true;
  });
  shot.clock.advance(600ms);
  // Measured again, because pictures and probe results that arrived during the wait can change the
  // height the content needs.
  page.resize(width, page.heightForWidth(width));
  shot.save(&page, name);
}

MessageCard card(CardStatus status, PaymentRequest payment, std::optional<QString> answer = {}) {
  MessageCard c;
  c.kind = CardKind::payment;
  c.status = status;
  c.title = QStringLiteral("Pay for your Swiggy order");
  c.detail = QStringLiteral("Two masala dosas and a filter coffee, delivered to Home.");
  c.answer = std::move(answer);
  c.payment = std::move(payment);
  return c;
}

// The two flags are independent: `upi` gives the card a payment URI, `frame` an id for the page's
// QR picture, and with neither the card has no code to show.
PaymentRequest payment(bool upi, bool frame) {
  PaymentRequest p;
  if (upi) p.uri = QString::fromLatin1(kUpi);
  if (frame) p.qrFrameId = QStringLiteral("qr-1");
  p.total = QString::fromUtf8("₹1,249.50");
  p.host = QStringLiteral("www.swiggy.com");
  // 245 seconds after the fake clock's start, so the time left is counted from 4:05 and doesn't
  // depend on the day the gallery runs.
  p.expiresAt = FakeClock::defaultStart().addSecs(4 * 60 + 5);
  return p;
}

VEMBA_SHOT(upiPayBlock) {
  PaymentsBench bench;
  const UpiRequest request = *UpiRequest::fromUri(QString::fromLatin1(kUpi));
  settledSheet(shot, QStringLiteral("upi-block-wide"), new UpiPayBlock(*bench.container, request), 420);
  settledSheet(shot, QStringLiteral("upi-block-narrow"), new UpiPayBlock(*bench.container, request), 300);
  // A 360-px window: four apps run past the edge.
  bench.withCred = true;
  settledSheet(shot, QStringLiteral("upi-block-360"), new UpiPayBlock(*bench.container, request), 360);
  bench.withCred = false;
  // The flags are changed before the next block is built, so its probes see them. From here no app
  // is found, and the URI carries only the payee address, without name, amount or currency.
  bench.installed = false;
  settledSheet(shot, QStringLiteral("upi-block-no-apps"),
               new UpiPayBlock(*bench.container, *UpiRequest::fromUri(QStringLiteral("upi://pay?pa=cornerstore@okaxis"))), 360);
}

VEMBA_SHOT(paymentCards) {
  PaymentsBench bench;
  // The answer callback does nothing, since no card is pressed here. `busy` is set for just one
  // picture, the pending card without a code.
  auto build = [&](const MessageCard& c, bool busy = false) {
    return payment_card::build(c, [](QString) {}, busy, bench.container.get());
  };
  settledSheet(shot, QStringLiteral("payment-card-upi"), build(card(CardStatus::pending, payment(true, true))), 420);
  settledSheet(shot, QStringLiteral("payment-card-qr-frame"), build(card(CardStatus::pending, payment(false, true))), 420);
  settledSheet(shot, QStringLiteral("payment-card-no-code"), build(card(CardStatus::pending, payment(false, false)), true), 360);
  settledSheet(shot, QStringLiteral("payment-card-paid"),
               build(card(CardStatus::answered, payment(true, false), QStringLiteral("paid"))), 360);
  settledSheet(shot, QStringLiteral("payment-card-expired"), build(card(CardStatus::expired, payment(true, false))), 360);
  settledSheet(shot, QStringLiteral("payment-card-cancelled"), build(card(CardStatus::cancelled, payment(true, false))), 360);

  // The full page opens over a window, so it needs a host of its own rather than settledSheet,
  // which saves only the page it builds.
  test::OverlayWindow host(QSize(420, 760));
  bench.container->attachTo(&host.window);
  // qrFrame() has a value to dereference because payment() was asked for a frame. There is no
  // layout on this path, so the geometry is set by hand: 380 is the 420-px window less 20 on each
  // side.
  auto* frame = new PaymentQrFrame(*bench.container, *payment(false, true).qrFrame(), 220, host.page);
  frame->setGeometry(20, 20, 380, 220);
  frame->open();
  (void)QTest::qWaitFor([&] {
    shot.clock.advance(50ms);
    // The whole window is searched, because the opened page isn't inside `frame`. Unlike
    // settledSheet, this waits for every image to be painted and doesn't accept a broken one.
    for (auto* image : host.window.findChildren<VembaFrameImage*>())
      if (!image->painted()) return false;
    return true;
  });
  shot.clock.advance(600ms);
  shot.save(&host.window, QStringLiteral("payment-qr-full-page"));
}

VEMBA_SHOT(linkPayCards) {
  PaymentsBench bench;
  auto linkCard = [](CardStatus status, const char* linkStatus) {
    PaymentRequest p;
    LinkPay link;
    link.status = QString::fromLatin1(linkStatus);
    link.merchant = QStringLiteral("Allbirds");
    link.amountText = QStringLiteral("$118.00");
    link.approvalUrl = QStringLiteral("https://link.example/approve/1");
    // The item amounts are per piece and in cents, and add up to the text above: 9800 + 2 × 1000 =
    // 11800, or $118.00.
    link.items = {LinkPayItem{QStringLiteral("Tree Runners"), 1, 9800}, LinkPayItem{QStringLiteral("Trino socks"), 2, 1000}};
    link.test = true;
    link.cardBrand = QStringLiteral("visa");
    link.cardLast4 = QStringLiteral("4242");
    p.link = link;
    p.expiresAt = FakeClock::defaultStart().addSecs(9 * 60);
    MessageCard c;
    c.kind = CardKind::payment;
    c.status = status;
    c.title = QStringLiteral("Pay Allbirds with Link");
    c.detail = QStringLiteral("Approve the payment in the Link app; Vemba places the order once it's approved.");
    c.payment = p;
    return c;
  };
  // The card status alone doesn't tell the captions apart: three states are pending, and both
  // "succeeded" and "failed" are answered, so the link's own status string makes the difference.
  const std::vector<std::tuple<const char*, CardStatus, const char*>> states{
      {"link-card-connect", CardStatus::pending, "needs_wallet"},
      {"link-card-approve", CardStatus::pending, "pending_approval"},
      {"link-card-paying", CardStatus::pending, "approved"},
      {"link-card-paid", CardStatus::answered, "succeeded"},
      {"link-card-failed", CardStatus::answered, "failed"},
  };
  for (const auto& [name, status, linkStatus] : states)
    settledSheet(shot, QString::fromLatin1(name),
                 payment_card::build(linkCard(status, linkStatus), [](QString) {}, false, bench.container.get()), 400);
}

}  // namespace
}  // namespace vemba
