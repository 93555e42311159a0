/*
 * Shows a scheduled send counting down and issues its now, stop and again requests. The
 * constructor builds the widgets for one of two forms and starts a periodic timer; the first show
 * attaches to the send's watch, whose changes then come in through take(). send_ is the state on
 * display, and refresh() alone copies it to the widgets and decides which are visible. Replies to
 * requests are offered to the watch when there is one, and applied directly otherwise. The code
 * resumes after awaits and timer ticks, so it reaches the widget through a QPointer there.
 */
#include "features/foryou/presentation/send_countdown.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_toast.h"
#include "features/foryou/domain/send_texts.h"
#include "features/foryou/presentation/widgets/foryou_app_logos.h"

namespace vemba {

// The draining bar: ink on a hairline track, 4 high, rounded by 4.
class SendBar : public QWidget {
public:
  explicit SendBar(QWidget* parent) : QWidget(parent) { setFixedHeight(4); }
  void setValue(double value) {
    // refresh() sets the value on each tick, so an unchanged one must not cause a repaint.
    if (value == value_) return;
    value_ = value;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.hairline);
    p.drawRoundedRect(rect(), 2, 2);
    if (value_ <= 0) return;
    p.setBrush(palette.ink);
    // The value is a fraction of the width: 0.25 on a bar 200 wide inks the first 50.
    p.drawRoundedRect(QRectF(0, 0, width() * value_, height()), 2, 2);
  }

private:
  double value_ = 0;
};

namespace {

// The pills keep their own width (no expand) so that the flow layout can wrap them.
PillOptions pill(const QString& icon = {}) {
  PillOptions options;
  options.icon = icon;
  options.expand = false;
  options.height = 40;
  options.fontSize = 15;
  return options;
}

}  // namespace

// input_ is copied from `send` before send_ takes it by move. Members are initialised in the order
// they are declared, so input_ must stay declared before send_, or it would copy a moved-from
// value.
SendCountdown::SendCountdown(PendingSend send, bool compact, std::function<void()> onEdit, Container* container,
                             QWidget* parent)
    : QWidget(parent), input_(send), send_(std::move(send)), compact_(compact), onEdit_(std::move(onEdit)), container_(container) {
  setObjectName(QStringLiteral("send-countdown"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(compact_ ? QMargins() : QMargins(16, 16, 16, 16));
  column->setSpacing(0);

  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  const ForYouAppLogos& logos = ForYouAppLogos::registered();
  // The badge function is filled in from elsewhere and may be empty, and it needs a container, so
  // the card does without a badge when either is missing.
  if (!compact_ && !send_.toolkit.isEmpty() && container_ && logos.badge) {
    QWidget* badge = logos.badge(*container_, send_.toolkit, send_.app, 28);
    badge->setParent(this);
    badge->setObjectName(QStringLiteral("send-app-badge"));
    row->addWidget(badge, 0, Qt::AlignVCenter);
  }
  PaletteText::Style statusStyle;
  statusStyle.font = TextStyle().withSize(compact_ ? 14.0 : 15.0).withWeight(compact_ ? 400 : 500).font();
  statusStyle.color = role(&AppPalette::ink);
  statusStyle.maxLines = 0;
  status_ = new PaletteText(QString(), statusStyle, this);
  row->addWidget(status_, 1);
  if (compact_) {
    stopText_ = new QPushButton(QStringLiteral("Stop"), this);
    // The card form's stop pill has the same object name; only one of the two is built, so the
    // name finds the stop control in either form.
    stopText_->setObjectName(QStringLiteral("send-stop"));
    stopText_->setAccessibleName(QStringLiteral("Stop the message"));
    stopText_->setFlat(true);

    stopText_->setCursor(Qt::PointingHandCursor);
    connect(stopText_, &QPushButton::clicked, this, [this] { run(Op::stop); });
    row->addWidget(stopText_);
  }
  column->addLayout(row);

  if (!compact_) {
    PaletteText::Style messageStyle;
    messageStyle.font = TextStyle().withSize(14).font();
    messageStyle.color = role(&AppPalette::muted);
    messageStyle.lineHeight = 1.4;
    messageStyle.maxLines = 0;
    message_ = new PaletteText(send_.text, messageStyle);
    messageBox_ = new DraftScroll(message_, 240, this);
    messageBox_->setAccessibleName(QStringLiteral("Message"));
    column->addSpacing(6);
    column->addWidget(messageBox_);
  }
  column->addSpacing(compact_ ? 6 : 12);
  bar_ = new SendBar(this);
  bar_->setAccessibleName(QStringLiteral("Time left before it is sent"));
  column->addWidget(bar_);

  if (!compact_) {
    buttons_ = new QWidget(this);
    auto* flow = new FlowLayout(buttons_, 8, 8);
    now_ = new InkPill(send_.now, [this] { run(Op::now); }, pill(), buttons_);
    now_->setObjectName(QStringLiteral("send-now"));
    again_ = new InkPill(send_.again, [this] { run(Op::again); }, pill(), buttons_);
    again_->setObjectName(QStringLiteral("send-again"));
    flow->addWidget(now_);
    flow->addWidget(again_);
    // Built only when there is a callback. refresh() never touches this button: it shows and hides
    // with the row, so it is also there for a stopped or failed send, which edit() handles without
    // a request.
    if (onEdit_) {
      editButton_ = new OutlinePill(QStringLiteral("Edit"), [this] { edit(); }, pill(QStringLiteral("edit")), buttons_);
      editButton_->setObjectName(QStringLiteral("send-edit"));
      flow->addWidget(editButton_);
    }
    stopPill_ = new OutlinePill(QStringLiteral("✕ Stop"), [this] { run(Op::stop); }, pill(), buttons_);
    stopPill_->setObjectName(QStringLiteral("send-stop"));
    stopPill_->setAccessibleName(QStringLiteral("Stop the message"));
    flow->addWidget(stopPill_);
    column->addSpacing(12);
    column->addWidget(buttons_);
  }
  // The first tick comes only after kTick, so the widgets are filled here. refresh() uses the
  // widgets of the chosen form without null checks, so it must follow their creation.
  refresh();
  arm();
}

SendCountdown::~SendCountdown() { timer_.cancel(); }

void SendCountdown::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Attaching waits for the first show because the container may have to be found through the
  // parents. Later shows keep the watch; if no container was found, the next show tries again.
  if (!watch_) attach();
}

void SendCountdown::attach() {
  Container* container = container_ ? container_ : Container::find(this);
  // Without a container the countdown still runs on the send it was given, but request() has no
  // api and returns false.
  if (!container) return;
  api_ = container->read(sendsApiProvider);
  watch_ = container->read(sendWatchesProvider)->watch(send_);
  changes_ = watch_->changes().listen([self = QPointer<SendCountdown>(this)](const PendingSend& next) {
    if (self) self->take(next);
  });
  // The watch may already hold a different state from the send given here; it is taken at once
  // instead of at the next change.
  if (watch_->latest() != send_) take(watch_->latest());
}

void SendCountdown::setSend(const PendingSend& send) {
  // Compared with the last send given, not with send_, which the watch may have moved on. If a
  // waiting send was given and has since been stopped, giving the same waiting send again must not
  // bring the countdown back.
  if (send == input_) return;
  input_ = send;
  send_ = send;
  // Another id needs another watch, so the old subscription and watch are dropped before attaching
  // again. attach() may replace send_ with the new watch's latest state, which is why refresh()
  // and arm() come after it.
  if (watch_ && watch_->latest().id != send.id) {
    changes_ = {};
    watch_.reset();
    attach();
  }
  refresh();
  arm();
}

void SendCountdown::take(const PendingSend& send) {
  // Worked out before send_ is overwritten, as it compares the old state with the new one.
  const bool again = send_.state != SendState::waiting && send.state == SendState::waiting;
  send_ = send;
  refresh();
  // A final state needs no more ticks. A send that is waiting again gets a fresh timer; otherwise
  // a running timer is left alone, so frequent changes do not keep putting off its next tick.
  if (isFinalSend(send.state))
    timer_.cancel();
  else if (again || !timer_.isActive())
    arm();
}

void SendCountdown::arm() {
  // Cancelling first keeps it to one timer however often this is called.
  timer_.cancel();
  if (isFinalSend(send_.state)) return;
  timer_ = Clock::current().startPeriodic(kTick, [self = QPointer<SendCountdown>(this)] {
    if (self) self->onTick();
  });
}

void SendCountdown::onTick() {
  refresh();
  // The display stops with the send's poll: a minute past due the last state read stays.
  const QDateTime now = Clock::current().now();
  // The difference is negative once the send is due: 61 seconds late gives -61000. Ticking goes on
  // past the limit while the watch still polls, and take() arms the timer again if a change
  // arrives later.
  if (now.msecsTo(send_.at) < -SendWatch::kAfterDueMs && (!watch_ || !watch_->polling())) timer_.cancel();
}

QString SendCountdown::statusText() const { return sendStatusText(send_, compact_); }

void SendCountdown::refresh() {
  status_->setText(statusText());
  const bool onItsWay = send_.state == SendState::waiting || send_.state == SendState::sending;
  const bool waiting = send_.state == SendState::waiting;
  bar_->setVisible(onItsWay);
  bar_->setValue(sendDrained(send_, Clock::current().now()));
  if (compact_) {
    stopText_->setVisible(waiting);
    // A text button in the ink colour of the theme; the keyboard focus underlines it.
    const QColor ink = AppPalette::of(this).ink;
    // A style sheet is costly to apply and this runs on every tick, so it is set only when the ink
    // changes. stopInk_ starts as an invalid colour, so the first call sets it.
    if (ink != stopInk_) {
      stopInk_ = ink;
      stopText_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 4px 8px;"
                                              " font-weight: 600; color: %1; }"
                                              " QPushButton:focus { text-decoration: underline; }")
                                   .arg(ink.name()));
    }
  } else {
    message_->setText(send_.text);
    messageBox_->setVisible(!send_.text.isEmpty());
    // While waiting, the row offers Now and Stop; once stopped or failed, Again takes their place.
    // In other states, sending included, the whole row is hidden.
    buttons_->setVisible(waiting || send_.state == SendState::stopped || send_.state == SendState::failed);
    now_->setVisible(waiting);
    again_->setVisible(!waiting);
    stopPill_->setVisible(waiting);
    now_->setText(send_.now);
    again_->setText(send_.again);
  }
}

QCoro::Task<bool> SendCountdown::request(Op op) {
  // The widget can be destroyed or given another send while a request is awaited. What is needed
  // afterwards is therefore copied into locals, and members are touched only through `self`.
  QPointer<SendCountdown> self(this);
  auto api = api_;
  auto watch = watch_;
  const QString id = send_.id;
  if (!api) co_return false;
  std::optional<PendingSend> reply;
  busy_ = true;
  try {
    switch (op) {
      case Op::now: reply = co_await api->now(id); break;
      case Op::stop: reply = co_await api->stop(id); break;
      case Op::again: reply = co_await api->again(id); break;
    }
  } catch (...) {
    // A failed request changes nothing on screen.
  }
  if (self) self->busy_ = false;
  if (!reply) co_return false;
  // The reply goes to the watch held when the request began, so it cannot land on a send set in
  // the meantime. This widget hears of it through its subscription and calls take() itself only
  // when there was no watch.
  if (watch) watch->offer(*reply);
  if (self && !watch) self->take(*reply);
  // For now and again any reply counts as success. A stop counts only if the reply says stopped:
  // one that comes back as sending gives false.
  co_return op != Op::stop || reply->state == SendState::stopped;
}

void SendCountdown::run(Op op) { fireAndLog(request(op), QStringLiteral("[foryou] send request")); }

void SendCountdown::edit() {
  // Nothing is left to hold back in the other states, so the editor opens without a request.
  if (send_.state != SendState::waiting) {
    if (onEdit_) onEdit_();
    return;
  }
  // The editor opens only once the message is known to be held back.
  auto stopThenEdit = [](QPointer<SendCountdown> self, QCoro::Task<bool> stopping) -> QCoro::Task<> {
    // The lambda captures nothing and takes its values as parameters, which are kept in the
    // coroutine's frame. Captures would live in the lambda object, which is gone once edit()
    // returns, while this await may still be pending.
    const bool stopped = co_await std::move(stopping);
    if (!self) co_return;
    if (stopped) {
      if (self->onEdit_) self->onEdit_();
    } else {
      // Reached both when the request failed and when the reply held another state than stopped.
      VembaToast::error(self, kNotStopped);
    }
  };
  fireAndLog(stopThenEdit(QPointer<SendCountdown>(this), request(Op::stop)), QStringLiteral("[foryou] send edit"));
}

void SendCountdown::paintEvent(QPaintEvent*) {
  if (compact_) return;
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.card);
  // The half-pixel inset puts the 1-wide outline on whole pixels and keeps it inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

}  // namespace vemba
#include "moc_send_countdown.cpp"
