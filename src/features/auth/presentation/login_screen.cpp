/*
 * Builds the signed-out page and runs one sign-in attempt at a time. A press on a provider button
 * ends in signIn(), which records the running provider, clears the last error and hands the
 * service's task to runFor; the completion keeps an error unless the attempt was aborted, then
 * unlocks the buttons. Which rows show is worked out in sync() from running_, error_, hasSession_
 * and what the service offers, so code here changes that state first and calls sync() after. A new
 * session comes in separately, through the watch in rebuild(). The legal line keeps its measured
 * sizes for as long as its text and font stay the same.
 */
#include "features/auth/presentation/login_screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QTextFrame>
#include <QtMath>
#include <QVBoxLayout>

#include "core/async/abort.h"
#include "core/async/fire_and_log.h"
#include "core/async/task_result.h"
#include "core/design/text_style.h"
#include "core/network/app_exception.h"
#include "core/platform/url_opener_provider.h"
#include "core/ui/accessibility.h"
#include "core/widgets/run_for.h"
#include "core/widgets/brand_label.h"
#include "core/widgets/glass_box.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_wordmark.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/widgets/circular_spinner.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/auth/presentation/widgets/text_button.h"

namespace vemba {

namespace {

// The maker's web site; only the paths of its legal pages are fixed.
const QString kMakerSite = QStringLiteral("https://vemba.app");

// A pen is centred on its path, so the ring is inset by half the stroke to keep the outer edge on
// the box: an 18 px mark has a stroke of 3.6 and an inset of 1.8.
void drawGoogleMark(QPainter& painter, const QRectF& box) {
  const qreal stroke = box.width() * 0.2;
  const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  auto arc = [&](const QColor& color, qreal start, qreal span) {
    QPen pen(color, stroke);
    // Flat ends stop exactly at the given angle; Qt's default square cap would run half a stroke
    // into the next colour and into the opening.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
    painter.drawArc(ring, int(start * 16), int(span * 16));
  };
  // Each arc starts where the last one ended: 45 + 100 = 145, 145 + 80 = 225, 225 + 100 = 325, 325
  // + 35 = 360. That leaves 0 to 45 degrees open at the upper right.
  arc(QColor(0xEA, 0x43, 0x35), 45, 100);   // red, top
  arc(QColor(0xFB, 0xBC, 0x05), 145, 80);   // yellow, left
  arc(QColor(0x34, 0xA8, 0x53), 225, 100);  // green, bottom
  arc(QColor(0x42, 0x85, 0xF4), 325, 35);   // blue, right
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x42, 0x85, 0xF4));
  // The crossbar runs from the centre to the right edge, one stroke thick, and meets the end of
  // the blue arc at 0 degrees.
  painter.drawRect(QRectF(box.center().x(), box.center().y() - stroke / 2, box.width() / 2, stroke));
}

// All measures are shares of the box width, so the mark scales with it. The two body ellipses span
// 0.10 to 0.52 and 0.48 to 0.90 and overlap by 0.04 in the middle.
void drawAppleMark(QPainter& painter, const QRectF& box, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  const qreal w = box.width();
  QPainterPath body;
  body.addEllipse(QRectF(box.left() + w * 0.1, box.top() + w * 0.28, w * 0.42, w * 0.66));
  body.addEllipse(QRectF(box.left() + w * 0.48, box.top() + w * 0.28, w * 0.42, w * 0.66));
  QPainterPath bite;
  bite.addEllipse(QRectF(box.left() + w * 0.74, box.top() + w * 0.38, w * 0.3, w * 0.3));
  // simplified() merges the two ellipses first; under the path's default odd-even fill their
  // overlap would otherwise show as a hole.
  painter.drawPath(body.simplified().subtracted(bite));
  // The shift and turn serve the leaf alone. Without the restore below, the label that paintEvent
  // draws next would be moved and tilted too.
  painter.save();
  painter.translate(box.left() + w * 0.56, box.top() + w * 0.14);
  painter.rotate(-40);
  painter.drawEllipse(QRectF(-w * 0.08, -w * 0.14, w * 0.16, w * 0.28));
  painter.restore();
}

}  // namespace

// The result becomes part of a widget's object name through keyFor(), so changing a word here
// renames the button.
QString toString(SignInProvider provider) {
  return provider == SignInProvider::apple ? QStringLiteral("apple") : QStringLiteral("google");
}

QUrl LegalLinks::terms() { return QUrl(kMakerSite + QStringLiteral("/terms")); }
QUrl LegalLinks::privacy() { return QUrl(kMakerSite + QStringLiteral("/privacy")); }

// --- SignInButton ---

SignInButton::SignInButton(SignInProvider provider, std::function<void()> onPressed, bool busy, bool locked,
                           QWidget* parent)
    : QAbstractButton(parent), provider_(provider) {
  setObjectName(keyFor(provider));
  setText(labelFor(provider));
  setAccessibleName(labelFor(provider));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // An empty callback is left unconnected, since calling an empty std::function throws. A disabled
  // button does not emit clicked, so setState() is also what keeps presses from reaching the
  // callback.
  if (onPressed) connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
  setState(busy, locked);
}

QString SignInButton::keyFor(SignInProvider provider) { return QStringLiteral("sign-in-") + toString(provider); }

QString SignInButton::labelFor(SignInProvider provider) {
  return provider == SignInProvider::apple ? QStringLiteral("Continue with Apple")
                                           : QStringLiteral("Continue with Google");
}

// Either flag disables the button, but they look different: busy swaps the row for the spinner,
// locked alone keeps it. While Google sign-in runs, the Google button gets both flags and the
// Apple button only locked.
void SignInButton::setState(bool busy, bool locked) {
  busy_ = busy;
  locked_ = locked;
  setEnabled(!busy && !locked);
  // Made at the first sign-in rather than with the button: most starts never show it.
  if (busy && !spinner_) {
    spinner_ = new CircularSpinner(
        20, 2, [this](const AppPalette& p) { return provider_ == SignInProvider::apple ? p.onPrimary : p.ink; },
        this);
    // The last resize may have come before the spinner existed, so it is centred now; otherwise it
    // would sit in the top left corner until the next resize.
    placeSpinner();
  }
  // A child made after its parent is on screen stays hidden until it is shown, so this call is
  // needed for the first run as well.
  if (spinner_) spinner_->setVisible(busy);
  update();
}

QSize SignInButton::sizeHint() const { return QSize(320, 52); }
QSize SignInButton::minimumSizeHint() const { return QSize(160, 52); }

void SignInButton::resizeEvent(QResizeEvent*) { placeSpinner(); }

void SignInButton::placeSpinner() {
  if (spinner_) spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void SignInButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void SignInButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void SignInButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const bool apple = provider_ == SignInProvider::apple;
  // The half pixel inset puts the 1 px outline on whole pixels. At 320 by 52 the box is 319 by 51
  // and the radius 25.5, which makes the ends full half circles.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = box.height() / 2;
  QColor fill = apple ? p.primary : p.card;
  // Only an Apple button locked by another attempt fades. A busy one keeps its full colour under
  // the spinner, and the Google button shows its lock through the muted label colour below.
  if (apple && !isEnabled() && !busy_) fill = withAlpha(p.primary, 0.45);
  // A factor under 100 makes lighter() darken, so the Apple fill brightens on hover while the card
  // fill of the Google button gets slightly darker.
  if (isEnabled() && hovered_) fill = fill.lighter(apple ? 115 : 97);
  painter.setBrush(fill);
  painter.setPen(apple ? QPen(Qt::NoPen) : QPen(p.hairline, 1));
  painter.drawRoundedRect(box, radius, radius);
  if (hasFocus() && isEnabled()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(p.focusRing, 2));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
  }
  // The background is enough here: the spinner is a child widget and paints itself on top.
  if (busy_) return;

  const QColor content = apple ? p.onPrimary : (isEnabled() ? p.ink : p.muted);
  const QFont font = dmSans(15, 500);
  const qreal markSize = apple ? 22 : 18;
  const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(text());
  const qreal rowWidth = markSize + 10 + labelWidth;
  // Narrow buttons scale the row down rather than cut the label.
  const qreal scale = qMin(1.0, (width() - 32) / rowWidth);
  // The origin moves to the centre before the scaling, so the row shrinks about its middle. With a
  // label 150 wide the Google row is 18 + 10 + 150 = 178; a 160 px button leaves 128, and 128 /
  // 178 scales it to about 0.72.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.scale(scale, scale);
  const QRectF mark(-rowWidth / 2, -markSize / 2, markSize, markSize);
  if (apple)
    drawAppleMark(painter, mark, content);
  else
    drawGoogleMark(painter, mark);
  painter.setFont(font);
  painter.setPen(content);
  // The coordinates are relative to the centre, so a rectangle of the full height around 0 centres
  // the text. The 2 extra units leave slack beyond the measured width.
  painter.drawText(QRectF(mark.right() + 10, -height() / 2.0, labelWidth + 2, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- LegalLine ---

LegalLine::LegalLine(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("legal-line"));
  setWordWrap(true);
  setAlignment(Qt::AlignCenter);
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setFont(dmSans(12));
  // The link is the href that restyle() wrote into the text, so it is one of the two LegalLinks
  // addresses.
  connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
    fireAndLog(openUrlFrom(this, link), QStringLiteral("[login] legal link"));
  });
  // This sets the text for the first time, so it has to run before the links in it can be exposed.
  restyle();
  exposeLabelLinks(this);
}

// The colours are written into the markup, so a theme change needs a new text. The key of both
// colours lets paintEvent call this at each paint and return early while they are unchanged.
void LegalLine::restyle() {
  const AppPalette& p = AppPalette::of(this);
  const QString key = p.ink.name(QColor::HexArgb) + p.muted.name(QColor::HexArgb);
  if (key == styledFor_) return;
  styledFor_ = key;
  const QString link = QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline;\">%3</a>");
  // The three-argument arg() fills all the places in one pass, so a percent sign inside a finished
  // link could not be taken for another place.
  setText(QStringLiteral("<div style=\"color:%1; line-height:150%;\">By continuing you agree to our %2 and %3.</div>")
              .arg(p.muted.name(), link.arg(LegalLinks::terms().toString(), p.ink.name(), QStringLiteral("Terms")),
                   link.arg(LegalLinks::privacy().toString(), p.ink.name(), QStringLiteral("Privacy Policy"))));
}

int LegalLine::heightForWidth(int width) const {
  // setText() is not virtual, so a new text cannot be caught as it is set. Comparing with the text
  // the sizes were taken from catches it at the next question.
  if (heightsFor_ != text()) forgetSizes();
  if (const int* kept = heights_.find(width)) return *kept;
  return heights_.keep(width, sizeForWidth(width).height());
}

QSize LegalLine::sizeHint() const {
  // Polishing can change the font, which drops the kept sizes through changeEvent, so it has to
  // come before they are looked up.
  ensurePolished();
  if (heightsFor_ != text()) forgetSizes();
  // -1 stands for no width given and lets the document choose its own proportions.
  if (!hint_) hint_ = sizeForWidth(-1);
  return *hint_;
}

QSize LegalLine::minimumSizeHint() const {
  ensurePolished();
  if (heightsFor_ != text()) forgetSizes();
  if (!minimumHint_) {
    // As the label answers: the widest word across, one line's height unless the hint is lower.
    const QSize oneLine = sizeForWidth(QWIDGETSIZE_MAX);
    // Width 0 forces a break at each chance, which leaves the widest word. If that word is 50
    // wide, one line is 18 high and the hint is 36 high, the answer is 50 by 18.
    minimumHint_ = QSize(sizeForWidth(0).width(), std::min(oneLine.height(), sizeHint().height()));
  }
  return *minimumHint_;
}

// Everything measured goes at once, the document copy included, because it holds the old text and
// font. Noting the current text keeps the next check from clearing again.
void LegalLine::forgetSizes() const {
  heights_.clear();
  heightsFor_ = text();
  measured_.reset();
  hint_.reset();
  minimumHint_.reset();
}

// The label's own arithmetic (margins, minimum width, its wrap width for no width given) over a copy of
// its document set up as the label sets its own. A frame or an indent adds to it: the label answers then.
QSize LegalLine::sizeForWidth(int width) const {
  // The calls below name QLabel on purpose: the overrides of this class would come straight back
  // here and never end.
  if (frameWidth() > 0 || indent() > 0) {
    if (width < 0) return QLabel::sizeHint();
    return QSize(width, QLabel::heightForWidth(width));
  }
  if (!measured_) {
    measured_ = std::make_unique<QTextDocument>();
    measured_->setUndoRedoEnabled(false);
    measured_->setDefaultFont(font());  // before the text: the first layout is in the label's font
    QTextOption option = measured_->defaultTextOption();
    option.setAlignment(alignment());
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    measured_->setDefaultTextOption(option);
    measured_->setHtml(text());
    // This has to follow setHtml(), which builds the document anew. Without it the default
    // document margin of 4 on each side would count towards the size.
    QTextFrameFormat frame = measured_->rootFrame()->frameFormat();
    frame.setMargin(0);
    measured_->rootFrame()->setFrameFormat(frame);
  }
  // This also lifts the -1 of no width given: with a minimum width of 200 the text is then wrapped
  // to 200 instead of choosing its own width.
  if (minimumWidth() > 0) width = std::max(width, minimumWidth());
  const QMargins margins = contentsMargins();
  const int extra = 2 * margin();
  // The width passed in is the label's outer width, so margins come off before wrapping and go
  // back on below: 360 with 4 on each side wraps at 352. The floor of 0 matters because a negative
  // text width turns wrapping off.
  if (!wordWrap())
    measured_->setTextWidth(-1);
  else if (width >= 0)
    measured_->setTextWidth(std::max(width - extra - margins.left() - margins.right(), 0));
  else
    measured_->adjustSize();
  // Layout sizes are fractional and rounded up below, so a height of 35.2 becomes 36 and the last
  // line is not cut.
  const QSizeF size = measured_->size();
  return QSize(qCeil(size.width()) + extra + margins.left() + margins.right(),
               qCeil(size.height()) + extra + margins.top() + margins.bottom())
      .expandedTo(minimumSize());
}

void LegalLine::changeEvent(QEvent* event) {
  // The sizes are dropped before the base class handles the event, so anything it asks for
  // meanwhile is measured anew. A changed text needs no case here, as the size methods compare it
  // themselves.
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange: forgetSizes(); break;
    default: break;
  }
  QLabel::changeEvent(event);
}

void LegalLine::paintEvent(QPaintEvent* event) {
  // The theme may have changed since the text was styled.
  restyle();
  QLabel::paintEvent(event);
}

// --- LoginScreen ---

LoginScreen::LoginScreen(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("login-screen"));
  auto* page = new PageScroll(420, QMargins(28, 16, 28, 20), true, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  QVBoxLayout* column = page->column();
  // Kept because resizeGap() takes the layout along with the spacer when sync() opens or closes a
  // gap.
  column_ = column;
  QWidget* host = page->column()->parentWidget();

  column->addWidget(new VembaWordmark(30, host), 0, Qt::AlignLeft);
  column->addSpacing(28);
  column->addWidget(new MascotOrb(MascotState::idle, 148, host), 0, Qt::AlignHCenter);
  column->addSpacing(32);
  TextStyle headline = displayStyle(QColor(), 34).withWeight(400);
  auto* title = new PaletteText(QStringLiteral("A smaller,\nbrighter you."),
                                {headline.font(), role(&AppPalette::ink), headline.height.value_or(1.25), 0}, host);
  title->setHeading();
  column->addWidget(title);
  column->addSpacing(12);
  column->addWidget(new PaletteText(
      QStringLiteral(
          "Vemba plans, finds, books and remembers, and it does it on your own accounts. Sign in so it knows whose."),
      {dmSans(15), role(&AppPalette::muted), 1.55, 0}, host));
  column->addSpacing(32);

  errorText_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::danger), 1.4, 0});
  errorBox_ = new GlassBox(errorText_, 16, QMargins(14, 12, 14, 12), 24, nullptr, host);
  errorBox_->setObjectName(QStringLiteral("login-error"));
  column->addWidget(errorBox_);
  // Gaps that take their 12 px only while the row they follow shows (resizeGap).
  errorGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addItem(errorGap_);

  checking_ = new QWidget(host);
  checking_->setObjectName(QStringLiteral("login-checking"));
  // The same height as the sign-in buttons, and fixed because the row has no content until
  // fillChecking() runs.
  checking_->setFixedHeight(52);
  column->addWidget(checking_);

  apple_ = new SignInButton(
      SignInProvider::apple, [this] { signIn(SignInProvider::apple); }, false, false, host);
  column->addWidget(apple_);
  appleGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addItem(appleGap_);
  google_ = new SignInButton(
      SignInProvider::google, [this] { signIn(SignInProvider::google); }, false, false, host);
  // Replaces the name sign-in-google that the button's constructor set through keyFor().
  google_->setObjectName(QStringLiteral("login-google"));
  column->addWidget(google_);
  unavailable_ = new PaletteText(kUnavailable, {dmSans(14), role(&AppPalette::danger), 1.4, 0, Qt::AlignHCenter}, host);
  column->addWidget(unavailable_);

  // The browser step waits on the user; they can give up here rather than hunt for the tab.
  waiting_ = new QWidget(host);
  waiting_->setObjectName(QStringLiteral("login-waiting"));
  column->addWidget(waiting_);

  column->addSpacing(18);
  column->addWidget(new LegalLine(host));
  column->addSpacing(24);
  auto* tagline = new BrandLabel(role(&AppPalette::muted, 0.7), host);
  column->addWidget(tagline, 0, Qt::AlignHCenter);
  // The first rebuild comes last because sync() uses the rows, gaps and column_ made above without
  // checking them for null.
  watcher_.rebuildNow();
}

// The checking and waiting rows show only for a while of some starts: their parts are made the first time.
void LoginScreen::fillChecking() {
  // The layout doubles as the mark that the row is already filled, so sync() can call this each
  // time.
  if (checking_->layout()) return;
  auto* checkingRow = new QHBoxLayout(checking_);
  checkingRow->setContentsMargins(0, 0, 0, 0);
  checkingRow->setSpacing(12);
  checkingRow->addStretch(1);
  checkingRow->addWidget(new CircularSpinner(18, 2, role(&AppPalette::muted), checking_));
  checkingRow->addWidget(new PaletteText(kChecking, {dmSans(14), role(&AppPalette::muted)}, checking_));
  checkingRow->addStretch(1);
}

void LoginScreen::fillWaiting() {
  if (waiting_->layout()) return;
  auto* waitingRow = new QHBoxLayout(waiting_);
  waitingRow->setContentsMargins(0, 10, 0, 0);
  waitingRow->setSpacing(6);
  waitingRow->addStretch(1);
  waitingRow->addWidget(new PaletteText(kWaiting, {dmSans(13), role(&AppPalette::muted)}, waiting_), 0,
                        Qt::AlignVCenter);
  auto* cancel = new TextButton(
      QStringLiteral("Cancel"), role(&AppPalette::ink), 13,
      [this] {
        // This only asks the service to cancel. running_ stays set, and the buttons stay locked,
        // until the attempt's task ends and the completion in signIn() clears it.
        if (auto service = watcher_.read(authServiceProvider)) service->cancelSignIn();
      },
      waiting_);
  cancel->setObjectName(QStringLiteral("login-cancel"));
  waitingRow->addWidget(cancel, 0, Qt::AlignVCenter);
  waitingRow->addStretch(1);
}

// The session is watched, so a change to it runs this again; the service is only read, at the
// moment it is needed.
void LoginScreen::rebuild() {
  hasSession_ = watcher_.watch(authSessionProvider).has_value();
  sync();
}

// Safe to repeat, since it sets each row from the current state rather than toggling it. A session
// hides the buttons, the waiting row and the unavailable text, and leaves the checking row in
// their place.
void LoginScreen::sync() {
  std::shared_ptr<AuthService> service = watcher_.read(authServiceProvider);
  // The null test comes first, and both offers below build on available, so a missing service is
  // never called.
  const bool available = service && service->signInAvailable();
  const bool appleOffered = available && service->appleAvailable();
  const bool googleOffered = available && service->googleAvailable();
  errorBox_->setVisible(error_.has_value());
  resizeGap(column_, errorGap_, 0, error_.has_value() ? 12 : 0);
  if (error_) errorText_->setText(*error_);
  if (hasSession_) fillChecking();
  checking_->setVisible(hasSession_);
  apple_->setVisible(!hasSession_ && appleOffered);
  resizeGap(column_, appleGap_, 0, !hasSession_ && appleOffered ? 12 : 0);
  google_->setVisible(!hasSession_ && googleOffered);
  // A service that can sign in but offers neither method gets kNoMethod; a missing or unavailable
  // one gets kUnavailable.
  unavailable_->setText(available ? kNoMethod : kUnavailable);
  unavailable_->setVisible(!hasSession_ && !appleOffered && !googleOffered);
  // An empty running_ compares unequal to any provider. An Apple attempt shows its spinner but not
  // this row.
  const bool waiting = !hasSession_ && running_ == SignInProvider::google;
  if (waiting) fillWaiting();
  waiting_->setVisible(waiting);
  // Both buttons lock on any attempt, while busy goes only to the one whose provider is running.
  const bool locked = running_.has_value();
  apple_->setState(running_ == SignInProvider::apple, locked);
  google_->setState(running_ == SignInProvider::google, locked);
}

void LoginScreen::signIn(SignInProvider provider) {
  // A second attempt would overwrite running_, and whichever ended first would unlock the buttons
  // under the other.
  if (running_) return;
  std::shared_ptr<AuthService> service = watcher_.read(authServiceProvider);
  if (!service) return;
  // The state is set and shown before the service is called, because a QCoro task starts running
  // at the call itself and not when it is awaited.
  running_ = provider;
  error_.reset();
  sync();
  QCoro::Task<> attempt = provider == SignInProvider::google ? service->signInWithGoogle() : service->signInWithApple();
  runFor(this, resultOf(std::move(attempt)), [this](TaskResult outcome) {
    const std::exception_ptr failure = outcome.failure;
    // An aborted attempt, such as one the user gave up, goes back to the idle buttons without an
    // error.
    if (failure && !isAborted(failure)) {
      try {
        // Rethrowing is how the stored exception is sorted by type: an AppException brings its own
        // message, anything else gets the general kFailed.
        std::rethrow_exception(failure);
      } catch (const AppException& e) {
        error_ = e.message();
      } catch (...) {
        error_ = kFailed;
      }
    }
    // Reached on success, failure and abort alike, so the buttons cannot stay locked once the task
    // has ended.
    running_.reset();
    sync();
  });
}

}  // namespace vemba
#include "moc_login_screen.cpp"
