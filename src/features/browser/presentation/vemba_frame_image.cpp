/*
 * Shows a frame's picture and swaps in newer ones without a blank moment. setFrame records the
 * wanted source, advance starts a load when none is pending and the gate is open, and loaded makes
 * the result the shown one before calling advance again. The first picture takes a shorter way: it
 * loads at once, past the gate, and is marked as shown before its bytes arrive. Callbacks that can
 * outlive the widget check a shared alive flag before touching it.
 */
#include "features/browser/presentation/vemba_frame_image.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "core/async/fire_and_log.h"
#include "core/async/scheduler.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "features/browser/presentation/frame_decode.h"
#include "features/browser/presentation/frame_placeholder.h"
#include "features/browser/presentation/frame_providers.h"

namespace vemba {

VembaFrameImage::Loader VembaFrameImage::storeLoader(Container& container) {
  std::shared_ptr<VembaFrameCacheManager> store = container.read(frameCacheManagerProvider);
  return [store](QString address, std::optional<int> width) -> QCoro::Task<QImage> {
    const QByteArray bytes = co_await store->bytes(address);
    co_return co_await decodeFrameOffThread(bytes, width);
  };
}

VembaFrameImage::VembaFrameImage(Container& container, BrowserFrame frame, FrameWidth mode, Fit fit, QWidget* parent)
    : QWidget(parent), mode_(mode), fit_(fit) {
  setObjectName(QStringLiteral("frame-image"));
  setAccessibleName(QStringLiteral("The assistant's browser"));
  setSizePolicy(QSizePolicy::Expanding, fit == Fit::width ? QSizePolicy::Preferred : QSizePolicy::Expanding);
  loader_ = storeLoader(container);
  apiBase_ = container.read(apiBaseUrlProvider);
  setFrame(frame);
}

VembaFrameImage::~VembaFrameImage() {
  *alive_ = false;
  gate_.cancel();
}

// In screen mode a window 500 wide at ratio 2 needs 1000 device pixels and so asks for the 1200
// image. With neither window nor screen the width stays empty and the stored size is used.
VembaFrameImage::Source VembaFrameImage::sourceFor(const BrowserFrame& frame) const {
  std::optional<double> windowWidth;
  double ratio = 1;
  const QWidget* top = window();
  if (top && top != this) {
    windowWidth = top->width();
    ratio = top->devicePixelRatioF();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Not placed yet: the screen stands in for the window it will be shown in.
    windowWidth = screen->availableGeometry().width();
    ratio = screen->devicePixelRatio();
  }
  const std::optional<int> width = frame_widths::drawnWidth(mode_, windowWidth, ratio);
  return Source{frame_widths::frameAddress(apiBase_, frame, width), width};
}

void VembaFrameImage::setFrame(const BrowserFrame& frame) {
  frame_ = frame;
  const Source source = sourceFor(frame);
  if (!wanted_) {
    wanted_ = source;
    shown_ = source;
    fireAndLog(load(source, true), QStringLiteral("[frames] load failed"));
    syncPlaceholder();
    return;
  }
  // Compared with the wanted source, not the shown one: going from A to B and back to A while B
  // loads must still make A the target again.
  if (source == *wanted_) return;
  wanted_ = source;
  // Several frames set in one turn share one queued advance, which reads wanted_ when it runs and
  // so takes the last of them.
  if (advanceQueued_) return;
  advanceQueued_ = true;
  // After the current frame is drawn, as a new picture would be asked for.
  Scheduler::microtask([this, alive = alive_] {
    if (!*alive) return;
    advanceQueued_ = false;
    advance();
  });
}

// Called when either the load or the gate ends, and the later of the two starts the next load:
// after a 200 ms load the timer does it at 500 ms, after an 800 ms load loaded() does it at 800
// ms.
void VembaFrameImage::advance() {
  if (pending_ || gate_.isActive()) return;
  if (!wanted_ || (shown_ && *wanted_ == *shown_)) return;
  gate_ = Clock::current().startTimer(kGate, [this, alive = alive_] {
    if (!*alive) return;
    // Cleared before advance, which returns early while the gate counts as active.
    gate_ = TimerHandle();
    advance();
  });
  // Set before the load starts, because loaded() drops a result that does not match pending_.
  pending_ = wanted_;
  fireAndLog(load(*pending_, false), QStringLiteral("[frames] load failed"));
}

QCoro::Task<> VembaFrameImage::load(Source source, bool first) {
  std::shared_ptr<bool> alive = alive_;
  // A local copy keeps the loader's closure, with the store it captured, alive while its coroutine
  // is suspended, even if the widget is destroyed meanwhile.
  Loader loader = loader_;
  QImage image;
  try {
    image = co_await loader(source.address, source.width);
  } catch (...) {
    // A failed fetch is treated like undecodable bytes: both go on as a null image.
    image = QImage();
  }
  if (!*alive) co_return;
  if (first) {
    if (!shown_ || !(*shown_ == source)) co_return;  // a later picture took its place already
    if (image.isNull()) {
      // Counts as broken only if nothing was ever painted.
      shownFailed_ = !painted_;
    } else {
      picture_ = image;
      painted_ = true;
      shownFailed_ = false;
      updateGeometry();
      emit pictureChanged();
    }
    syncPlaceholder();
    update();
    advance();
    co_return;
  }
  loaded(source, image);
}

void VembaFrameImage::loaded(const Source& source, QImage image) {
  if (!pending_ || !(*pending_ == source)) return;
  pending_.reset();
  if (!image.isNull()) {
    shown_ = source;
    picture_ = std::move(image);
    painted_ = true;
    shownFailed_ = false;
    // Needs picture_ and shownFailed_ already updated, as it derives the placeholder from them.
    syncPlaceholder();
    updateGeometry();
    update();
    emit pictureChanged();
  }
  advance();
}

bool VembaFrameImage::showsBroken() const { return shownFailed_ && picture_.isNull(); }

int VembaFrameImage::heldPictures() const { return (picture_.isNull() ? 0 : 1) + (pending_ ? 1 : 0); }

// Keeps a placeholder exactly while there is no picture. Its kind is fixed at construction, so a
// change from loading to broken needs a new widget, sized and shown by hand.
void VembaFrameImage::syncPlaceholder() {
  const bool want = picture_.isNull();
  const bool broken = showsBroken();
  if (!want) {
    delete placeholder_;
    placeholder_ = nullptr;
    return;
  }
  if (placeholder_ && placeholder_->isBroken() == broken) return;
  delete placeholder_;
  placeholder_ = new FramePlaceholder(broken, this);
  placeholder_->setGeometry(rect());
  placeholder_->show();
}

QSize VembaFrameImage::sizeHint() const {
  if (picture_.isNull()) return QSize(320, 200);
  const qreal ratio = picture_.devicePixelRatio();
  return (QSizeF(picture_.size()) / ratio).toSize();
}

// Before a picture is there, a 16:10 shape is assumed, matching the 320 × 200 hint. Afterwards its
// own shape counts: 1200 × 750 at width 800 gives 500.
int VembaFrameImage::heightForWidth(int width) const {
  if (picture_.isNull() || picture_.width() == 0) return width * 10 / 16;
  return static_cast<int>(qint64(width) * picture_.height() / picture_.width());
}

void VembaFrameImage::resizeEvent(QResizeEvent*) {
  if (placeholder_) placeholder_->setGeometry(rect());
}

void VembaFrameImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF size = picture_.size();
  QRectF target;
  if (fit_ == Fit::width) {
    const qreal scale = width() / size.width();
    target = QRectF(0, 0, width(), size.height() * scale);
  } else {
    // The smaller scale lets both sides fit: 800 × 500 in a 400 × 400 view is drawn at 0.5 as 400
    // × 250, with 75 free above and below.
    const qreal scale = std::min(width() / size.width(), height() / size.height());
    const QSizeF drawn = size * scale;
    target = QRectF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
  }
  painter.drawImage(target, picture_);
}

}  // namespace vemba
