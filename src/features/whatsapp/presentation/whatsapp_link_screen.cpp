/*
 * Shows linking as a series of steps on one page, chosen from what the user is doing here (code_,
 * numberStep_) and what whatsAppLinkProvider says. keyFor sums up the step and its data in a
 * string, and rebuild replaces the content only when that string changes, so a poll with no news
 * leaves a half-typed number and the focus alone. linkChanged follows the provider, runs the
 * ticker while something is being set up, and drops the local step once pairing has ended. tick
 * moves the clock, updates the countdown and polls. Requests for a code go through requestCode,
 * and applyBusy then brings the buttons into line.
 */
#include "features/whatsapp/presentation/whatsapp_link_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/router.h"
#include "core/platform/clipboard.h"
#include "core/ui/accessibility.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/dotted_list.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/error_view.h"
#include "core/widgets/go_back.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/row_card.h"
#include "core/widgets/run_for.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/domain/connectors.h"
#include "features/apps/presentation/widgets/app_logo_views.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/auth/presentation/widgets/text_button.h"
#include "features/markdown/presentation/selectable_text.h"
#include "features/whatsapp/data/whatsapp_link_api.h"
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"
#include "features/whatsapp/presentation/widgets/wa_link_parts.h"

namespace vemba {

namespace {

// Compared with the router's current path before the picker opens by itself, so it has to equal
// the route this page is shown under.
const QString kLinkPath = QStringLiteral("/apps/whatsapp");
const QString kChatsPath = QStringLiteral("/apps/whatsapp/chats");

QString yesNo(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// Missing, empty and whitespace-only texts count alike, so the fallback wordings below cover all
// three.
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// The one row of the manage view's chats card.
class WaLinkChatsRow : public QAbstractButton {
public:
  // An empty onTap makes the row inert: disabled, out of the focus order, with no hand cursor and
  // no hover fill.
  WaLinkChatsRow(QString title, QString subtitle, bool loader, bool edit, std::function<void()> onTap, QWidget* parent)
      : QAbstractButton(parent), subtitle_(std::move(subtitle)), edit_(edit), onTap_(std::move(onTap)) {
    setText(title);
    setObjectName(QStringLiteral("wa-edit-chats"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setEnabled(bool(onTap_));
    setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
    if (onTap_) setCursor(Qt::PointingHandCursor);
    setProperty("focusRingRadius", 24);
    // Uses the member because the subtitle parameter was already moved from in the initializer
    // list; the same goes for onTap_ above.
    setAccessibleName(subtitle_.isEmpty() ? title : title + QStringLiteral(", ") + subtitle_);
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (onTap_) onTap_();
    });
    if (loader) {
      loader_ = new VembaLoader(20, role(&AppPalette::muted), this);
      // No layout manages the loader, so its size is fixed here and its place is worked out in
      // resizeEvent.
      loader_->setFixedSize(loader_->sizeHint());
    }
  }

  QSize sizeHint() const override { return QSize(320, subtitle_.isEmpty() ? 56 : 72); }
  QSize minimumSizeHint() const override { return QSize(160, sizeHint().height()); }

protected:
  void resizeEvent(QResizeEvent*) override {
    // Centred vertically, 16 from the right edge: in a row 320 wide, a loader 20 wide starts at
    // 284.
    if (loader_) loader_->move(width() - 16 - loader_->width(), (height() - loader_->height()) / 2);
  }
  void enterEvent(QEnterEvent* event) override {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& p = AppPalette::of(this);
    if (onTap_ && hovered_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(p.ink, 0.04));
      painter.drawRoundedRect(QRectF(rect()), 24, 24);
    }
    // right is the edge of the space still free, moved left by each part drawn. In a row 320 wide
    // with no loader and an "Edit" 26 wide, it goes from 304 to 266, which leaves the title 250
    // from its start at 16.
    qreal right = width() - 16;
    if (loader_) right -= loader_->width() + 12;
    if (edit_) {
      const QFont font = dmSans(14, 500);
      const qreal w = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Edit"));
      painter.setFont(font);
      painter.setPen(p.ink);
      painter.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Edit"));
      right -= w + 12;
    }
    const QFont titleFont = dmSans(15, 500);
    const QFont subFont = dmSans(13);
    const QFontMetricsF tm(titleFont), sm(subFont);
    // Never negative, however narrow the row gets; text that doesn't fit ends in an ellipsis.
    const qreal room = std::max<qreal>(0, right - 16);
    // Title and subtitle are centred as one block with a gap of 2. drawText with a point takes the
    // baseline, so the ascent is added to each line's top.
    const qreal block = tm.height() + (subtitle_.isEmpty() ? 0 : 2 + sm.height());
    qreal y = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(p.ink);
    painter.drawText(QPointF(16, y + tm.ascent()), tm.elidedText(text(), Qt::ElideRight, room));
    if (!subtitle_.isEmpty()) {
      y += tm.height() + 2;
      painter.setFont(subFont);
      painter.setPen(p.muted);
      painter.drawText(QPointF(16, y + sm.ascent()), sm.elidedText(subtitle_, Qt::ElideRight, room));
    }
  }

private:
  QString subtitle_;
  bool edit_;
  std::function<void()> onTap_;
  VembaLoader* loader_ = nullptr;
  bool hovered_ = false;
};

StyledText* stepTitle(const QString& text, QWidget* parent) {
  auto* title = new StyledText(text, pageTitleStyle(parent, 28), &AppPalette::ink, parent);
  title->setAccessibleName(text);
  title->setHeading();
  return title;
}

// Changes the accessible name along with the text, so a screen reader hears the busy label too.
// updateGeometry makes the layout ask for the size again, since the labels differ in length.
void setPillLabel(PillButton* pill, const QString& label) {
  pill->setText(label);
  pill->setAccessibleName(label);
  pill->updateGeometry();
  pill->update();
}

}  // namespace

// True means the unlink went through, even if the page closed meanwhile. False covers a refusal, a
// page closed while the question was open, and a failure, which is shown if the page is still
// there. The callback is taken by value, so it lives in the coroutine's frame for as long as the
// request runs.
QCoro::Task<bool> confirmUnlink(QWidget* context, std::function<QCoro::Task<>()> unlink) {
  // The page can be destroyed during either wait, so it is held weakly and tested before each use
  // after one.
  QPointer<QWidget> page(context);
  const bool sure = co_await confirm(
      context, QStringLiteral("Unlink"), QStringLiteral("Unlink WhatsApp?"),
      QStringLiteral("Vemba's device is logged out of your WhatsApp, and everything Vemba kept from it is deleted."), true);
  if (!sure || !page) co_return false;
  try {
    QCoro::Task<> unlinking = unlink();
    co_await std::move(unlinking);
  } catch (...) {
    if (page) showError(page, std::current_exception());
    co_return false;
  }
  if (page) VembaToast::success(page, QStringLiteral("WhatsApp unlinked"));
  co_return true;
}

// The back circle and body_ are made once and stay; later rebuilds swap only the content inside
// body_. clock_ needs its value before the first rebuild, because a code's expiry is measured
// against it.
WhatsAppLinkScreen::WhatsAppLinkScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), router_(router) {
  setObjectName(QStringLiteral("whatsapp-link-screen"));
  clock_ = Clock::current().now();
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  QWidget* host = column->parentWidget();
  auto* backCircle = new BackCircle([this] { back(); }, 36, host);
  backCircle->setObjectName(QStringLiteral("wa-back"));
  backCircle->setAccessibleName(QStringLiteral("Back"));
  column->addWidget(backCircle, 0, Qt::AlignLeft);
  column->addWidget(verticalGap(22, host));
  body_ = new QWidget(host);
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(body_, 1);
  // Escape does what the back circle does (the number step goes back to the intro).
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Active only while the focus is on this page or inside it, so Escape pressed elsewhere in the
  // window doesn't move this page back.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { back(); });
  // fireImmediately passes on the value already held, so a page opened in the middle of pairing or
  // setup starts its ticker without waiting for a change.
  watcher_.listen(
      whatsAppLinkProvider, [this](const AsyncValue<WhatsAppLink>& next) { linkChanged(next); },
      ListenOptions{.fireImmediately = true});
  watcher_.rebuildNow();
}

void WhatsAppLinkScreen::linkChanged(const AsyncValue<WhatsAppLink>& value) {
  if (!value.hasValue()) {
    // An error with no link behind it ends the polling; plain loading leaves the ticker as it is.
    if (value.hasError()) ticker_.cancel();
    return;
  }
  const WhatsAppLink link = *value.value();
  // Changes are judged against the last link this page saw. The first one has no previous, so
  // opening the page on an account linked long ago sets off none of the steps below.
  const std::optional<WhatsAppLink> previous = std::exchange(lastLink_, link);
  if (link.status == WaLinkStatus::pairing || link.settingUp) {
    // A ticker already running is left alone: restarting it with each poll's answer would set the
    // tick count back and put off the next poll.
    if (!ticker_.isActive()) {
      ticks_ = 0;
      ticker_ = Clock::current().startPeriodic(kTick, [this] { tick(); });
    }
  } else {
    ticker_.cancel();
  }
  // Opens the picker once, at the moment setup ends with no chats chosen. On the next answer
  // previous->settingUp is false, so it isn't pushed again, and the path check keeps it from
  // opening over another page.
  if (previous && previous->settingUp && link.status == WaLinkStatus::connected && !link.settingUp &&
      link.selectedChats == 0 && router_ && router_->path() == kLinkPath)
    fireAndLog(router_->push(kChatsPath), QStringLiteral("[whatsapp] open the picker"));
  if (previous && previous->status == WaLinkStatus::pairing &&
      (link.status == WaLinkStatus::connected || link.codeFailed())) {
    // keyFor puts the code and the number step before the link's own status, so while they stay
    // set the outcome would be hidden behind them. Both are plain members the watcher can't see,
    // hence the explicit rebuild.
    code_.reset();
    numberStep_ = false;
    watcher_.scheduleRebuild();
  }
}

void WhatsAppLinkScreen::tick() {
  clock_ = Clock::current().now();
  // Polls on ticks 3, 6, 9 and so on. A slow answer doesn't pile up requests, since refresh
  // returns at once while another read runs.
  if (++ticks_ % 3 == 0)
    fireAndLog(watcher_.read(whatsAppLinkProvider.notifier())->refresh(), QStringLiteral("[whatsapp] link poll"));
  updateCountdown();
}

// An ordinary tick only changes the text in place. When the code passes its expiry the card, the
// colour and the button change as well, so that one tick asks for a full rebuild. countdown_ is
// null outside the code step.
void WhatsAppLinkScreen::updateCountdown() {
  if (!code_ || !countdown_) return;
  const bool expired = code_->expiredAt(clock_);
  if (expired != shownExpired_) {
    watcher_.scheduleRebuild();
    return;
  }
  if (!expired) countdown_->setText(QStringLiteral("Code expires in ") + code_->timeLeftAt(clock_));
}

void WhatsAppLinkScreen::back() {
  // Only the number step has a step before it on this page. numberStep_ stays true once a code has
  // arrived, so code_ is tested too: from the code, back leaves the page.
  if (numberStep_ && !code_) {
    showNumberStep(false);
    return;
  }
  goBack(this, QStringLiteral("/connectors"));
}

void WhatsAppLinkScreen::showNumberStep(bool on) {
  numberStep_ = on;
  watcher_.scheduleRebuild();
}

void WhatsAppLinkScreen::requestCode(const QString& number) {
  // Some buttons stay pressable during a request, such as the one in buildWaiting, so a second
  // press is dropped here.
  if (busy_) return;
  busy_ = true;
  applyBusy();
  auto link = watcher_.read(whatsAppLinkProvider.notifier());
  // The callback keeps its own copy of the number: the reference may point at a temporary made
  // from the field's text, or at submitted_ itself when newCode calls.
  runFor(
      this, link->pair(number),
      [this, number](WaPairCode code) {
        code_ = code;
        // Remembered only after a success, so newCode repeats a number the service has already
        // accepted.
        submitted_ = number;
        // The clock moves only while the ticker runs and may be old by now; a fresh time keeps the
        // first countdown right.
        clock_ = Clock::current().now();
        busy_ = false;
        applyBusy();
        watcher_.scheduleRebuild();
      },
      [this](std::exception_ptr error) {
        showError(this, error);
        // code_ and the step are untouched, so after a failure the user is still where they were,
        // with the typed number in place.
        busy_ = false;
        applyBusy();
      });
}

// With a number already accepted on this page, the request is repeated at once. A page opened when
// pairing was already under way has none, so it asks for the number first.
void WhatsAppLinkScreen::newCode() {
  if (submitted_) {
    requestCode(*submitted_);
    return;
  }
  // Has to go before the number step can show, since keyFor looks at code_ first.
  code_.reset();
  showNumberStep(true);
}

// Runs after every rebuild, on each edit of the number and at both ends of a request. codeButton_
// is created with no handler and gets it only here, so a step that sets codeButton_ relies on this
// call to make it work.
void WhatsAppLinkScreen::applyBusy() {
  setAccessibleBusy(this, busy_);
  // phone_ exists only in the number step, so it tells which button codeButton_ is now: the one
  // that sends the typed number, or one that asks for another code.
  if (phone_ && codeButton_) {
    const QString number = phone_->text().trimmed();
    setPillLabel(codeButton_, busy_ ? QStringLiteral("Getting a code…") : QStringLiteral("Get code"));
    // An empty handler stands for a button that can't send, while busy or while the number looks
    // incomplete. The handler reads the field when pressed, so it sends the text as it is then.
    codeButton_->setOnPressed(busy_ || !waNumberLooksComplete(number) ? std::function<void()>()
                                                                        : [this] { requestCode(phone_->text().trimmed()); });
  } else if (codeButton_) {
    setPillLabel(codeButton_, busy_ ? QStringLiteral("Getting a code…") : QStringLiteral("Get a new code"));
    codeButton_->setOnPressed(busy_ ? std::function<void()>() : [this] { newCode(); });
  }
  if (quietNewCode_) quietNewCode_->setEnabled(!busy_);
}

// Whatever a build function shows has to be part of the key, or a change in it would stay off the
// screen. A manage key ends in the chat count and the setup flag: "0|1" during setup becomes "0|0"
// when it ends with no chats chosen, and the page is rebuilt.
QString WhatsAppLinkScreen::keyFor(const AsyncValue<WhatsAppLink>& value) const {
  // The expiry flag makes running out a change of key, although the code itself is the same. The
  // expiry time tells two codes with equal text apart.
  if (code_) return QStringLiteral("code|") + code_->code + u'|' + code_->expiresAt.toString(Qt::ISODateWithMs) + u'|' +
                    yesNo(code_->expiredAt(clock_)) + u'|' + code_->phone.value_or(QString());
  if (numberStep_) return QStringLiteral("number");
  // A value wins over loading or an error, so a link that is only being read again stays on show.
  if (!value.hasValue()) {
    if (!value.hasError()) return QStringLiteral("loading");
    return waNotOffered(value.error()) ? QStringLiteral("not-offered") : QStringLiteral("error");
  }
  const WhatsAppLink& link = *value.value();
  switch (link.status) {
    case WaLinkStatus::unlinked: return QStringLiteral("intro|") + yesNo(link.linkedBefore);
    case WaLinkStatus::pairing: return QStringLiteral("waiting|") + link.phone.value_or(QString());
    default: break;
  }
  // Asked after unlinked and pairing are dealt with, so the statuses left either count as a failed
  // code or go to the manage view.
  if (link.codeFailed()) return QStringLiteral("failed|") + link.reason.value_or(QString());
  return QStringLiteral("manage|") + WaLinkStatuses::wire(link.status) + u'|' + link.phone.value_or(QString()) + u'|' +
         link.reason.value_or(QString()) + u'|' + QString::number(link.selectedChats) + u'|' + yesNo(link.settingUp);
}

void WhatsAppLinkScreen::rebuild() {
  const AsyncValue<WhatsAppLink> value = watcher_.watch(whatsAppLinkProvider);
  const QString key = keyFor(value);
  if (key == shownKey_) {
    // The content is still right, but busy_ may have changed, so the buttons are brought up to
    // date.
    applyBusy();
    return;
  }
  shownKey_ = key;
  // These point into the content about to go. applyBusy and updateCountdown test them for null, so
  // they are cleared first and set again only by the step that has them.
  codeButton_ = nullptr;
  quietNewCode_ = nullptr;
  copy_ = nullptr;
  phone_ = nullptr;
  countdown_ = nullptr;
  if (content_) {
    content_->hide();
    // deleteLater waits for the event loop, so a button in the old content that is still handling
    // its click isn't destroyed under it. Hiding takes the old content off the page until then.
    content_->deleteLater();
  }
  content_ = new QWidget(body_);
  body_->layout()->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The branches follow the order of tests in keyFor; if the two drift apart, the key would
  // describe one step while another is built.
  if (code_) {
    buildCode(column, *code_);
  } else if (numberStep_) {
    buildNumber(column);
  } else if (key == u"loading") {
    column->addWidget(new LoadingView(content_), 1);
  } else if (key == u"not-offered") {
    column->addWidget(new EmptyView(QStringLiteral("WhatsApp isn't available yet."), std::nullopt, VembaPose::confused, content_), 1);
  } else if (key == u"error") {
    column->addWidget(new ErrorView(value.error(), [this] { watcher_.container().invalidate(whatsAppLinkProvider); }, content_), 1);
  } else {
    // A value is certain here: the keys given without one are loading, not-offered and error, and
    // those are handled above.
    const WhatsAppLink& link = *value.value();
    if (link.status == WaLinkStatus::unlinked)
      buildIntro(column, link);
    else if (link.status == WaLinkStatus::pairing)
      buildWaiting(column, link);
    else if (link.codeFailed())
      buildFailed(column, link);
    else
      buildManage(column, link);
    // Pushes the link views to the top. The number and code steps add a stretch of their own.
    column->addStretch(1);
  }
  // Must come after the build, since it gives the new codeButton_ its handler.
  applyBusy();
}

namespace {

QWidget* waHeader(const QString& subtitle, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // An app missing from the catalog costs only the logo; the title and the subtitle are shown
  // regardless.
  if (const std::optional<CatalogApp> entry = catalogEntryById(QStringLiteral("whatsapp"))) {
    auto* logo = new CatalogLogo(*entry, 52, box);
    logo->setFixedSize(52, 52);
    column->addWidget(logo, 0, Qt::AlignLeft);
    column->addSpacing(14);
  }
  column->addWidget(stepTitle(QStringLiteral("WhatsApp"), box));
  column->addSpacing(4);
  auto* line = new PaletteText(subtitle, {dmSans(13), role(&AppPalette::muted), 0, 1}, box);
  line->setObjectName(QStringLiteral("wa-subtitle"));
  column->addWidget(line);
  return box;
}

}  // namespace

void WhatsAppLinkScreen::buildIntro(QVBoxLayout* column, const WhatsAppLink& link) {
  column->addWidget(waHeader(QStringLiteral("Not connected"), content_));
  column->addSpacing(28);
  column->addWidget(stepTitle(QStringLiteral("Let nothing slip on WhatsApp"), content_));
  column->addSpacing(20);
  column->addWidget(waPoint(QStringLiteral("checklist"), QStringLiteral("Vemba catches to-dos and follow-ups in your chats."), content_));
  column->addSpacing(16);
  column->addWidget(waPoint(QStringLiteral("forum_outlined"),
                            QStringLiteral("Vemba fetches only the names of your chats. It monitors only those chats you "
                                           "give it access to. Change them any time."),
                            content_));
  column->addSpacing(16);
  column->addWidget(waPoint(QStringLiteral("lock_outlined"),
                            QStringLiteral("Vemba keeps only what it finds in those chats, and you can unlink any time."),
                            content_));
  column->addSpacing(28);
  // linkedBefore changes nothing but this label, and it is in the intro key, so the wording
  // follows it.
  auto* go = new InkPill(link.linkedBefore ? QStringLiteral("Link again") : QStringLiteral("Connect WhatsApp"),
                         [this] { showNumberStep(true); }, PillOptions{}, content_);
  go->setObjectName(QStringLiteral("wa-intro-continue"));
  column->addWidget(go);
}

void WhatsAppLinkScreen::buildNumber(QVBoxLayout* column) {
  column->addWidget(stepTitle(QStringLiteral("Your WhatsApp number"), content_));
  column->addSpacing(10);
  column->addWidget(new QuietNote(QStringLiteral("WhatsApp gives a code for this number, which you type on your phone. "
                                                 "Include the country code, like +91 for India."),
                                  Qt::AlignLeft, content_));
  column->addSpacing(22);
  VembaField::Options options;
  options.label = QStringLiteral("Phone number");
  options.hint = QStringLiteral("+91 and your number");
  options.key = QStringLiteral("wa-phone");
  options.autofocus = true;
  // Every edit decides whether the button may send; Enter sends nothing.
  options.onChanged = [this](const QString&) { applyBusy(); };
  phone_ = new VembaField(options, content_);
  phone_->editor()->setAccessibleName(QStringLiteral("Phone number"));
  // Asks on-screen keyboards for a dial pad. It is a hint and not a filter, so
  // waNumberLooksComplete still decides whether the number may be sent.
  phone_->editor()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  column->addWidget(phone_);
  column->addSpacing(20);
  // Starts with no handler: with the field empty there is nothing to send, and applyBusy sets one
  // at the end of the rebuild.
  codeButton_ = new InkPill(QStringLiteral("Get code"), {}, PillOptions{}, content_);
  codeButton_->setObjectName(QStringLiteral("wa-get-code"));
  column->addWidget(codeButton_);
  column->addStretch(1);
}

void WhatsAppLinkScreen::buildCode(QVBoxLayout* column, const WaPairCode& code) {
  const bool expired = code.expiredAt(clock_);
  // Recorded so that updateCountdown can tell when the state on screen no longer matches the
  // clock.
  shownExpired_ = expired;
  column->addWidget(stepTitle(QStringLiteral("Enter this code"), content_));
  column->addSpacing(10);
  column->addWidget(new QuietNote(!blank(code.phone) ? QStringLiteral("On the phone with WhatsApp for ") + *code.phone + u'.'
                                                      : QStringLiteral("On the phone with your WhatsApp."),
                                  Qt::AlignLeft, content_));
  column->addSpacing(20);

  auto* inside = new QWidget(content_);
  auto* card = new QVBoxLayout(inside);
  card->setContentsMargins(20, 22, 20, 12);
  card->setSpacing(6);
  TextStyle style;
  style.size = 34;
  style.weight = 600;
  style.letterSpacing = 4;
  // A spent code is drawn faintly.
  auto* shown = new SelectableText(QString(), Qt::PlainText, style, role(&AppPalette::ink, expired ? 0.35 : 1), inside);
  shown->setContent(tabularDocument(code.code, style.font(), 4));
  shown->setObjectName(QStringLiteral("wa-code"));
  // Without it the card would have no name for a screen reader; this one reads out the code
  // itself.
  shown->setAccessibleName(code.code);
  card->addWidget(shown, 0, Qt::AlignHCenter);
  copy_ = waTextButton(QStringLiteral("Copy"), QStringLiteral("wa-code-copy"), role(&AppPalette::ink),
                           QStringLiteral("content_copy"), inside);
  copy_->setEnabled(!expired);
  // Copied because code refers to code_, which can be reset or replaced while this button still
  // exists.
  const QString text = code.code;
  connect(copy_, &QAbstractButton::clicked, this, [this, text] {
    watcher_.read(clipboardProvider)->setText(text);
    VembaToast::success(this, QStringLiteral("Code copied"));
  });
  card->addWidget(copy_, 0, Qt::AlignHCenter);
  column->addWidget(new RowCard({inside}, 24, QMargins(), false, content_));
  column->addSpacing(24);

  const QStringList steps = {QStringLiteral("Open WhatsApp on your phone"), QStringLiteral("Go to Settings → Linked devices"),
                             QStringLiteral("Tap Link a device"), QStringLiteral("Tap \"Link with phone number instead\""),
                             QStringLiteral("Enter the code above")};
  for (int i = 0; i < steps.size(); ++i) {
    // The gap goes between steps only, so the list adds no space above its first line.
    if (i > 0) column->addSpacing(12);
    column->addWidget(waNumberedStep(i + 1, steps[i], content_));
  }
  column->addSpacing(24);
  // Only the starting text; while the code is valid, updateCountdown rewrites it on each tick
  // without a rebuild.
  countdown_ = new TabularText(expired ? QStringLiteral("This code has expired.")
                                       : QStringLiteral("Code expires in ") + code.timeLeftAt(clock_),
                               dmSans(13), role(expired ? &AppPalette::danger : &AppPalette::muted), Qt::AlignHCenter,
                               content_);
  countdown_->setObjectName(QStringLiteral("wa-countdown"));
  column->addWidget(countdown_);
  column->addSpacing(16);
  // A spent code makes asking for another the main action, so it gets the large button, wired and
  // labelled by applyBusy. While the code still works the same action is a quiet text button with
  // its own connection, and applyBusy only switches it on and off.
  if (expired) {
    codeButton_ = new InkPill(QStringLiteral("Get a new code"), {}, PillOptions{}, content_);
    codeButton_->setObjectName(QStringLiteral("wa-new-code"));
    column->addWidget(codeButton_);
  } else {
    column->addWidget(waWaitingLine(content_));
    column->addSpacing(8);
    quietNewCode_ = waTextButton(QStringLiteral("Get a new code"), QStringLiteral("wa-new-code"), role(&AppPalette::muted),
                                     QString(), content_);
    connect(quietNewCode_, &QAbstractButton::clicked, this, [this] { newCode(); });
    column->addWidget(quietNewCode_, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
}

// Shown when the service says pairing but this page holds no code, for example after it was closed
// and opened again. The link carries the number and not the code, so the page can only explain the
// step or ask for another code.
void WhatsAppLinkScreen::buildWaiting(QVBoxLayout* column, const WhatsAppLink& link) {
  column->addWidget(stepTitle(QStringLiteral("Almost linked"), content_));
  column->addSpacing(10);
  QString note = QStringLiteral("Enter the code on the phone with WhatsApp");
  if (!blank(link.phone)) note += QStringLiteral(" for ") + *link.phone;
  note += QStringLiteral(" (Settings → Linked devices → Link a device → \"Link with phone number instead\"). This page "
                         "moves on by itself once WhatsApp confirms it.");
  column->addWidget(new QuietNote(note, Qt::AlignLeft, content_));
  column->addSpacing(24);
  column->addWidget(waWaitingLine(content_));
  column->addSpacing(24);
  // Not stored in codeButton_, so applyBusy leaves its label and handler alone; repeated presses
  // are stopped by the busy check in requestCode.
  auto* again = new OutlinePill(QStringLiteral("Get a new code"), [this] { newCode(); }, PillOptions{}, content_);
  again->setObjectName(QStringLiteral("wa-waiting-new-code"));
  column->addWidget(again);
}

void WhatsAppLinkScreen::buildFailed(QVBoxLayout* column, const WhatsAppLink& link) {
  column->addWidget(stepTitle(QStringLiteral("That code didn't work"), content_));
  column->addSpacing(10);
  // The service's own reason is preferred. It is part of the failed key, so a new reason replaces
  // the text on show.
  column->addWidget(new QuietNote(!blank(link.reason) ? *link.reason
                                                      : QStringLiteral("WhatsApp didn't link this phone. Get a new code and "
                                                                       "type it in on the phone."),
                                  Qt::AlignLeft, content_));
  column->addSpacing(24);
  codeButton_ = new InkPill(QStringLiteral("Get a new code"), {}, PillOptions{}, content_);
  codeButton_->setObjectName(QStringLiteral("wa-failed-new-code"));
  column->addWidget(codeButton_);
}

void WhatsAppLinkScreen::buildManage(QVBoxLayout* column, const WhatsAppLink& link) {
  const bool loggedOut = link.status == WaLinkStatus::loggedOut;
  const bool banned = link.status == WaLinkStatus::banned;
  const bool connected = link.status == WaLinkStatus::connected;
  // The status comes before the number: a restricted account with a known number reads
  // "Restricted" and not "Linked as".
  const QString subtitle = loggedOut ? QStringLiteral("Disconnected")
                           : banned  ? QStringLiteral("Restricted")
                           : !blank(link.phone) ? QStringLiteral("Linked as ") + *link.phone
                                                : QStringLiteral("Linked");
  column->addWidget(waHeader(subtitle, content_));
  column->addSpacing(24);
  // A logged-out link offers only linking again: the chats card and the unlink button further down
  // are left out. A restricted one keeps both, but its chats row can't be tapped, since it isn't
  // connected.
  if (loggedOut) {
    auto* relink = new InkPill(QStringLiteral("Link again"), [this] { showNumberStep(true); }, PillOptions{}, content_);
    relink->setObjectName(QStringLiteral("wa-relink"));
    column->addWidget(new WaBanner(QStringLiteral("WhatsApp logged Vemba out"),
                                   !blank(link.reason) ? *link.reason
                                                       : QStringLiteral("Vemba can no longer see your chats. Link again to "
                                                                        "start over."),
                                   role(&AppPalette::orange), relink, content_));
  } else if (banned) {
    column->addWidget(new WaBanner(QStringLiteral("WhatsApp restricted this account"),
                                   (!blank(link.reason) ? *link.reason : QStringLiteral("WhatsApp limited what this account can do.")) +
                                       QStringLiteral(" Unlink to remove Vemba from it."),
                                   role(&AppPalette::danger), nullptr, content_));
  }
  if (!loggedOut) {
    column->addWidget(new SectionCaps(QStringLiteral("Chats"), QMargins(4, 0, 0, 10), 0.12, content_));
    QString title;
    QString under;
    if (link.settingUp) {
      title = QStringLiteral("Getting your chats from WhatsApp…");
    } else {
      // A count of 1 gives "1 chat", while 0 and 2 give "chats". The hint below it appears only
      // for a connected link with none picked, since only then can the row open the picker.
      title = QStringLiteral("Vemba is following ") + QString::number(link.selectedChats) +
              (link.selectedChats == 1 ? QStringLiteral(" chat") : QStringLiteral(" chats"));
      if (connected && link.selectedChats == 0) under = QStringLiteral("Pick the chats Vemba may read");
    }
    // Stays empty unless the link is connected, which makes the row inert.
    std::function<void()> open;
    if (connected)
      open = [this] {
        if (router_) fireAndLog(router_->push(kChatsPath), QStringLiteral("[whatsapp] edit chats"));
      };
    // The loader shows during setup and "Edit" only after it, but the tap depends on the
    // connection alone, so a connected row can open the picker while setup still runs.
    auto* row = new WaLinkChatsRow(title, under, link.settingUp, connected && !link.settingUp, std::move(open), content_);
    column->addWidget(new RowCard({row}, 24, QMargins(), false, content_));
    column->addSpacing(24);
  }
  const AppCapabilities capabilities = AppCapabilities::of(QStringLiteral("whatsapp"), QStringLiteral("WhatsApp"));
  column->addWidget(new PaletteText(capabilities.summary, {dmSans(15), role(&AppPalette::muted), 1.6, 0}, content_));
  column->addSpacing(24);
  column->addWidget(new SectionCaps(QStringLiteral("What Vemba can use"), QMargins(4, 0, 0, 10), 0.12, content_));
  column->addWidget(new DottedList(capabilities.lines, content_));
  if (!loggedOut) {
    column->addSpacing(28);
    auto* off = waTextButton(QStringLiteral("Unlink WhatsApp"), QStringLiteral("wa-unlink"), role(&AppPalette::muted),
                                 QString(), content_);
    connect(off, &QAbstractButton::clicked, this, [this] {
      auto link = watcher_.read(whatsAppLinkProvider.notifier());
      // The request starts only after the user agrees. Nothing is changed on the page here: on
      // success the notifier sets the unlinked state, and the watcher's rebuild brings back the
      // intro.
      QCoro::Task<bool> asked = confirmUnlink(this, [link] { return link->unlink(); });
      fireAndLog(std::move(asked), QStringLiteral("[whatsapp] unlink"));
    });
    column->addWidget(off, 0, Qt::AlignHCenter);
  }
}

}  // namespace vemba
#include "moc_whatsapp_link_screen.cpp"
