/*
 * Draws and fills the strip above home: a wordmark and, in an end group, round glass buttons for
 * shortcuts and for an announcement. Each of the two button groups owns a watcher whose callback
 * rebuilds it from provider state, and both exist only between setAdmitted(true) and
 * setAdmitted(false). A size change in the end group reaches the bar as a layout request, upon
 * which the bar places both sides again. A tapped shortcut is opened straight from here, while a
 * tapped announcement sends its message upward as a signal for the owner to act on.
 */
#include "features/home/presentation/home_top_bar.h"
#include "core/design/asset_picture.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/glass.h"
#include "core/design/icons.h"
#include "core/navigation/router.h"
#include "core/network/api_providers.h"
#include "core/ui/accessibility.h"
#include "core/widgets/vemba_wordmark.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/presentation/home_shortcuts_provider.h"
#include "features/apps/presentation/home_shortcut_tap.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/foryou/presentation/announcement_notifier.h"
#include "features/home/domain/home_top_bar_layout.h"

namespace vemba {

namespace {

constexpr qint64 kMaxIconBytes = 1024 * 1024;

// The announcement's icon: https only, capped, decoded with an allocation limit at the shown size.
QCoro::Task<QImage> fetchAnnouncementIcon(std::shared_ptr<HttpClient> http, QString url, int pixels) {
  // The arguments are taken by value because a coroutine keeps its own copies in its frame,
  // whereas a reference could dangle after the first co_await. Failures end in a null image: a
  // refused address, a throwing request, a status other than 200 (the body stays empty) or data
  // that cannot be decoded.
  const QUrl address(url);
  if (address.scheme() != u"https" || address.host().isEmpty()) co_return QImage();
  HttpRequest request;
  request.url = address;
  request.maxBodyBytes = kMaxIconBytes;
  QByteArray body;
  try {
    const HttpResponse response = co_await http->send(request);
    if (response.status == 200) body = response.body;
  } catch (...) {
    co_return QImage();
  }
  QBuffer buffer(&body);
  QImageReader reader(&buffer);
  // A small compressed file can unfold into a huge bitmap, so decoding has its own ceiling, in
  // megabytes, besides the cap on the body. Qt keeps this setting for the whole process, not per
  // reader.
  reader.setAllocationLimit(16);
  const QSize size = reader.size();
  // The short side is fitted to pixels and the long side runs over: 200 by 100 at 60 becomes 120
  // by 60, and the caller crops it. If the header gives no size, the image is read unscaled and
  // the caller's own scaling does the work.
  if (size.isValid() && size.width() > 0 && size.height() > 0)
    reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding));
  co_return reader.read();
}

}  // namespace

HomeTopCircle::HomeTopCircle(QString icon, QString label, bool showDot, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), dot_(showDot) {
  // 38 by 38: the 36 px disc plus 1 px on each side, which paintEvent counts on when it starts the
  // disc at (1, 1).
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", kSize / 2.0);
  setAccessibleName(label);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

// The picture should be square and already carry its device pixel ratio, since paintEvent takes
// the drawn side from its width divided by that ratio. A null pixmap brings back the letter or the
// icon.
void HomeTopCircle::setPicture(QPixmap picture, qreal radius) {
  picture_ = std::move(picture);
  pictureRadius_ = radius;
  update();
}

void HomeTopCircle::setDot(bool shown) {
  if (dot_ == shown) return;
  dot_ = shown;
  update();
}

void HomeTopCircle::setLetter(QString letter) {
  letter_ = std::move(letter);
  update();
}

void HomeTopCircle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  const QRectF disc(1, 1, kSize, kSize);
  paintGlass(painter, disc, kSize / 2.0, palette);
  // A picture wins over a letter, and a letter over the icon. A 60 px picture at ratio 2 is 30
  // across, so around the disc's centre (19, 19) its box runs from 4 to 34, and a radius of 15
  // clips it to a circle.
  if (!picture_.isNull()) {
    const qreal side = picture_.width() / picture_.devicePixelRatio();
    const QRectF box(disc.center().x() - side / 2, disc.center().y() - side / 2, side, side);
    QPainterPath clip;
    clip.addRoundedRect(box, pictureRadius_, pictureRadius_);
    painter.save();
    painter.setClipPath(clip);
    painter.drawPixmap(box.topLeft(), picture_);
    painter.restore();
  } else if (!letter_.isEmpty()) {
    painter.setFont(dmSans(14, 600));
    painter.setPen(palette.ink);
    painter.drawText(disc, Qt::AlignCenter, letter_);
  } else {
    drawIcon(painter, QRectF(disc.center() - QPointF(10, 10), QSizeF(20, 20)), icon_, palette.ink);
  }
  if (dot_) {
    // 8 across with a 1.5 ring in the page colour, 1 from the top and right edges.
    const QRectF dot(width() - 1 - 8 - 1.5, 1 - 1.5 + 1, 8 + 3, 8 + 3);
    // The ring is a larger circle painted first: 11 across from x 27.5 on the 38 wide widget, then
    // the 8 px dot inset by 1.5, from x 29 to 37.
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.background);
    painter.drawEllipse(dot);
    painter.setBrush(palette.ink);
    painter.drawEllipse(dot.adjusted(1.5, 1.5, -1.5, -1.5));
  }
}

HomeTopBarLayout::HomeTopBarLayout(QWidget* wordmark, QWidget* end, QWidget* parent)
    : QWidget(parent), wordmark_(wordmark), end_(end) {
  // Both widgets become children here, so they may be handed in without a parent. This widget has
  // no QLayout, so place() must run whenever a size may have changed.
  wordmark_->setParent(this);
  end_->setParent(this);
  wordmark_->setObjectName(QStringLiteral("wordmark"));
  end_->setObjectName(QStringLiteral("end"));
  end_->installEventFilter(this);
}

bool HomeTopBarLayout::event(QEvent* event) {
  // Qt posts this to the parent when a child's size hint or visibility changes, as when a shortcut
  // joins the end group. Without it the old positions would stay until the next resize.
  if (event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

void HomeTopBarLayout::resizeEvent(QResizeEvent*) { place(); }

void HomeTopBarLayout::place() {
  const QSize endSize = end_->isVisible() ? end_->sizeHint() : QSize(0, 0);
  const HomeTopBarPlacement placed = placeHomeTopBar(size(), wordmark_->sizeHint(), endSize);
  // toAlignedRect rounds outward to whole pixels: a span from 10.2 to 40.6 becomes 10 to 41, so no
  // edge is cut off.
  wordmark_->setGeometry(placed.wordmark.toAlignedRect());
  end_->setGeometry(placed.end.toAlignedRect());
}

HomeAnnouncement::HomeAnnouncement(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  auto* across = new QHBoxLayout(this);
  across->setContentsMargins(8, 0, 0, 0);
  across->setSpacing(0);
  watcher_.rebuildNow();
}

// "Summer sale" gives "Summer sale, new", "New voices" stays as it is, and "Newsletter" still gets
// the suffix because the pattern wants a whole word. A blank label gives "Announcement, new".
QString HomeAnnouncement::spokenName(const QString& label, bool tapped) {
  const QString name = label.trimmed().isEmpty() ? QStringLiteral("Announcement") : label.trimmed();
  // A label that already says it is new is not followed by a second "new".
  static const QRegularExpression saysNew(QStringLiteral("\\bnew\\b"), QRegularExpression::CaseInsensitiveOption);
  if (tapped || saysNew.match(name).hasMatch()) return name;
  return name + QStringLiteral(", new");
}

// Zero instead of the layout's hint, whose 8 px left margin would otherwise leave a gap with no
// button showing.
QSize HomeAnnouncement::sizeHint() const { return button_ && button_->isVisible() ? QWidget::sizeHint() : QSize(0, 0); }

void HomeAnnouncement::rebuild() {
  const AsyncValue<std::optional<Announcement>> value = watcher_.watch(announcementProvider);
  const std::optional<Announcement> shown = value.hasValue() ? *value.value() : std::nullopt;
  if (shown && !button_) {
    // Made with the first announcement: most starts have none.
    button_ = new HomeTopCircle(QStringLiteral("auto_awesome_outlined"), QString(), false, [this] { tap(); }, this);
    button_->setObjectName(QStringLiteral("home-announcement"));
    layout()->addWidget(button_);
  }
  // Once made, the button is only hidden when the announcement goes, so a later one reuses it.
  if (button_) button_->setVisible(shown.has_value());
  setVisible(shown.has_value());
  if (!shown) return;
  button_->setAccessibleName(HomeAnnouncement::spokenName(shown->label, shown->tapped));
  button_->setDot(!shown->tapped);
  if (shown->iconUrl == iconUrl_) return;
  // Stored before the fetch starts, so a rebuild for another reason, such as the tapped flag
  // changing, does not load the same icon again.
  iconUrl_ = shown->iconUrl;
  const qreal ratio = devicePixelRatioF();
  const int pixels = qRound(ratio * 30);
  QPointer<HomeTopCircle> button = button_;
  auto task = fetchAnnouncementIcon(watcher_.read(httpClientProvider), iconUrl_, pixels);
  // The lambda captures nothing and takes all it needs as parameters: the closure is gone once
  // this statement ends, while parameters live on in the coroutine's frame. The QPointer turns
  // null if the button is deleted during the download, hence the check after the wait.
  fireAndLog([](QCoro::Task<QImage> fetching, QPointer<HomeTopCircle> target, qreal dpr, int px) -> QCoro::Task<> {
    const QImage image = co_await std::move(fetching);
    if (!target || image.isNull()) co_return;
    QPixmap picture = QPixmap::fromImage(image.scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                             .copy(0, 0, px, px));
    picture.setDevicePixelRatio(dpr);
    target->setPicture(picture, 15);
  }(std::move(task), button, ratio, pixels), QStringLiteral("[announcement] icon"));
}

void HomeAnnouncement::tap() {
  // Read again at the tap, so the message sent is the one held now and not the one from when the
  // button was made.
  const AsyncValue<std::optional<Announcement>> value = watcher_.read(announcementProvider);
  if (!value.hasValue() || !*value.value()) return;
  // One start at a time: a chat already on its way keeps the announcement as it is.
  const NewChatState chat = watcher_.read(newChatProvider);
  // A failed start does not block the tap; a message in any other delivery state does, and then
  // the announcement is not marked as tapped either.
  if (chat.message && chat.message->delivery != Delivery::failed) return;
  const QString message = (*value.value())->message;
  watcher_.read(announcementProvider.notifier())->tapped();
  emit startRequested(message);
}

HomeConnectShortcuts::HomeConnectShortcuts(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("home-connect-shortcuts"));
  auto* across = new QHBoxLayout(this);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(8);
  watcher_.rebuildNow();
}

void HomeConnectShortcuts::rebuild() {
  const HomeShortcuts next = watcher_.watch(homeShortcutsProvider);
  // An unchanged list keeps its buttons. built_ lets the first run through even when the list
  // equals the default shown_, so that the visibility below gets set.
  if (built_ && next == shown_) return;
  built_ = true;
  shown_ = next;
  for (HomeTopCircle* button : buttons_) {
    // Hidden at once but deleted later, so a rebuild reached from inside a button's own click does
    // not destroy it under its handler.
    button->hide();
    button->deleteLater();
  }
  buttons_.clear();
  auto* across = static_cast<QHBoxLayout*>(layout());
  while (QLayoutItem* item = across->takeAt(0)) delete item;
  for (const ShortcutApp& app : next.shortcuts) {
    const QString id = app.id;
    const QString icon = id == QStringLiteral("call_assistant") ? QStringLiteral("phone") : QStringLiteral("people_outline");
    // id is captured by value because app refers into a list local to this call. shown_ is reached
    // through this, so a tap passes on the list as it stands then.
    auto* button = new HomeTopCircle(icon, app.label + QStringLiteral(", not connected"), true,
                                     [this, id] { openHomeShortcut(this, router_, watcher_.container(), shown_, id); }, this);
    button->setObjectName(QStringLiteral("shortcut-") + id);
    // An app or site whose picture is not at hand shows its letter, as its logo does elsewhere.
    if (const auto entry = catalogEntryById(id))
      button->setLetter(entry->glyph);
    else if (app.browserApp && !app.label.trimmed().isEmpty())
      button->setLetter(app.label.trimmed().left(1).toUpper());
    // The letter set above remains as the fallback, since paintEvent prefers a picture and a null
    // one is never set. At ratio 1.5 the asset is asked for at 30 px and drawn 20 across.
    if (app.asset) {
      const qreal ratio = devicePixelRatioF();
      const int pixels = qRound(ratio * 20);
      QPixmap picture = QPixmap::fromImage(assetPicture(*app.asset, QSize(pixels, pixels)));
      if (!picture.isNull()) {
        picture.setDevicePixelRatio(ratio);
        button->setPicture(picture, 4.4);
      }
    }
    buttons_.append(button);
    across->addWidget(button);
  }
  setVisible(!buttons_.isEmpty());
  updateGeometry();
}

HomeTopBar::HomeTopBar(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("home-top-bar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 0);
  auto* wordmark = new VembaWordmark(31);
  wordmark->setAccessibleName(QStringLiteral("Vemba"));
  end_ = new QWidget;
  auto* across = new QHBoxLayout(end_);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(0);
  // The group follows its layout's size hint, so adding or hiding a button resizes it, and that in
  // turn makes the bar place it again.
  across->setSizeConstraint(QLayout::SetFixedSize);
  bar_ = new HomeTopBarLayout(wordmark, end_, this);
  bar_->setFixedHeight(44);
  column->addWidget(bar_);
}

void HomeTopBar::setAdmitted(bool admitted) {
  // shortcuts_ doubles as the record of the current state, so repeated calls with the same value
  // do nothing. Both pointers must therefore be set and cleared together.
  if (admitted == (shortcuts_ != nullptr)) return;
  if (!admitted) {
    delete shortcuts_;
    delete announcement_;
    shortcuts_ = nullptr;
    announcement_ = nullptr;
    return;
  }
  shortcuts_ = new HomeConnectShortcuts(container_, router_, end_);
  announcement_ = new HomeAnnouncement(container_, end_);
  connect(announcement_, &HomeAnnouncement::startRequested, this, &HomeTopBar::announcementTapped);
  end_->layout()->addWidget(shortcuts_);
  end_->layout()->addWidget(announcement_);
}

}  // namespace vemba
#include "moc_home_top_bar.cpp"
