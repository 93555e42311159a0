/*
 * Draws a UPI payment request as a QR code with its amount and payee, above a row of app tiles
 * that open the request's URI. The block first shows the platform's whole app list, then a probe
 * coroutine drops the apps whose probe says no, and a tap runs a second coroutine that launches
 * the app. Both may resume after the block is gone, so they check a shared flag after a wait
 * before they touch a member. Positions are set by hand in place(), whose figures heightForWidth()
 * repeats, so the two must change together.
 */
#include "features/tasks/presentation/upi_pay_block.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qrencode.h>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/tasks/presentation/upi_launcher_provider.h"

namespace vemba {

namespace {

PaletteText* upiText(const QString& words, QFont font, ColorRole color, int maxLines, QWidget* parent) {
  auto* text = new PaletteText(words, PaletteText::Style{std::move(font), std::move(color), 1.3, maxLines}, parent);
  text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  return text;
}

// The amount is optional: a label of ₹120 gives "PAY ₹120 WITH UPI", and without one the words
// close up to "PAY WITH UPI".
QString captionFor(const UpiRequest& request) {
  const std::optional<QString> amount = request.amountLabel();
  return amount ? QStringLiteral("PAY ") + *amount + QStringLiteral(" WITH UPI") : QStringLiteral("PAY WITH UPI");
}

QString hintFor(const UpiRequest& request) {
  return request.amountLabel() ? QStringLiteral("Tap your UPI app below, or scan the code from another phone.")
                               : QStringLiteral("This code doesn't set an amount. Your UPI app will ask for it.");
}

// The round button at an edge of the tiles row while more tiles lie beyond it; the keyboard reaches
// those tiles on its own (the row follows the focus), so the button takes the mouse only.
class TilesScroll : public QAbstractButton {
public:
  TilesScroll(const QString& icon, const QString& name, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(name);
    setAccessibleName(name);
    // Hover makes the button repaint as the mouse enters and leaves, which keeps the underMouse()
    // fill in paintEvent current.
    setAttribute(Qt::WA_Hover);
    setFixedSize(32, 32);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    painter.setPen(QPen(palette.hairline, 1));
    painter.setBrush(underMouse() ? palette.sunken : palette.card);
    // Half a pixel in on each side puts the 1 px outline wholly inside the widget instead of
    // cutting off its outer half.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    drawIcon(painter, QRectF(6, 6, 20, 20), icon_, palette.ink);
  }

private:
  QString icon_;
};

}  // namespace

// ---- QR code

UpiQr::UpiQr(const UpiRequest& request, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("upi-qr"));
  setAccessibleName(QStringLiteral("UPI QR code for this payment"));
  setFixedSize(116, 116);
  setRequest(request);
}

void UpiQr::setRequest(const UpiRequest& request) {
  // The text is encoded once per request, so repaints only read the stored modules.
  modules_ = codeFor(request);
  update();
}

QList<QList<bool>> UpiQr::codeFor(const UpiRequest& request) {
  const QByteArray data = request.uri.toUtf8();
  // Byte mode (encodeData), level M, version 0: the smallest that holds the text.
  QRcode* code = QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                                   0, QR_ECLEVEL_M);
  QList<QList<bool>> rows;
  // No code comes back for empty data or for text too long for the largest version; the empty list
  // then makes paintEvent leave the panel blank.
  if (!code) return rows;
  for (int y = 0; y < code->width; ++y) {
    QList<bool> row;
    row.reserve(code->width);
    // The lowest bit of each byte says whether the module is dark; the higher bits carry other
    // details and must be masked off.
    for (int x = 0; x < code->width; ++x) row.append(code->data[y * code->width + x] & 1);
    rows.append(row);
  }
  // The library allocated the code, so it has to be released here once the modules are copied.
  QRcode_free(code);
  return rows;
}

void UpiQr::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath panel;
  panel.addRoundedRect(QRectF(rect()), 18, 18);
  // White and black are fixed rather than taken from the palette, so the code stays dark on light
  // in a dark theme too.
  painter.fillPath(panel, Qt::white);
  if (modules_.isEmpty()) return;
  // Module edges often fall between pixels, and smoothing them would leave pale seams between
  // neighbouring dark cells.
  painter.setRenderHint(QPainter::Antialiasing, false);
  const int count = static_cast<int>(modules_.size());
  // A code of 25 modules gets 4 px cells and one of 33 about 3.03 px, so the square stays 100 px
  // wide and the 8 px offset leaves an equal white border.
  const qreal cell = 100.0 / count;
  for (int y = 0; y < count; ++y)
    for (int x = 0; x < count; ++x)
      if (modules_[y][x]) painter.fillRect(QRectF(8 + x * cell, 8 + y * cell, cell, cell), Qt::black);
}

// ---- logo and tile

UpiAppLogo::UpiAppLogo(UpiApp app, QWidget* parent) : QWidget(parent), app_(app) {
  setFixedSize(40, 40);
  // The logo lies on top of its tile, so it lets the mouse through; otherwise a click on the
  // picture would miss the button.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void UpiAppLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const UpiAppInfo& info = upi_apps::info(app_);
  QPainterPath square;
  square.addRoundedRect(QRectF(rect()), 10, 10);
  painter.fillPath(square, Qt::white);
  if (!info.logo.isEmpty()) {
    const QImage picture(QStringLiteral(":/upi/") + info.logo + QStringLiteral(".png"));
    // A picture that fails to load falls through to the drawn logos below.
    if (!picture.isNull()) {
      painter.setClipPath(square);
      // The picture covers the whole square and the clip cuts the rest: one of 80 × 40 keeps that
      // size and is drawn from x = -20, losing 20 px on each side.
      const QSizeF covered = QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
      painter.drawImage(QRectF(QPointF((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered),
                        picture);
      return;
    }
  }
  if (app_ == UpiApp::other) {
    Icons::loadFonts();
    painter.setFont(Icons::fontFor(QStringLiteral("account_balance_outlined"), 22));
    painter.setPen(QColor(0, 0, 0, 138));
    painter.drawText(rect(), Qt::AlignCenter, Icons::ligatureFor(QStringLiteral("account_balance_outlined")));
    return;
  }
  painter.fillPath(square, QColor::fromRgba(info.tile));
  QFont font = dmSans(13, 800);
  // Devanagari is not in the app's own font: the system's fallback draws the PhonePe monogram.
  const QFontMetricsF metrics(font);
  const qreal wide = metrics.horizontalAdvance(info.monogram);
  // A monogram wider than its 32 px box is shrunk to fit: at 64 px wide the factor is 0.5 and a 13
  // px font drops to 6 px, the smallest pixel size allowed. A font set in points reports no pixel
  // size, so it is scaled in points.
  if (wide > 32) {
    const qreal factor = 32 / wide;
    if (font.pixelSize() > 0)
      font.setPixelSize(std::max(6, static_cast<int>(font.pixelSize() * factor)));
    else
      font.setPointSizeF(font.pointSizeF() * factor);
  }
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(info.letters));
  painter.drawText(QRectF(4, 4, 32, 32), Qt::AlignCenter, info.monogram);
}

UpiAppTile::UpiAppTile(UpiApp app, QWidget* parent) : QAbstractButton(parent), app_(app) {
  setObjectName(keyFor(app));
  setAccessibleName(QStringLiteral("Pay with ") + upi_apps::info(app).label);
  setFixedSize(84, 120);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* logo = new UpiAppLogo(app, this);
  // Centred across the tile, (84 - 40) / 2 = 22; the logo ends at y = 54, 8 px above the label.
  logo->move(22, 14);
}

void UpiAppTile::keyPressEvent(QKeyEvent* event) {
  // Enter taps a tile as Space does.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) return click();
  QAbstractButton::keyPressEvent(event);
}

QString UpiAppTile::keyFor(UpiApp app) { return QStringLiteral("upi-tile-") + upi_apps::info(app).name; }

void UpiAppTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  painter.fillPath(outline, withAlpha(palette.card, isEnabled() ? 0.5 : 0.3));
  painter.setPen(QPen(isDown() ? palette.ink : palette.hairline, 1));
  painter.drawPath(outline);
  const QColor ink = isEnabled() ? palette.ink : withAlpha(palette.ink, 0.45);
  painter.setPen(ink);
  painter.setFont(dmSans(12, 500));
  painter.drawText(QRectF(8, 62, 68, 34), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   upi_apps::info(app_).label);
  painter.setFont(dmSans(10.5, 600, 1.1));
  painter.drawText(QRectF(8, 96, 68, 14), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("UPI"));
}

// ---- pay block

UpiPayBlock::UpiPayBlock(Container& container, UpiRequest request, QWidget* parent)
    : QWidget(parent), container_(container), request_(std::move(request)) {
  setObjectName(QStringLiteral("upi-pay-block"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The whole offered list is shown until the first probe round ends.
  shown_ = container_.read(upiAppsProvider);
  qr_ = new UpiQr(request_, this);
  details_ = new QWidget(this);
  auto* column = new QVBoxLayout(details_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  caption_ = upiText(QString(), dmSans(11, 600, 1.1), role(&AppPalette::ink), 2, details_);
  payee_ = upiText(QString(), dmSans(14, 400), role(&AppPalette::ink), 2, details_);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  address_ = upiText(QString(), mono, role(&AppPalette::muted), 1, details_);
  hint_ = upiText(QString(), dmSans(12, 400), role(&AppPalette::muted), 0, details_);
  column->addWidget(caption_);
  column->addSpacing(6);
  column->addWidget(payee_);
  column->addWidget(address_);
  column->addSpacing(6);
  column->addWidget(hint_);
  noApps_ = upiText(QStringLiteral("No UPI app found on this phone. Scan the code from another phone to pay."),
                    dmSans(13, 400), role(&AppPalette::ink), 0, this);
  noApps_->setObjectName(QStringLiteral("upi-no-apps"));
  tilesArea_ = new QScrollArea(this);
  tilesArea_->setFrameShape(QFrame::NoFrame);
  tilesArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tilesArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content keeps its own width, so a long row overflows the viewport and gives the hidden
  // scroll bar the range that paging and the edge buttons read.
  tilesArea_->setWidgetResizable(false);
  tilesArea_->viewport()->setAutoFillBackground(false);
  tilesArea_->setAutoFillBackground(false);
  tilesArea_->setFocusPolicy(Qt::NoFocus);
  // More tiles than fit: a button at the edge they hide behind pages the row on.
  earlier_ = new TilesScroll(QStringLiteral("chevron_left"), QStringLiteral("Earlier UPI apps"), this);
  earlier_->setObjectName(QStringLiteral("upi-tiles-earlier"));
  later_ = new TilesScroll(QStringLiteral("chevron_right"), QStringLiteral("More UPI apps"), this);
  later_->setObjectName(QStringLiteral("upi-tiles-later"));
  connect(earlier_, &QAbstractButton::clicked, this, [this] { pageTiles(-1); });
  connect(later_, &QAbstractButton::clicked, this, [this] { pageTiles(1); });
  QScrollBar* bar = tilesArea_->horizontalScrollBar();
  // Scrolling changes the value, while a resize or new tiles can change the range; either may
  // alter which edge hides tiles.
  connect(bar, &QScrollBar::valueChanged, this, [this] { syncTileScroll(); });
  connect(bar, &QScrollBar::rangeChanged, this, [this] { syncTileScroll(); });
  note_ = upiText(QStringLiteral("Vemba can't pay for you. Your UPI app asks for your PIN, and only you can approve it."),
                  dmSans(12, 400), role(&AppPalette::muted), 0, this);
  // This ends in place(), which positions the children, so all of them must exist by now.
  fillDetails();
  fillTiles();
  // A QCoro task starts running at the call and can finish there if no probe suspends, so it comes
  // after everything fillTiles() relies on is set up.
  fireAndLog(findInstalled(), QStringLiteral("[upi] probe failed"));
}

// A waiting coroutine holds its own share of this flag, so the flag outlives the block and tells
// it to quit.
UpiPayBlock::~UpiPayBlock() { *alive_ = false; }

void UpiPayBlock::setRequest(const UpiRequest& request) {
  // An equal request keeps the tiles as they are and spares a new round of probes.
  if (request == request_) return;
  request_ = request;
  qr_->setRequest(request_);
  fillDetails();
  // The app URIs are built from the request, so the probes are asked again. The old tiles stay
  // until a round ends with a different list, and a tap on them already uses the new request.
  fireAndLog(findInstalled(), QStringLiteral("[upi] probe failed"));
}

void UpiPayBlock::fillDetails() {
  caption_->setText(captionFor(request_));
  payee_->setText(QStringLiteral("to ") + request_.payeeLabel());
  address_->setText(request_.payeeAddress);
  hint_->setText(hintFor(request_));
  // New words can wrap to another number of lines, which shifts everything below them.
  place(width());
}

void UpiPayBlock::fillTiles() {
  // takeWidget() hands the old row back to the caller, so deleting it here removes its tiles as
  // well; on the first call it returns null and nothing happens.
  delete tilesArea_->takeWidget();
  tiles_ = new QWidget();
  tiles_->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(tiles_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (UpiApp app : shown_) {
    auto* tile = new UpiAppTile(app, tiles_);
    // A row rebuilt while an app is being opened starts disabled, so no second launch can be
    // tapped; pay() enables it at the end.
    tile->setEnabled(!busy_);
    connect(tile, &QAbstractButton::clicked, this,
            [this, app] { fireAndLog(pay(app), QStringLiteral("[upi] opening an app failed")); });
    row->addWidget(tile);
  }
  // The area does not size its content, so the row takes its full width here: three tiles need 3 ×
  // 84 + 2 × 8 = 268 px.
  tiles_->adjustSize();
  tilesArea_->setWidget(tiles_);
  noApps_->setVisible(shown_.isEmpty());
  tilesArea_->setVisible(!shown_.isEmpty());
  updateGeometry();
  place(width());
}

// Probes one app at a time and keeps the offered order. Each round starts from the full offered
// list, not from shown_, so an app dropped earlier can come back.
QCoro::Task<> UpiPayBlock::findInstalled() {
  std::shared_ptr<bool> alive = alive_;
  // A later call raises probeRun_, so a round that began as 1 finds 2 at its end and drops its
  // outdated result.
  const int run = ++probeRun_;
  const QList<UpiApp> offered = container_.read(upiAppsProvider);
  const UpiUriCheck probe = container_.read(upiProbeProvider);
  // The copy ties the round to one request even if setRequest() runs during a wait.
  const UpiRequest request = request_;
  QList<UpiApp> found;
  for (UpiApp app : offered) {
    // This entry is kept without a probe, so a list that offers it cannot come out empty.
    if (app == UpiApp::other) {
      found.append(app);
      continue;
    }
    bool opens = true;
    try {
      opens = co_await probe(upi_apps::uriFor(app, request));
    } catch (...) {
      // A probe that cannot answer keeps its app on offer.
      opens = true;
    }
    // The block may have been destroyed during the wait, in which case only the coroutine's own
    // locals may still be used.
    if (!*alive) co_return;
    if (opens) found.append(app);
  }
  // An unchanged list leaves the tiles alone, since a rebuild would lose their focus and scroll
  // position.
  if (!*alive || run != probeRun_ || found == shown_) co_return;
  shown_ = found;
  fillTiles();
}

QCoro::Task<> UpiPayBlock::pay(UpiApp app) {
  // The tiles are disabled during a launch, and this check also turns away a call that reaches
  // here some other way.
  if (busy_) co_return;
  busy_ = true;
  for (auto* tile : tiles_->findChildren<UpiAppTile*>()) tile->setEnabled(false);
  std::shared_ptr<bool> alive = alive_;
  const UpiUriCheck launch = container_.read(upiLauncherProvider);
  bool opened = false;
  try {
    opened = co_await launch(upi_apps::uriFor(app, request_));
  } catch (...) {
    // An exception ends like a refusal, in the toast below.
    opened = false;
  }
  if (!*alive) co_return;
  busy_ = false;
  // The tiles are looked up again because fillTiles() may have replaced the row during the wait.
  for (auto* tile : tiles_->findChildren<UpiAppTile*>()) tile->setEnabled(true);
  if (!opened) VembaToast::error(this, QStringLiteral("Couldn't open ") + upi_apps::info(app).label + u'.');
}

void UpiPayBlock::pageTiles(int direction) {
  QScrollBar* bar = tilesArea_->horizontalScrollBar();
  // By the whole tiles in view, at least one.
  constexpr int kStride = 84 + 8;
  // A 300 px viewport moves by 300 / 92 = 3 tiles, or 276 px, and a 60 px one still moves by 92.
  // The scroll bar clamps a value past either end.
  const int step = std::max(1, tilesArea_->viewport()->width() / kStride) * kStride;
  bar->setValue(bar->value() + direction * step);
}

void UpiPayBlock::syncTileScroll() {
  const QScrollBar* bar = tilesArea_->horizontalScrollBar();
  // isVisibleTo() does not need the block itself to be on screen, so the buttons come out right
  // before it is first shown.
  const bool row = tilesArea_->isVisibleTo(this);
  earlier_->setVisible(row && bar->value() > bar->minimum());
  later_->setVisible(row && bar->value() < bar->maximum());
  const QRect area = tilesArea_->geometry();
  const int y = area.top() + (area.height() - later_->height()) / 2;
  earlier_->move(area.left(), y);
  // QRect::right() is the last pixel inside, one less than left plus width, hence the added 1.
  later_->move(area.right() + 1 - later_->width(), y);
  // The buttons are siblings of the area and must lie above it to be seen and clicked.
  earlier_->raise();
  later_->raise();
}

bool UpiPayBlock::wide() const { return width() >= kBreakpoint; }

// Height of the code and details together; 130 is the code's 116 plus a 14 px gap. At 300 px the
// details get 170 px beside the code and the taller of the two counts; at 280 px they go below it,
// 12 px apart, and both heights add up.
int UpiPayBlock::headerHeight(int width) const {
  if (width >= kBreakpoint) return std::max(116, layoutHeightFor(details_->layout(), width - 130));
  return 116 + 12 + layoutHeightFor(details_->layout(), width);
}

// Adds up what place() lays out: with a 116 px header and a tiles row, the note begins at 116 + 14
// + 120 + 10 = 260.
int UpiPayBlock::heightForWidth(int width) const {
  const int apps = shown_.isEmpty() ? noApps_->heightForWidth(width) : 120;
  return headerHeight(width) + 14 + apps + 10 + note_->heightForWidth(width);
}

QSize UpiPayBlock::sizeHint() const { return QSize(360, heightForWidth(360)); }

void UpiPayBlock::resizeEvent(QResizeEvent*) { place(width()); }

void UpiPayBlock::place(int width) {
  if (width <= 0) return;
  int y = 0;
  if (width >= kBreakpoint) {
    qr_->move(0, 0);
    const int detailsHeight = layoutHeightFor(details_->layout(), width - 130);
    details_->setGeometry(130, 0, width - 130, detailsHeight);
    y = std::max(116, detailsHeight);
  } else {
    qr_->move(0, 0);
    const int detailsHeight = layoutHeightFor(details_->layout(), width);
    details_->setGeometry(0, 128, width, detailsHeight);
    y = 128 + detailsHeight;
  }
  y += 14;
  if (shown_.isEmpty()) {
    const int h = noApps_->heightForWidth(width);
    noApps_->setGeometry(0, y, width, h);
    y += h;
  } else {
    tilesArea_->setGeometry(0, y, width, 120);
    y += 120;
  }
  // The edge buttons take their position from the area's geometry, so this has to follow
  // setGeometry() above.
  syncTileScroll();
  y += 10;
  note_->setGeometry(0, y, width, note_->heightForWidth(width));
}

}  // namespace vemba
