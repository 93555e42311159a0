/*
 * Assembles the card for a payment handed to the user, choosing its parts from the card's status
 * and from the payment data present. The builder hands a wallet payment to the Link card; for
 * others it stacks header, title, a way to pay, total and either buttons or an outcome line. The
 * way to pay is settled once, by the first usable source, and a captured QR frame can be opened in
 * a full-window overlay. Button presses leave as plain strings through the answer callback, and
 * nothing here changes the card's status.
 */
#include "features/tasks/presentation/payment_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/ui/animation_controller.h"
#include "core/ui/overlay_layer.h"
#include "core/widgets/color_role.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/browser/presentation/vemba_frame_image.h"
#include "features/browser/presentation/zoomable_page.h"
#include "features/conversations/domain/card_rules.h"
#include "features/conversations/presentation/widgets/card_frame.h"
#include "features/conversations/presentation/widgets/card_parts.h"
#include "features/tasks/presentation/hold_countdown.h"
#include "features/tasks/presentation/link_pay_card.h"
#include "features/tasks/presentation/payment_parts.h"
#include "features/tasks/presentation/upi_pay_block.h"

namespace vemba {

namespace {

// The full-screen page of the QR frame, over everything in the window.
class QrFullPage : public OverlayEntry {
public:
  QrFullPage(Container& container, const BrowserFrame& frame) {
    setObjectName(QStringLiteral("payment-qr-page"));
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 16, 6);
    row->setSpacing(8);
    auto* close = new IconTap(QStringLiteral("close"), QStringLiteral("Close"), [this] { dismiss(); }, bar);
    close->setObjectName(QStringLiteral("payment-qr-close"));
    row->addWidget(close);
    row->addWidget(payment_parts::text(QStringLiteral("Payment QR"), 16, 500, role(&AppPalette::ink), 1), 1,
                   Qt::AlignVCenter);
    column->addWidget(bar);
    page_ = new ZoomablePage(container, frame, nullptr, nullptr, FrameWidth::original, this);
    // The stretch of 1 gives the page all the height the bar leaves.
    column->addWidget(page_, 1);
    // A starting point within the page itself; PaymentQrFrame::open moves the focus to the page
    // once it is inserted.
    close->setFocus();
  }

  // Back takes the same way out as the close button and Escape.
  bool handleBack() override {
    dismiss();
    return true;
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Automatic background filling is off, so this fill is what hides the window beneath.
    painter.fillRect(rect(), AppPalette::of(this).background);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Returns without calling the base class, so Escape is used up here; other keys go on to it.
    if (event->key() == Qt::Key_Escape) return dismiss();
    OverlayEntry::keyPressEvent(event);
  }

private:
  // Every way of closing ends here. The layer is looked up at that moment, and without one the
  // call does nothing.
  void dismiss() {
    if (OverlayLayer* layer = OverlayLayer::of(this)) layer->remove(this);
  }
  ZoomablePage* page_ = nullptr;
};

}  // namespace

// ---- QR frame

PaymentQrFrame::PaymentQrFrame(Container& container, BrowserFrame frame, int height, QWidget* parent)
    : QAbstractButton(parent), container_(container), frame_(std::move(frame)) {
  setObjectName(QStringLiteral("payment-qr-frame"));
  setAccessibleName(QStringLiteral("The payment page's QR code. Opens it full screen to zoom"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  image_ = new VembaFrameImage(container_, frame_, FrameWidth::original, VembaFrameImage::Fit::contain, this);
  // The image covers nearly the whole button and would otherwise take the presses; with this they
  // reach the button below it.
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pill_ = payment_parts::zoomPill(this);
  connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

// Runs on each click and can also be called directly. The page gets the same container and frame
// that the small image shows.
QWidget* PaymentQrFrame::open() {
  OverlayLayer* layer = OverlayLayer::of(this);
  if (!layer) return nullptr;
  auto* page = new QrFullPage(container_, frame_);
  layer->insert(page);
  // Focus follows the insertion, so that keys such as Escape go to the new page and not to the
  // card behind it.
  page->setFocus();
  return page;
}

void PaymentQrFrame::keyPressEvent(QKeyEvent* event) {
  // Goes through click(), so the keyboard follows the same clicked signal as the mouse. Other
  // keys, Space included, are left to the base class.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return click();
  QAbstractButton::keyPressEvent(event);
}

void PaymentQrFrame::resizeEvent(QResizeEvent*) {
  // The 1 px inset keeps the image off the outline that paintEvent draws.
  image_->setGeometry(rect().adjusted(1, 1, -1, -1));
  const QSize hint = pill_->sizeHint();
  // Sits 8 px from the right and bottom edges: a pill 24 px high in a 220 px frame starts at 220 -
  // 24 - 8 = 188.
  pill_->setGeometry(width() - hint.width() - 8, height() - hint.height() - 8, hint.width(), hint.height());
  // Keeps the pill above the image, which fills the same area.
  pill_->raise();
}

void PaymentQrFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // Half a pixel inwards puts the 1 px line on whole pixels and keeps it from being cut at the
  // widget's edge.
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  // White in the dark palette too, unlike the outline, which follows the palette.
  painter.fillPath(box, Qt::white);
  painter.setPen(QPen(AppPalette::of(this).hairline, 1));
  painter.drawPath(box);
}

// ---- payment block

PaymentBlock::PaymentBlock(Container* container, const PaymentRequest& payment, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("payment-block"));
  cardHeightForWidth(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Both sources are read first and then tried in order, so a payment that has a UPI request and a
  // QR frame shows only the UPI block. Each match returns early, which keeps form_ and the single
  // form on screen in step.
  const std::optional<UpiRequest> upi = payment.upi();
  const std::optional<BrowserFrame> qr = payment.qrFrame();
  // The block's views read the container (the frame store, the UPI apps); a card shown without one
  // (no thread) says there is nothing to pay with here.
  if (upi && container) {
    form_ = Form::upi;
    column->addWidget(new UpiPayBlock(*container, *upi, this));
    return;
  }
  if (qr && container) {
    form_ = Form::qrFrame;
    column->addWidget(payment_parts::text(QStringLiteral("SCAN TO PAY"), 11, 600, role(&AppPalette::ink), 1, 1.1));
    column->addSpacing(6);
    column->addWidget(payment_parts::text(QStringLiteral("This is the QR on ") + payment.siteLabel() +
                                              QStringLiteral("'s payment page. Scan it with a UPI app on another phone."),
                                          13, 400, role(&AppPalette::muted)));
    column->addSpacing(10);
    column->addWidget(new PaymentQrFrame(*container, *qr, 220, this));
    return;
  }
  // Also reached with a code present but no container.
  form_ = Form::noCode;
  auto* note = new QWidget(this);
  note->setObjectName(QStringLiteral("payment-no-code"));
  auto* row = new QHBoxLayout(note);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new IconGlyph(QStringLiteral("info_outline"), role(&AppPalette::muted), 16, note), 0, Qt::AlignTop);
  row->addWidget(payment_parts::text(QStringLiteral("Vemba couldn't find a UPI code on ") + payment.siteLabel() +
                                         QStringLiteral("'s payment page, so there's nothing to pay with here yet."),
                                     13, 400, role(&AppPalette::muted)),
                 1);
  // The sentence wraps, so the row's height has to follow its width; the block itself is set up
  // the same way.
  cardHeightForWidth(note);
  column->addWidget(note);
}

// ---- the card

namespace payment_card {

// The title is trimmed before the check, so one made of spaces counts as missing. Then a total of
// "$20" on a site labelled "Shop" gives "Pay $20 on Shop", and without a total "Pay on Shop".
QString title(const MessageCard& card) {
  const QString own = readableTitle(card.title).trimmed();
  if (!own.isEmpty()) return own;
  const PaymentRequest payment = card.payment.value_or(PaymentRequest());
  if (payment.total) return QStringLiteral("Pay ") + *payment.total + QStringLiteral(" on ") + payment.siteLabel();
  return QStringLiteral("Pay on ") + payment.siteLabel();
}

// Having said "paid" is tested before the status, so an expired card still reads as being checked
// if saidPaid holds for it. A card without payment data uses a default request for the site label.
QString outcome(const MessageCard& card) {
  const PaymentRequest payment = card.payment.value_or(PaymentRequest());
  if (vemba::saidPaid(card)) return QStringLiteral("Checking your payment on ") + payment.siteLabel() + QStringLiteral("…");
  // The hold is blamed only if the payment had a deadline; otherwise the wording stays general.
  if (card.status == CardStatus::expired)
    return card.payment && card.payment->expiresAt ? QStringLiteral("The hold ran out before this was paid.")
                                                   : QStringLiteral("This payment is no longer open.");
  if (card.status == CardStatus::cancelled) return QStringLiteral("Payment cancelled.");
  return QStringLiteral("You chose not to pay.");
}

namespace {

// Tests in the same order as outcome, so icon and sentence describe the same ending; keep the two
// aligned. Cancelled and declined share the last icon.
QString outcomeIcon(const MessageCard& card) {
  if (vemba::saidPaid(card)) return QStringLiteral("hourglass_empty");
  if (card.status == CardStatus::expired) return QStringLiteral("history_toggle_off");
  return QStringLiteral("block");
}

}  // namespace

// The callback is moved only on the wallet path, which returns at once, so the code below still
// has it intact. The container is not needed on that path. The busy flag is read while building
// and not kept, so a change of it takes a new card.
QWidget* build(const MessageCard& card, Answer onAnswer, bool busy, Container* container, QWidget* parent) {
  if (card.payment && card.payment->link)
    return new LinkPayCard(card, *card.payment->link, std::move(onAnswer), busy, parent);

  const PaymentRequest payment = card.payment.value_or(PaymentRequest());
  const bool pending = card.status == CardStatus::pending;
  auto* frame = new CardFrame(pending ? role(&AppPalette::clay) : role(&AppPalette::hairline), parent);
  frame->setObjectName(QStringLiteral("payment-card"));
  QVBoxLayout* column = frame->column();
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);

  // The status chip appears only once the card is settled; while pending, the caption already says
  // who is awaited.
  column->addWidget(payment_parts::header(pending ? QStringLiteral("pause_circle") : QStringLiteral("payments"),
                                          pending ? QStringLiteral("WAITING FOR YOU") : QStringLiteral("VEMBA · PAYMENT"),
                                          pending, pending ? nullptr : new CardStatusChip(card)));
  column->addSpacing(10);
  column->addWidget(payment_parts::text(title(card), 17, 500, role(&AppPalette::ink)));

  if (pending) {
    if (payment.expiresAt) {
      column->addSpacing(10);
      auto* countdown = new HoldCountdown(payment.expiresAt->toLocalTime(), QStringLiteral("Pay within"),
                                          QStringLiteral("Time to pay has run out"));
      column->addWidget(countdown, 0, Qt::AlignLeft);
    }
    const QString detail = readableText(card.detail.value_or(QString())).trimmed();
    if (!detail.isEmpty()) {
      column->addSpacing(8);
      column->addWidget(payment_parts::text(detail, 13.5, 400, role(&AppPalette::muted)));
    }
    column->addSpacing(16);
    // Only a pending card offers a way to pay, so a settled one shows no code that could still be
    // scanned.
    column->addWidget(new PaymentBlock(container, payment));
  }

  // Independent of the status: the amount stays on the card after it is settled.
  if (payment.total) {
    column->addSpacing(14);
    column->addWidget(payment_parts::line(QStringLiteral("Total on ") + payment.siteLabel(), *payment.total, false,
                                          QStringLiteral("payment-total")));
  }

  if (pending) {
    column->addSpacing(18);
    // Both stay empty while busy or without a callback, so a card being resolved cannot send a
    // second answer. The lambdas copy the callback because they outlive this function.
    std::function<void()> paid, cancel;
    if (!busy && onAnswer) {
      paid = [onAnswer] { onAnswer(QStringLiteral("paid")); };
      cancel = [onAnswer] { onAnswer(QStringLiteral("cancel")); };
    }
    column->addWidget(payment_parts::buttons(
        {QStringLiteral("I've paid"), QStringLiteral("payment-paid"), paid},
        {QStringLiteral("Don't pay"), QStringLiteral("payment-cancel"), cancel}, busy));
  } else {
    column->addSpacing(12);
    column->addWidget(payment_parts::outcomeLine(outcomeIcon(card), outcome(card), QStringLiteral("payment-outcome")));
  }
  return frame;
}

}  // namespace payment_card

}  // namespace vemba
