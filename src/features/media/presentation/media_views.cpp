/*
 * Draws attachments as picture tiles, document marks, document cards and a full-window viewer, and
 * runs the opening and saving of documents. A picture goes from the decoded images, or else from
 * the cached or downloaded bytes through a decode, into a MediaImage, which announces the end of
 * its load with settled. MediaThumbnails builds the tiles and cards and lays them out; a click on
 * a picture opens the viewer, and a click on a document opens the file. The slow steps are
 * coroutines that may outlive the widget that started them, so they copy what they need and check
 * a QPointer before touching the widget again.
 */
#include "features/media/presentation/media_views.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/media/domain/file_kind.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/media_providers.h"

namespace vemba {

namespace {

QString openLabel(const MediaRef& m, const QString& fallback) {
  return QStringLiteral("Open ") + (m.name.isEmpty() ? fallback : m.name);
}

// A media type that does not start with "image/" counts as a document, an empty one included.
bool isPicture(const MediaRef& m) { return !MediaRules::isDocument(m.mime); }

}  // namespace

void paintFileMark(QPainter& painter, const QRectF& box, const QString& name, const QString& mime, qint64 bytes,
                   const AppPalette& palette) {
  QPainterPath path;
  path.addRoundedRect(box, 14, 14);
  painter.fillPath(path, palette.sunken);
  const QRectF inner = box.adjusted(6, 0, -6, 0);
  const QFont nameFont = dmSans(10);
  const QFont captionFont = dmSans(9);
  const QFontMetricsF nameMetrics(nameFont);
  const QString shown = name.isEmpty() ? FileKind::label(mime) : name;
  const QString caption = FileKind::caption(mime, bytes);
  // Two lines of name at most: the first cut at the width, the rest elided.
  QString first = shown;
  QString second;
  if (nameMetrics.horizontalAdvance(shown) > inner.width()) {
    // Drops one character at a time until the line fits. One character is kept whatever the width,
    // so a very narrow box cannot leave the first line empty.
    int cut = static_cast<int>(shown.size());
    while (cut > 1 && nameMetrics.horizontalAdvance(shown.left(cut)) > inner.width()) --cut;
    first = shown.left(cut);
    second = nameMetrics.elidedText(shown.mid(cut), Qt::ElideRight, inner.width());
  }
  const qreal line = nameMetrics.height() * 1.2;
  // Adds up the icon (20), the gap under it (3), one or two name lines and the caption (12), so
  // that the whole block can be centred. When it is taller than the box, it starts 2 px below the
  // top edge and runs over at the bottom.
  const qreal textHeight = 20 + 3 + line * (second.isEmpty() ? 1 : 2) + 12;
  qreal y = box.top() + std::max<qreal>(2, (box.height() - textHeight) / 2);
  drawIcon(painter, QRectF(box.center().x() - 10, y, 20, 20), FileKind::iconFor(mime), palette.ink);
  y += 23;
  painter.setPen(palette.ink);
  painter.setFont(nameFont);
  painter.drawText(QRectF(inner.left(), y, inner.width(), line), Qt::AlignHCenter | Qt::AlignVCenter, first);
  y += line;
  if (!second.isEmpty()) {
    painter.drawText(QRectF(inner.left(), y, inner.width(), line), Qt::AlignHCenter | Qt::AlignVCenter, second);
    y += line;
  }
  painter.setPen(palette.muted);
  QFont small = captionFont;
  // The caption shrinks to fit the width rather than being cut.
  const qreal wide = QFontMetricsF(small).horizontalAdvance(caption);
  // Scales the point size by the ratio of the widths: a caption 100 wide in a space of 90 gets 90%
  // of its size, though never less than 5 points. The test for wide > 0 keeps an empty caption in
  // a box narrower than its margins from dividing by zero.
  if (wide > inner.width() && wide > 0) small.setPointSizeF(std::max(5.0, small.pointSizeF() * inner.width() / wide));
  painter.setFont(small);
  painter.drawText(QRectF(inner.left(), y, inner.width(), 12), Qt::AlignHCenter | Qt::AlignVCenter, caption);
}

// ---- MediaImage

MediaImage::MediaImage(MediaRef media, bool cover, int decodeWidth, QWidget* parent)
    : QWidget(parent), media_(std::move(media)), cover_(cover), decodeWidth_(decodeWidth) {
  setAccessibleName(media_.name.isEmpty() ? QStringLiteral("Image") : media_.name);
  // Lets clicks, wheel turns and context menus reach the widget underneath, so a tile stays a
  // working button although the picture covers it completely.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The load waits for the first show because it depends on the widget's size, its pixel ratio and a
// container found through the widget tree, which need not be settled during construction.
void MediaImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  load();
}

void MediaImage::load() {
  // Each widget loads once. Later shows and repeated layouts stop here, so the size at the first
  // call fixes the resolution of the decode.
  if (started_) return;
  started_ = true;
  const qreal dpr = devicePixelRatioF();
  const QSize logical = decodeWidth_ > 0 ? QSize(decodeWidth_, decodeWidth_) : size();
  // The box is in device pixels: a tile of 96 on a 2x screen is decoded for 192 x 192. A
  // decodeWidth_ of 0 means the widget's own size.
  const QSize box(static_cast<int>(std::lround(logical.width() * dpr)), static_cast<int>(std::lround(logical.height() * dpr)));
  fireAndLog(loading(box), QStringLiteral("[media] picture failed"));
}

// The id and the fit are copied before the first wait, and after a wait the widget is reached only
// through self, because it may have been deleted in the meantime.
QCoro::Task<> MediaImage::loading(QSize box) {
  QPointer<MediaImage> self(this);
  Container* container = Container::find(this);
  const QString id = media_.id;
  const bool cover = cover_;
  // Without a container there is nothing to load from. That counts as a failure, and settled is
  // still emitted so that a listener such as the viewer repaints.
  if (!container) {
    failed_ = true;
    update();
    emit settled();
    co_return;
  }
  // Holding shared pointers keeps both caches alive during the waits, even if their providers are
  // rebuilt for another user.
  std::shared_ptr<MediaBytesCache> cache = container->read(mediaCacheProvider);
  std::shared_ptr<DecodedImages> decoded = container->read(decodedImagesProvider);
  QImage image;
  try {
    // Tries the cheapest source first: the decoded picture, then cached bytes, then a download. A
    // decoded hit involves no wait, and since QCoro tasks start at once, the picture is already
    // set when load returns, without a placeholder in between.
    if (std::optional<QImage> hit = decoded->peek(id, box)) {
      image = *hit;
    } else {
      QByteArray bytes;
      if (std::optional<QByteArray> known = cache->peek(id)) {
        bytes = *known;
      } else {
        Future<QByteArray> fetching = cache->get(id);
        bytes = co_await fetching;
      }
      Future<QImage> decoding = decoded->decode(id, box, std::move(bytes),
                                                cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
      image = co_await decoding;
    }
  } catch (...) {
    // A failed download or decode ends as a null image, which becomes the broken-image state
    // below.
    image = QImage();
  }
  // Past this point the members are written, so a deleted widget, or one that now stands for
  // another file, has to stop here.
  if (!self || self->media_.id != id) co_return;
  self->image_ = image;
  self->failed_ = image.isNull();
  self->update();
  emit self->settled();
}

void MediaImage::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area = rect();
  if (image_.isNull()) {
    QPainterPath box;
    box.addRoundedRect(area, radius_, radius_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(box, palette.sunken);
    if (failed_) drawIcon(painter, QRectF(area.center().x() - 10, area.center().y() - 10, 20, 20),
                          QStringLiteral("broken_image"), palette.muted);
    return;
  }
  const QSizeF natural = image_.size();
  // A 400 x 200 picture in a 96 x 96 area is placed at 192 x 96 when covering, with the sides
  // clipped off, and at 96 x 48 when it only has to fit.
  const QSizeF placed = natural.scaled(area.size(), cover_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF target(area.center().x() - placed.width() / 2, area.center().y() - placed.height() / 2, placed.width(),
                      placed.height());
  if (radius_ > 0) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(area, radius_, radius_);
    painter.setClipPath(clip);
  } else {
    painter.setClipRect(area);
  }
  painter.drawImage(target, image_);
}

// ---- FileCard

FileCard::FileCard(MediaRef media, QWidget* parent) : QAbstractButton(parent), media_(std::move(media)) {
  setObjectName(cardKey(media_.id));
  setAccessibleName(openLabel(media_, FileKind::label(media_.mime)));
  setToolTip(media_.name);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", 16);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The ref is passed by value, so a download that has begun keeps its data even if the card is
  // deleted.
  connect(this, &QAbstractButton::clicked, this, [this] { fireAndLog(openFileFrom(this, media_), QStringLiteral("[media] open")); });
}

QSize FileCard::sizeHint() const { return QSize(360, heightForWidth(360)); }

// Must agree with the layout in paintEvent: the subtracted numbers are the left padding, the tile,
// the gaps, the share icon and the right padding, so a card 360 wide leaves 252 for text in both.
// The name counts for two lines at most, a caption adds 18 and the padding 24, which makes 64 the
// smallest height.
int FileCard::heightForWidth(int width) const {
  const QFontMetrics name(dmSans(14, 600));
  const int textWidth = std::max(40, width - 12 - 40 - 12 - 12 - 20 - 12);
  // An unnamed file is measured by a single letter, which gives the one line on which paintEvent
  // puts the label.
  const QRect two = name.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, media_.name.isEmpty() ? QStringLiteral("X") : media_.name);
  const int nameHeight = std::min(two.height(), static_cast<int>(std::ceil(name.height() * 1.3 * 2)));
  const int textHeight = nameHeight + (FileKind::caption(media_.mime, media_.bytes).isEmpty() ? 0 : 18);
  return std::max(40, textHeight) + 24;
}

void FileCard::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(palette.hairline, 1));
  painter.setBrush(underMouse() || isDown() ? palette.sunken : palette.card);
  painter.drawRoundedRect(box, 16, 16);
  const QRectF tile(12, (height() - 40) / 2.0, 40, 40);
  QPainterPath tilePath;
  tilePath.addRoundedRect(tile, 10, 10);
  painter.fillPath(tilePath, palette.sunken);
  drawIcon(painter, tile.adjusted(9, 9, -9, -9), FileKind::iconFor(media_.mime), palette.ink);
  drawIcon(painter, QRectF(width() - 12 - 20, (height() - 20) / 2.0, 20, 20), QStringLiteral("ios_share"), palette.muted);

  const qreal left = tile.right() + 12;
  const qreal textWidth = std::max<qreal>(10, width() - left - 12 - 20 - 12);
  const QString caption = FileKind::caption(media_.mime, media_.bytes);
  const QString name = media_.name.isEmpty() ? FileKind::label(media_.mime) : media_.name;
  const QFont nameFont = dmSans(14, 600);
  const QFontMetricsF metrics(nameFont);
  const qreal line = metrics.height() * 1.3;
  // At most two lines, the second elided.
  QStringList lines;
  QString rest = name;
  // A name that fits is finished in the first pass. Otherwise the first pass splits off one line
  // and the second takes all the rest, elided, so the loop ends after two passes at the latest.
  while (!rest.isEmpty() && lines.size() < 2) {
    if (lines.size() == 1 || metrics.horizontalAdvance(rest) <= textWidth) {
      lines << metrics.elidedText(rest, Qt::ElideRight, textWidth);
      break;
    }
    int cut = static_cast<int>(rest.size());
    while (cut > 1 && metrics.horizontalAdvance(rest.left(cut)) > textWidth) --cut;
    // Breaks after the last space that fits, to keep words whole. With no space, or only one at
    // the very start, the cut stays inside the word, so each pass still consumes something.
    const qsizetype space = rest.left(cut).lastIndexOf(QLatin1Char(' '));
    if (space > 0) cut = static_cast<int>(space + 1);
    lines << rest.left(cut).trimmed();
    rest = rest.mid(cut);
  }
  const qreal block = line * lines.size() + (caption.isEmpty() ? 0 : 18);
  qreal y = (height() - block) / 2.0;
  painter.setPen(palette.ink);
  painter.setFont(nameFont);
  for (const QString& l : lines) {
    painter.drawText(QRectF(left, y, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter, l);
    y += line;
  }
  if (!caption.isEmpty()) {
    painter.setPen(palette.muted);
    painter.setFont(dmSans(12));
    painter.drawText(QRectF(left, y, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(painter.font()).elidedText(caption, Qt::ElideRight, textWidth));
  }
}

namespace {

// A document's menu, wherever it shows: the desktop's way to keep a copy besides opening it.
void showFileMenu(QWidget* owner, const MediaRef& media, QPoint at) {
  QMenu menu(owner);
  QAction* open = menu.addAction(QStringLiteral("Open"));
  QAction* save = menu.addAction(QStringLiteral("Save as…"));
  // exec blocks until the menu closes and returns null when it is dismissed, which matches neither
  // action.
  QAction* chosen = menu.exec(at);
  if (chosen == open) fireAndLog(openFileFrom(owner, media), QStringLiteral("[media] open"));
  if (chosen == save) fireAndLog(saveFileFrom(owner, media), QStringLiteral("[media] save"));
}

}  // namespace

void FileCard::contextMenuEvent(QContextMenuEvent* event) { showFileMenu(this, media_, event->globalPos()); }

// ---- MediaThumbnails

namespace {

// One square tile: a picture (opens the viewer) or a document mark (opens the file).
class MediaTile : public QAbstractButton {
public:
  MediaTile(MediaRef media, int size, QWidget* parent) : QAbstractButton(parent), media_(std::move(media)) {
    setObjectName(MediaThumbnails::thumbKey(media_.id));
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 14);
    if (isPicture(media_)) {
      setAccessibleName(openLabel(media_, QStringLiteral("image")));
      // The child covers the whole tile and paints the picture. A non-null image_ also marks the
      // tile as a picture for contextMenuEvent and paintEvent, which then leave out the file menu
      // and the document mark.
      image_ = new MediaImage(media_, true, size, this);
      image_->setCornerRadius(14);
      image_->setGeometry(0, 0, size, size);
    } else {
      setAccessibleName(openLabel(media_, FileKind::label(media_.mime)));
    }
    setToolTip(media_.name);
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (isPicture(media_))
        fireAndLog(showMediaViewer(this, media_), QStringLiteral("[media] viewer"));
      else
        fireAndLog(openFileFrom(this, media_), QStringLiteral("[media] open"));
    });
  }
protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (!image_) showFileMenu(this, media_, event->globalPos());
  }
  void paintEvent(QPaintEvent*) override {
    if (image_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFileMark(painter, QRectF(rect()), media_.name, media_.mime, media_.bytes, AppPalette::of(this));
  }

private:
  MediaRef media_;
  MediaImage* image_ = nullptr;
};

}  // namespace

MediaThumbnails::MediaThumbnails(QList<MediaRef> media, int tile, Qt::Alignment alignment, bool documentsAsCards,
                                 QWidget* parent)
    : QWidget(parent), media_(std::move(media)), tile_(tile), alignment_(alignment) {
  setObjectName(QStringLiteral("media-thumbnails"));
  // Tiles and cards each keep the order of the list, but place puts all cards below the tiles, so
  // a mixed list does not show in its original order.
  for (const MediaRef& m : media_) {
    if (documentsAsCards && !isPicture(m))
      cards_ << new FileCard(m, this);
    else
      tiles_ << new MediaTile(m, tile_, this);
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts ask heightForWidth only when the size policy carries this flag; without it, wrapped
  // rows would not get their height.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The widget owns its effect: setting null or another effect deletes the current one, so repeated
// calls do not pile effects up.
void MediaThumbnails::setDimmed(bool dimmed) {
  if (!dimmed) {
    setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(0.7);
  setGraphicsEffect(effect);
}

QSize MediaThumbnails::sizeHint() const {
  const int n = static_cast<int>(tiles_.size());
  // The preferred width puts all tiles in one row: three tiles of 96 need 3 * 96 + 2 * 6 = 300.
  int width = n * tile_ + std::max(0, n - 1) * 6;
  if (!cards_.isEmpty()) width = std::max(width, 360);
  return QSize(width, place(width, false));
}

int MediaThumbnails::heightForWidth(int width) const { return place(width, false); }

void MediaThumbnails::resizeEvent(QResizeEvent*) { place(width(), true); }

// Does both the measuring and the placing, so the reported height cannot drift from the real
// layout. Only resizeEvent passes apply as true; the size queries must not move children.
int MediaThumbnails::place(int width, bool apply) const {
  constexpr int gap = 6;
  int y = 0;
  if (!tiles_.isEmpty()) {
    // The extra gap makes up for the one that the last tile of a row does not need: at width 300
    // with tiles of 96, 306 / 102 gives 3 per row. Four tiles then take two rows and 96 + 6 + 96 =
    // 198 in height. A width below one tile still gets one per row, which keeps the loop
    // advancing.
    const int perRow = std::max(1, (width + gap) / (tile_ + gap));
    for (int start = 0; start < tiles_.size(); start += perRow) {
      const int inRow = std::min<int>(perRow, static_cast<int>(tiles_.size()) - start);
      const int rowWidth = inRow * tile_ + (inRow - 1) * gap;
      // Worked out for each row, so a shorter last row also ends at the right edge.
      int x = alignment_ & Qt::AlignRight ? width - rowWidth : 0;
      for (int i = 0; i < inRow; ++i) {
        if (apply) tiles_[start + i]->move(x, y);
        x += tile_ + gap;
      }
      y += tile_ + gap;
    }
    // Takes back the gap added after the last row, so that the height ends at the tiles.
    y -= gap;
  }
  if (!cards_.isEmpty()) {
    if (y > 0) y += gap;
    const int cardWidth = std::min(width, 360);
    for (FileCard* card : cards_) {
      const int h = card->heightForWidth(cardWidth);
      if (apply) card->setGeometry(alignment_ & Qt::AlignRight ? width - cardWidth : 0, y, cardWidth, h);
      y += h + gap;
    }
    y -= gap;
  }
  return std::max(0, y);
}

// ---- MediaViewer

MediaViewer::MediaViewer(MediaRef media, QWidget* parent) : OverlayEntry(parent), media_(std::move(media)) {
  setObjectName(QStringLiteral("media-viewer"));
  setAccessibleName(media_.name.isEmpty() ? QStringLiteral("Image") : media_.name);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  // Serves only to load and hold the picture. layoutIn keeps it hidden, and the viewer paints the
  // image itself so that zoom and offset apply.
  image_ = new MediaImage(media_, false, 0, this);
  auto* button = new QToolButton(this);
  button->setObjectName(QStringLiteral("media-viewer-close"));
  button->setAccessibleName(QStringLiteral("Close"));
  button->setToolTip(QStringLiteral("Close"));
  button->setAutoRaise(true);
  button->setIcon(makeIcon(QStringLiteral("close"), 24, Qt::white));
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(44, 44);
  button->setCursor(Qt::PointingHandCursor);
  connect(button, &QToolButton::clicked, this, [this] { close(); });
  closeButton_ = button;
  // The viewer draws the picture itself: it repaints once the picture settles.
  connect(image_, &MediaImage::settled, this, [this] { update(); });
}

void MediaViewer::layoutIn(const QRect& area) {
  setGeometry(area);
  closeButton_->move(width() - 8 - closeButton_->width(), 8);
  // Decoded once at twice the fitted size, so a zoomed picture stays sharp enough.
  const QRectF fit = fitted();
  // The resize has to come before load, which takes its decode size from the widget. The lower
  // bound of 1 x 1 covers an area smaller than the margins, and once a picture has arrived or
  // failed the size is left alone.
  if (!image_->failed() && image_->image().isNull()) image_->resize((fit.size() * 2).toSize().expandedTo(QSize(1, 1)));
  image_->hide();
  image_->load();
  setFocus();
}

// Fits the picture inside a margin of 16 on each side: 4000 x 2000 in a window of 1032 x 832
// becomes 1000 x 500 at (16, 166). The stated dimensions go first, so the placeholder has its
// shape before anything is decoded; then come the decoded size and finally a square.
QRectF MediaViewer::fitted() const {
  const qreal aspect = media_.width >= 1 && media_.height >= 1 ? qreal(media_.width) / media_.height
                       : !image_->image().isNull()         ? qreal(image_->image().width()) / image_->image().height()
                                                           : 1.0;
  const QSizeF box = QSizeF(aspect, 1).scaled(QSizeF(size()) - QSizeF(32, 32), Qt::KeepAspectRatio);
  return QRectF(QPointF(width() - box.width(), height() - box.height()) / 2, box);
}

// The fitted box is enlarged around the window's centre and then shifted by offset_, so an offset
// of zero means centred at any zoom.
QRectF MediaViewer::shown() const {
  const QRectF fit = fitted();
  const QSizeF zoomed = fit.size() * zoom_;
  return QRectF(QPointF(width() - zoomed.width(), height() - zoomed.height()) / 2 + offset_, zoomed);
}

void MediaViewer::clampOffset() {
  const QRectF fit = fitted();
  // Half of the overflow plus 16 lets an edge be pulled up to 16 px inside the window. A fitted
  // width of 1000 at zoom 2 in a window of 1032 allows 500 either way. A picture that does not
  // reach the margins gets 0 and stays centred on that axis.
  const qreal spareX = std::max<qreal>(0, (fit.width() * zoom_ - width()) / 2 + 16);
  const qreal spareY = std::max<qreal>(0, (fit.height() * zoom_ - height()) / 2 + 16);
  offset_.setX(std::clamp(offset_.x(), -spareX, spareX));
  offset_.setY(std::clamp(offset_.y(), -spareY, spareY));
  if (zoom_ <= 1.0) offset_ = QPointF();
}

void MediaViewer::zoomAt(qreal factor, QPointF at) {
  const qreal next = std::clamp(zoom_ * factor, 1.0, kMaxZoom);
  // At either end of the zoom range nothing changes, so there is no shift and no repaint.
  if (next == zoom_) return;
  // The point under the cursor stays where it is.
  const QPointF centre = QPointF(width(), height()) / 2 + offset_;
  // In a window 1000 wide at zoom 1, doubling at x = 600 gives 600 - 100 * 2 - 500 = -100: the
  // point that was 100 right of the centre is now 200 right of 400, again at 600. This needs the
  // old zoom_, while clampOffset needs the new one, hence the order. Near the edges the clamp may
  // still shift the point.
  offset_ = at - (at - centre) * (next / zoom_) - QPointF(width(), height()) / 2;
  zoom_ = next;
  clampOffset();
  update();
}

void MediaViewer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * 0.88)));
  const QRectF target = shown();
  const QImage& image = image_->image();
  if (image.isNull()) {
    painter.fillRect(fitted(), QColor(255, 255, 255, 20));
    if (image_->failed())
      drawIcon(painter, QRectF(target.center() - QPointF(14, 14), QSizeF(28, 28)), QStringLiteral("broken_image"),
               QColor(255, 255, 255, 160));
    return;
  }
  // The target follows the stated dimensions, which may differ from the decoded ones; fitting the
  // image's own ratio into it avoids stretching.
  const QSizeF placed = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(target.center() - QPointF(placed.width(), placed.height()) / 2, placed), image);
}

void MediaViewer::wheelEvent(QWheelEvent* event) {
  // An ordinary wheel notch reports 120, so one notch zooms by 1.25 and two by 1.5625. Finer
  // devices send fractions, which the power turns into equally proportioned smaller steps.
  const qreal steps = event->angleDelta().y() / 120.0;
  if (steps != 0) zoomAt(std::pow(1.25, steps), event->position());
  event->accept();
}

void MediaViewer::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  dragged_ = false;
  pressAt_ = event->position();
  // Moves are measured from the offset at the press rather than added up, so the picture follows
  // the pointer again after it went past the clamp and came back.
  pressOffset_ = offset_;
  event->accept();
}

void MediaViewer::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPointF moved = event->position() - pressAt_;
  // Small jitters below the platform's drag distance still count as a click. Beyond it the press
  // is a drag, even at zoom 1, where nothing moves but the release no longer closes the viewer.
  if (!dragged_ && moved.manhattanLength() < QApplication::startDragDistance()) return;
  dragged_ = true;
  if (zoom_ > 1.0) {
    offset_ = pressOffset_ + moved;
    clampOffset();
    update();
  }
}

void MediaViewer::mouseReleaseEvent(QMouseEvent* event) {
  // Read before pressed_ is cleared, since the decision below depends on how the press went.
  const bool click = pressed_ && !dragged_;
  pressed_ = false;
  // A click on the picture closes the viewer, as the close button does.
  if (click && event->button() == Qt::LeftButton && shown().contains(event->position())) close();
}

void MediaViewer::mouseDoubleClickEvent(QMouseEvent* event) {
  // The release that ends a double click then finds no press and is not taken for another click.
  pressed_ = false;
  if (zoom_ > 1.0) {
    zoom_ = 1.0;
    offset_ = QPointF();
    update();
  } else {
    zoomAt(2.0, event->position());
  }
}

void MediaViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Plus:
    // Plus and equals share a key on many keyboards, so zooming in works without Shift.
    case Qt::Key_Equal: zoomAt(1.25, rect().center()); return;
    // 0.8 is the inverse of 1.25, so one step in and one step out return to the same zoom unless a
    // limit intervened.
    case Qt::Key_Minus: zoomAt(0.8, rect().center()); return;
    default: OverlayEntry::keyPressEvent(event);
  }
}

bool MediaViewer::handleBack() {
  close();
  return true;
}

void MediaViewer::close() {
  if (!isVisible() && parent() == nullptr) return;
  // The signal goes out while the viewer is still in its layer. The removal comes last and no
  // member is used after it, so the order holds even if removing deletes the viewer.
  emit closed();
  if (OverlayLayer* layer = OverlayLayer::of(this)) layer->remove(this);
}

QCoro::Task<> showMediaViewer(const QWidget* context, MediaRef media) {
  OverlayLayer* layer = context ? OverlayLayer::of(context) : nullptr;
  if (!layer) co_return;
  auto* viewer = new MediaViewer(std::move(media));
  Completer<> done;
  QObject::connect(viewer, &MediaViewer::closed, viewer, [done]() mutable { done.complete(); });
  // Covers a viewer that is deleted without close, for instance together with its parent;
  // otherwise the coroutine would wait forever. Both lambdas hold copies of the completer that
  // share one result, and both are connected before the viewer enters the layer.
  QObject::connect(viewer, &QObject::destroyed, [done]() mutable { done.complete(); });
  layer->insert(viewer);
  Future<> closing = done.future();
  co_await closing;
}

// ---- Opening and saving

QCoro::Task<> openFileFrom(QWidget* context, MediaRef media) {
  // The widget may be gone by the time the file has been fetched; the failure is then still
  // logged, but no toast is shown.
  QPointer<QWidget> where(context);
  Container* container = Container::find(context);
  if (!container) co_return;
  // The shared pointer keeps the file service alive until the opening ends, even if its provider
  // is rebuilt meanwhile.
  std::shared_ptr<MediaFiles> files = container->read(mediaFilesProvider);
  try {
    QCoro::Task<> opening = files->open(media);
    co_await std::move(opening);
  } catch (...) {
    debugLog(QStringLiteral("media: open ") + media.id + QStringLiteral(" failed: ") + errorText(std::current_exception()));
    if (where)
      VembaToast::error(where, QStringLiteral("Couldn't open ") + (media.name.isEmpty() ? QStringLiteral("the file") : media.name) +
                                   QStringLiteral(". Try again in a moment."));
  }
}

QCoro::Task<> saveFileFrom(QWidget* context, MediaRef media) {
  QPointer<QWidget> where(context);
  Container* container = Container::find(context);
  if (!container) co_return;
  std::shared_ptr<MediaFiles> files = container->read(mediaFilesProvider);
  // Without a Downloads folder the chooser would open wherever the app was started from.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
  // The server's name passes through safeFileName, so the suggestion stays a plain name inside the
  // chosen folder.
  const QString suggested = folder + QLatin1Char('/') + safeFileName(media.id, media.name, media.mime);
  const QString target = QFileDialog::getSaveFileName(context ? context->window() : nullptr, QStringLiteral("Save as"), suggested);
  // An empty path means the dialog was cancelled, which ends quietly without a toast.
  if (target.isEmpty()) co_return;
  try {
    QCoro::Task<> saving = files->saveAs(media, target);
    co_await std::move(saving);
  } catch (...) {
    debugLog(QStringLiteral("media: save ") + media.id + QStringLiteral(" failed: ") + errorText(std::current_exception()));
    if (where) VembaToast::error(where, QStringLiteral("Couldn't save ") + (media.name.isEmpty() ? QStringLiteral("the file") : media.name) + QStringLiteral(". Try again in a moment."));
  }
}

}  // namespace vemba
#include "moc_media_views.cpp"
