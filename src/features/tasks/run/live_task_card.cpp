/*
 * Shows a browser run as a card that opens on a click or key press and offers to stop the run or
 * to pay. The constructor builds the fixed rows once; show() then decides from the inputs which of
 * them are visible and what they say, and creates or deletes the clock and the payment block as
 * needed. The inputs can be taken from a run with of(). Opening, stopping and paying are left to
 * the owner's callbacks, and one that is not set is skipped.
 */
#include "features/tasks/run/live_task_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/text/time_labels.h"
#include "core/ui/accessibility.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/tasks/domain/site_names.h"
#include "features/tasks/presentation/payment_card.h"
#include "features/tasks/domain/task_texts.h"
#include "features/tasks/run/browse_run.h"
#include "features/tasks/run/run_views.h"

namespace vemba {

namespace {

PaletteText* text(QFont font, ColorRole color, int lines, QWidget* parent) {
  return new PaletteText(QString(), {std::move(font), std::move(color), 1.3, lines}, parent);
}

// A run that waits or is stopping is not finished: it keeps the large frame and gets no closing
// line.
bool finishedState(BrowseState s) { return !isLiveState(s); }

// The card's box: painted by the card itself (border, glow), holding the parts.
class Box : public QWidget {
public:
  using QWidget::QWidget;
  // Set by LiveTaskCard::show(), which asks for a repaint afterwards; the box itself only reads
  // it.
  bool waiting = false;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    // Pulled in by 1 on each side because the pen is centred on the path: half of the 1.5 wide
    // waiting border, 0.75, lies outside it and would be cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, 22, 22);
    p.fillPath(path, palette.card);
    QColor border = waiting ? palette.clay : palette.hairline;
    p.setPen(QPen(border, waiting ? 1.5 : 1));
    p.drawPath(path);
  }
};

}  // namespace

// Copies what the run knows. Whether the payment can be made now is not part of a run, so
// `payable` keeps its default and the caller has to set it.
LiveTaskCardInputs LiveTaskCardInputs::of(const BrowseRun& run) {
  LiveTaskCardInputs in;
  in.frame = run.frame;
  in.state = run.state;
  in.goal = run.goal;
  in.headline = run.headline;
  in.host = run.host;
  in.startedAt = run.startedAt;
  in.ending = run.ending;
  in.payment = run.payment;
  in.elapsed = run.elapsed;
  in.taskId = run.taskId;
  return in;
}

// The fallback for a run that brings no ending of its own. Only done and failed name the site, and
// without a host they end right after the phrase, as in "Finished."; states that are still live
// give an empty string.
QString LiveTaskCard::endingFor(BrowseState state, const std::optional<QString>& host) {
  const QString suffix = host ? QStringLiteral(" on ") + siteName(*host) : QString();
  switch (state) {
    case BrowseState::done: return QStringLiteral("Finished") + suffix + u'.';
    case BrowseState::failed: return QStringLiteral("Vemba couldn't finish this") + suffix + u'.';
    case BrowseState::noReply: return QStringLiteral("Vemba asked and waited, then stopped there.");
    case BrowseState::stopped: return QStringLiteral("Stopped. Everything Vemba did is still here.");
    default: return QString();
  }
}

// A missing goal and one that is blank after cleaning both give "Browsing", so the title is not
// empty in either case. Longer goals are cut with a limit of 140.
QString LiveTaskCard::titleFor(const std::optional<QString>& goal) {
  const QString title = goal ? readableTitle(*goal).trimmed() : QString();
  return title.isEmpty() ? QStringLiteral("Browsing") : trimAtWord(title, false, 140);
}

// Builds every row, including ones that exclude each other, such as the pay button and the waiting
// line. show() has to run once to fill the texts and hide what does not apply.
LiveTaskCard::LiveTaskCard(Container& container, std::function<void()> onOpen, std::function<void()> onStop,
                           std::function<void()> onPay, QWidget* parent)
    : QWidget(parent),
      container_(container),
      onOpen_(std::move(onOpen)),
      onStop_(std::move(onStop)),
      onPay_(std::move(onPay)) {
  setObjectName(QStringLiteral("live-task-card"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(6);
  auto* box = new Box(this);
  card_ = box;
  box->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  outer->addWidget(box);
  startedAt_ = text(dmSans(11), role(&AppPalette::muted), 1, this);
  outer->addWidget(startedAt_, 0, Qt::AlignRight);

  column_ = new QVBoxLayout(box);
  column_->setContentsMargins(16, 14, 16, 14);
  column_->setSpacing(10);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  header->addWidget(new IconGlyph(QStringLiteral("public"), role(&AppPalette::clay), 14, box));
  header->addWidget(text(dmSans(11, 600, 1.0), role(&AppPalette::muted), 1, box));
  // Item 1 is the label, as the icon before it is item 0; a widget added ahead of them would shift
  // this index and break the cast.
  static_cast<PaletteText*>(header->itemAt(1)->widget())->setText(QStringLiteral("VEMBA · BROWSING"));
  header->addStretch();
  mark_ = new TaskStateMark(BrowseState::working, box);
  header->addWidget(mark_);
  stateLabel_ = text(dmSans(12), role(&AppPalette::muted), 1, box);
  header->addWidget(stateLabel_);
  clockSep_ = text(dmSans(12), role(&AppPalette::muted), 1, box);
  clockSep_->setText(QStringLiteral(" · "));
  header->addWidget(clockSep_);
  clockSlot_ = new QHBoxLayout;
  header->addLayout(clockSlot_);
  column_->addLayout(header);

  title_ = text(dmSans(16, 600), role(&AppPalette::ink), 2, box);
  column_->addWidget(title_);
  frame_ = new BrowserFrameView(container, std::nullopt, BrowserFrameSize::card, true, box);
  column_->addWidget(frame_);

  hostRow_ = new QWidget(box);
  auto* hostLine = new QHBoxLayout(hostRow_);
  hostLine->setContentsMargins(0, 0, 0, 0);
  hostLine->setSpacing(6);
  hostLine->addWidget(new IconGlyph(QStringLiteral("public"), role(&AppPalette::muted), 14, hostRow_));
  host_ = text(dmSans(12), role(&AppPalette::muted), 1, hostRow_);
  hostLine->addWidget(host_, 1);
  column_->addWidget(hostRow_);

  stoppingRow_ = new QWidget(box);
  auto* stopping = new QHBoxLayout(stoppingRow_);
  stopping->setContentsMargins(0, 0, 0, 0);
  stopping->addWidget(new VembaLoader(18, role(&AppPalette::muted), stoppingRow_));
  auto* stoppingText = text(dmSans(14), role(&AppPalette::ink), 1, stoppingRow_);
  stoppingText->setText(QStringLiteral("Stopping the browser…"));
  stopping->addWidget(stoppingText, 1);
  column_->addWidget(stoppingRow_);
  body_ = text(dmSans(14), role(&AppPalette::ink), 3, box);
  column_->addWidget(body_);

  PillOptions payOptions;
  payOptions.icon = QStringLiteral("arrow_downward");
  payOptions.height = 42;
  pay_ = new InkPill(QStringLiteral("Pay now"), [this] {
    if (onPay_) onPay_();
  }, payOptions, box);
  pay_->setObjectName(QStringLiteral("live-task-pay-now"));
  column_->addWidget(pay_);
  waitingLine_ = text(dmSans(13, 500), role(&AppPalette::clay), 2, box);
  waitingLine_->setText(QStringLiteral("Vemba is waiting on you. Answer below to carry on."));
  column_->addWidget(waitingLine_);

  auto* bottom = new QWidget(box);
  bottom->setObjectName(QStringLiteral("live-task-open"));
  auto* bottomRow = new QHBoxLayout(bottom);
  bottomRow->setContentsMargins(0, 0, 0, 0);
  openLabel_ = text(dmSans(13, 600), role(&AppPalette::ink), 1, bottom);
  bottomRow->addWidget(openLabel_);
  bottomRow->addWidget(new IconGlyph(QStringLiteral("arrow_forward"), role(&AppPalette::ink), 16, bottom));
  bottomRow->addStretch();
  PillOptions stopOptions;
  stopOptions.icon = QStringLiteral("stop");
  stopOptions.expand = false;
  stopOptions.height = 34;
  stopOptions.fontSize = 13;
  stopOptions.padding = QMargins(12, 0, 14, 0);
  auto* stop = new OutlinePill(QStringLiteral("Stop"), [this] {
    if (onStop_) onStop_();
  }, stopOptions, bottom);
  stop->setObjectName(QStringLiteral("live-task-stop"));
  stop->setAccessibleName(QStringLiteral("Stop this run"));
  stop_ = stop;
  bottomRow->addWidget(stop_);
  column_->addWidget(bottom);
}

// Equal inputs return early, so repeated calls do not rebuild the payment block or lay the card
// out again. `shown_` lets the first call through even when its inputs equal the default ones,
// since the rows still need their first setup.
void LiveTaskCard::show(const LiveTaskCardInputs& in) {
  if (shown_ && in == inputs_) return;
  shown_ = true;
  inputs_ = in;
  const bool finished = finishedState(in.state);
  const bool waiting = in.state == BrowseState::waiting;
  static_cast<Box*>(card_)->waiting = waiting;

  mark_->setState(in.state);
  stateLabel_->setText(browseStateLabel(in.state));
  stateLabel_->setColor(waiting ? role(&AppPalette::ink) : role(&AppPalette::muted));
  clockSep_->setVisible(in.elapsed.has_value());
  // Narrower than "not finished": while the run waits or is stopping, the clock and the frame are
  // told that it is not running.
  const bool running = in.state == BrowseState::working;
  if (in.elapsed) {
    // A different task id means another run, which gets its own clock; for the same task the
    // existing one is only updated.
    if (!clock_ || clockTask_ != in.taskId) {
      delete clock_;
      clock_ = new RunClock(*in.elapsed, running, dmSans(12), role(&AppPalette::muted), card_);
      clockSlot_->addWidget(clock_);
      clockTask_ = in.taskId;
    } else {
      clock_->setInputs(*in.elapsed, running);
    }
  } else if (clock_) {
    delete clock_;
    clockTask_.reset();
  }

  const QString title = titleFor(in.goal);
  title_->setText(title);
  // The run's host comes first, and the address of the frame is used only when the run names none.
  // The result also feeds the closing line.
  const std::optional<QString> host = in.host ? in.host : in.frame ? hostOf(in.frame->url) : std::nullopt;

  // Once the run is over and the payment can no longer be made from here, the payment details take
  // the place of the last page. While it is payable the frame stays and the pay button shows
  // instead.
  const bool paymentBlock = finished && in.payment && !in.payable;
  // The request is a constructor argument, so the block is deleted and made anew with each change
  // of inputs.
  delete payment_;
  if (paymentBlock) {
    payment_ = new PaymentBlock(&container_, *in.payment, card_);
    payment_->setObjectName(QStringLiteral("payment-block"));
    // Placed by the frame's current index, not a fixed number, so it lands where the frame would
    // be, even if rows above are added later.
    column_->insertWidget(column_->indexOf(frame_), payment_);
  }
  frame_->setVisible(!paymentBlock);
  frame_->show(in.frame, finished ? BrowserFrameSize::thumb : BrowserFrameSize::card, running);
  hostRow_->setVisible(host.has_value());
  host_->setText(host.value_or(QString()));

  const bool stopping = in.state == BrowseState::stopping;
  stoppingRow_->setVisible(stopping);
  // Stays empty while the run is live. An ending from the run replaces the standard one even if it
  // is blank; the body then falls back to the headline.
  const QString closing = finished ? readableText(in.ending ? *in.ending : endingFor(in.state, host)).trimmed() : QString();
  const QString headline = in.headline ? readableText(*in.headline).trimmed() : QString();
  // While stopping, the loader row speaks for the card and the body is emptied and hidden.
  // Otherwise the closing text goes before the headline and gets 8 lines instead of 3; both
  // branches set the limit because the label is reused.
  if (!stopping && !closing.isEmpty()) {
    body_->setMaxLines(8);
    body_->setText(closing);
  } else if (!stopping && !headline.isEmpty()) {
    body_->setMaxLines(3);
    body_->setText(headline);
  } else {
    body_->setText(QString());
  }
  body_->setVisible(!body_->text().isEmpty());

  pay_->setVisible(in.payable);
  if (in.payable) {
    // Names the amount when the request has one: a total of "$12" gives "Pay $12 now". The
    // accessible name is set along with the text so that the two stay the same.
    const QString label = in.payment && in.payment->total ? QStringLiteral("Pay ") + *in.payment->total + QStringLiteral(" now")
                                                          : QStringLiteral("Pay now");
    pay_->setText(label);
    pay_->setAccessibleName(label);
  }
  // Hidden while the pay button shows, which already tells the user what the run is waiting for.
  waitingLine_->setVisible(!in.payable && waiting);
  openLabel_->setText(finished ? QStringLiteral("See the last page") : QStringLiteral("View live browser"));
  // Not offered while stopping, so a second stop cannot be asked for from the card.
  stop_->setVisible(running || waiting);
  startedAt_->setVisible(in.startedAt.has_value());
  startedAt_->setText(in.startedAt ? clockLabel(*in.startedAt) : QString());

  // The whole card acts as one button, so it is announced as one, with title and state as its
  // name. The headline stays in the description while stopping, although the body is hidden then.
  setAccessibleRole(this, QAccessible::Button, title + QStringLiteral(", ") + browseStateLabel(in.state));
  setAccessibleDescription(!closing.isEmpty() ? closing : headline);
  // Rows may have appeared or gone, so the parent layout has to ask for the height again; the
  // repaint brings the border in line with the waiting state.
  updateGeometry();
  update();
}

int LiveTaskCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// The height depends on how the texts wrap, so it is worked out for the current width, or for 360
// while the card has none.
QSize LiveTaskCard::sizeHint() const { return QSize(360, heightForWidth(width() > 0 ? width() : 360)); }

void LiveTaskCard::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }

// Opens on release, and only if the pointer is still over the card, so a press can be called off
// by moving away first.
void LiveTaskCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) {
    onOpen_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// The keyboard's way to open the card, which takes focus by Tab or click; other keys go on to the
// base class.
void LiveTaskCard::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onOpen_) {
    onOpen_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vemba
#include "moc_live_task_card.cpp"
