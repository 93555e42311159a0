/*
 * Loads pictures named in markdown and draws each one in its own widget. On its first show a
 * MarkdownImage asks MarkdownImages for the picture at a given box; a cached one is shown at once,
 * otherwise load downloads it, decodes it, stores it and hands it back. The widget then ends as
 * shown or failed, while an address that may not be fetched leaves it hidden from construction on.
 * The cache is a list in order of use plus a hash of iterators into it, so order_, index_ and
 * bytes_ must change together. They have no lock: only decode, which touches none of them, runs on
 * a worker.
 */
#include "features/markdown/presentation/markdown_image.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include "core/async/completer.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/network/http_client.h"
#include "core/widgets/run_for.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/markdown/presentation/message_links.h"

namespace vemba {

namespace {

constexpr int kBoxWidth = 200;
constexpr int kBoxHeight = 140;
constexpr qreal kImageRadius = 12;

}  // namespace

MarkdownImages::MarkdownImages(std::shared_ptr<HttpClient> http, qint64 budgetBytes)
    : http_(std::move(http)), budget_(budgetBytes) {}

// Both the widget's constructor and load ask this, so http, file and data addresses never reach
// the network client.
bool MarkdownImages::fetchable(const QUrl& url) {
  return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

// The box is part of the key because the stored image is already scaled: one address at two screen
// scales makes two entries.
QString MarkdownImages::keyOf(const QUrl& url, QSize box) {
  return url.toString(QUrl::FullyEncoded) + QLatin1Char(' ') + QString::number(box.width()) + QLatin1Char('x') +
         QString::number(box.height());
}

std::optional<QImage> MarkdownImages::cached(const QUrl& url, QSize box) {
  auto it = index_.find(keyOf(url, box));
  if (it == index_.end()) return std::nullopt;
  // A hit moves to the front, which keeps the back the least recently used. splice relinks the
  // node without copying it, so the iterator held in index_ stays valid.
  order_.splice(order_.begin(), order_, it.value());
  return order_.front().second;
}

// Overlapping loads of one picture each arrive here; the earlier entry and its bytes come off
// first, so bytes_ counts the picture once.
void MarkdownImages::put(const QUrl& url, QSize box, const QImage& image) {
  const QString key = keyOf(url, box);
  if (auto it = index_.find(key); it != index_.end()) {
    bytes_ -= it.value()->second.sizeInBytes();
    order_.erase(it.value());
    index_.erase(it);
  }
  // Without this check, trim would empty the whole cache for a picture that could not stay anyway.
  if (image.sizeInBytes() > budget_) return;
  order_.emplace_front(key, image);
  index_.insert(key, order_.begin());
  bytes_ += image.sizeInBytes();
  trim();
}

void MarkdownImages::trim() {
  while (bytes_ > budget_ && !order_.empty()) {
    bytes_ -= order_.back().second.sizeInBytes();
    // The key is read from the node itself, so the index entry has to go before pop_back destroys
    // it.
    index_.remove(order_.back().first);
    order_.pop_back();
  }
}

// Shrinks while decoding and never enlarges: in a 400x400 box, 1600x800 becomes 400x200 and
// 300x100 stays as it is. When the format doesn't tell its size up front, the picture is decoded
// at full size. Unreadable bytes give a null image, which fetch turns into an error.
QImage MarkdownImages::decode(const QByteArray& bytes, QSize box) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize natural = reader.size();
  if (natural.isValid() && !box.isEmpty() && (natural.width() > box.width() || natural.height() > box.height()))
    reader.setScaledSize(natural.scaled(box, Qt::KeepAspectRatio));
  return reader.read();
}

QCoro::Task<QImage> MarkdownImages::load(QUrl url, QSize box) {
  if (!fetchable(url)) throw std::runtime_error("not an https picture");
  if (auto hit = cached(url, box)) co_return QImage(*hit);
  co_return co_await fetch(url, box);
}

QCoro::Task<QImage> MarkdownImages::fetch(QUrl url, QSize box) {
  HttpRequest request;
  request.url = url;
  request.headers.append({QByteArray("Accept"), QByteArray("image/*")});
  request.maxBodyBytes = kMaxDownload;
  // The local copy keeps the client alive while the coroutine is suspended in send.
  std::shared_ptr<HttpClient> http = http_;
  HttpResponse response = co_await http->send(request);
  if (response.status < 200 || response.status >= 300) throw std::runtime_error("picture not available");

  Completer<QImage> decoded;
  // Decoded on a worker; the result comes back through the application object, which outlives both.
  QThreadPool::globalInstance()->start([bytes = response.body, box, decoded]() mutable {
    QImage image = decode(bytes, box);
    // Queued to the application object's thread, so complete never runs on the pool thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [decoded, image]() mutable { decoded.complete(image); }, Qt::QueuedConnection);
  });
  QImage image = co_await decoded.future();
  if (image.isNull()) throw std::runtime_error("not a picture");
  put(url, box, image);
  co_return image;
}

MarkdownImage::MarkdownImage(QUrl address, QString alt, std::optional<QUrl> target, QWidget* parent)
    : QWidget(parent), address_(std::move(address)), alt_(alt.trimmed()), target_(std::move(target)) {
  setAccessibleName(alt_.isEmpty() ? QStringLiteral("Photo") : alt_);
  setToolTip(accessibleName());
  // A refused address takes no room and gets no spinner, which is why setPhase checks spinner_ for
  // null.
  if (!MarkdownImages::fetchable(address_)) {
    phase_ = Phase::hidden;
    setFixedSize(0, 0);
    QWidget::hide();
    return;
  }
  setCursor(Qt::PointingHandCursor);
  spinner_ = new VembaLoader(18, role(&AppPalette::muted), this);
  setFixedSize(kBoxWidth, kBoxHeight);
  spinner_->move((kBoxWidth - spinner_->sizeHint().width()) / 2, (kBoxHeight - spinner_->sizeHint().height()) / 2);
}

// In device pixels, so the picture stays sharp on dense screens: at a ratio of 2 each side is
// twice kMaxSide.
QSize MarkdownImage::box() const {
  const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
  return QSize(qRound(kMaxSide * ratio), qRound(kMaxSide * ratio));
}

QSize MarkdownImage::sizeHint() const {
  if (phase_ == Phase::hidden) return QSize(0, 0);
  if (phase_ == Phase::shown) {
    // Back from device pixels to layout units: 600x300 pixels at a ratio of 2 take 300x150.
    const qreal ratio = image_.devicePixelRatio();
    return QSize(qRound(image_.width() / ratio), qRound(image_.height() / ratio));
  }
  return QSize(kBoxWidth, kBoxHeight);
}

// phase_ is set before sizeHint is asked, since the size depends on it; for shown, image_ and its
// ratio must already be in place too.
void MarkdownImage::setPhase(Phase phase) {
  phase_ = phase;
  if (spinner_) spinner_->setVisible(phase == Phase::loading);
  setFixedSize(sizeHint());
  updateGeometry();
  update();
}

void MarkdownImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // One attempt per widget: hiding and showing it again neither reloads the picture nor retries a
  // failed one.
  if (started_ || phase_ == Phase::hidden) return;
  started_ = true;
  Container* container = Container::find(this);
  if (!container) return;
  auto images = container->read(markdownImagesProvider);
  const QSize box = this->box();
  const qreal ratio = box.width() / qreal(kMaxSide);
  if (auto hit = images->cached(address_, box)) {
    image_ = *hit;
    // QImage detaches here, so the cached copy keeps its own ratio.
    image_.setDevicePixelRatio(ratio);
    setPhase(Phase::shown);
    return;
  }
  runFor(
      this, images->load(address_, box),
      [this, ratio](QImage image) {
        image_ = std::move(image);
        image_.setDevicePixelRatio(ratio);
        setPhase(Phase::shown);
      },
      [this](std::exception_ptr) { setPhase(Phase::failed); });
}

void MarkdownImage::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the widget cancels the click. A picture still loading or failed can be
  // clicked too.
  if (phase_ == Phase::hidden || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
    return;
  openMessageLink(this, opens().toString(QUrl::FullyEncoded));
}

void MarkdownImage::paintEvent(QPaintEvent*) {
  if (phase_ == Phase::hidden) return;
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kImageRadius, kImageRadius);
  if (phase_ == Phase::shown) {
    painter.setClipPath(clip);
    painter.drawImage(QRectF(rect()), image_);
    return;
  }
  // The placeholder for loading and failed alike; while loading, the spinner is a child widget and
  // paints itself on top.
  painter.fillPath(clip, palette.sunken);
  if (phase_ == Phase::failed) {
    // Icon and text sit around the middle: in a box 140 high the icon spans 40 to 68 and the text
    // 74 to 98.
    drawIcon(painter, QRectF(width() / 2.0 - 14, height() / 2.0 - 30, 28, 28), QStringLiteral("broken_image"),
             palette.muted);
    painter.setPen(palette.muted);
    painter.setFont(dmSans(13));
    painter.drawText(QRectF(8, height() / 2.0 + 4, width() - 16, 24), Qt::AlignCenter,
                     QStringLiteral("Couldn't load the photo"));
  }
}

}  // namespace vemba
#include "moc_markdown_image.cpp"

namespace vemba {

// showEvent gets its MarkdownImages here; no budget is passed, so the constructor's default
// applies.
const Provider<std::shared_ptr<MarkdownImages>> markdownImagesProvider = Provider<std::shared_ptr<MarkdownImages>>(
    "markdownImagesProvider", [](Ref& ref) { return std::make_shared<MarkdownImages>(ref.watch(httpClientProvider)); });

}  // namespace vemba
