/*
 * Shows answer options that have pictures as a horizontal strip of tiles, and separates them from
 * the options that have none. Pressing a tile reports its option through the callback, while the
 * round button in its corner opens the photo in the viewer. Both presses send an analytics event
 * with the tile's position and the number of tiles. While the strip is busy, tiles give no answer
 * but photos can still be opened. The tile paints its frame at fixed coordinates, so its layout
 * and the strip's height depend on the same sizes.
 */
#include "features/tasks/presentation/choice_photos.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/media/presentation/media_views.h"

namespace vemba {

namespace {

constexpr int kPhoto = 128;
constexpr int kZoom = 28;

// Pressed by click, Enter or Space, like the other answer controls.
class PressButton : public QAbstractButton {
public:
  using QAbstractButton::QAbstractButton;

protected:
  // Accepting the event keeps Enter from travelling on to a parent widget. click() emits the same
  // clicked signal as the mouse, so one connection serves both; other keys, Space among them, go
  // to the base class.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }
};

// A button of its own inside the tile, so pressing it opens the photo without also choosing the
// option.
class ZoomButton : public PressButton {
public:
  explicit ZoomButton(QWidget* parent) : PressButton(parent) {
    setFixedSize(kZoom, kZoom);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Open photo"));
    setToolTip(QStringLiteral("Open photo"));
    setProperty("focusRingRadius", 999);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, isDown() ? 170 : 128));
    painter.drawEllipse(QRectF(rect()));
    drawIcon(painter, QRectF(rect()).adjusted(6, 6, -6, -6), QStringLiteral("open_in_full"), Qt::white);
  }
};

// A tile is itself the answer button; photo and caption are children laid over what paintEvent
// draws. Its height is set by ChoicePhotos.
class PhotoTile : public PressButton {
public:
  PhotoTile(const PhotoOption& option, QWidget* parent) : PressButton(parent) {
    setObjectName(QStringLiteral("choice-photo-") + option.option);
    setText(option.label);
    setAccessibleName(option.label);
    setFixedWidth(kPhoto);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setProperty("focusRingRadius", 14);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* frame = new QWidget(this);
    frame->setFixedSize(kPhoto, kPhoto);
    // Clicks on the photo fall through to the tile, as they do on the caption below.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    image_ = new MediaImage(option.photo, false, kPhoto - 8, frame);
    // The picture is 120 px square in the 128 px frame, leaving 4 px on each side for the painted
    // border.
    image_->setGeometry(4, 4, kPhoto - 8, kPhoto - 8);
    column->addWidget(frame);
    auto* caption = new PaletteText(option.label, PaletteText::Style{dmSans(13, 500), role(&AppPalette::ink), 1.25, 2},
                                    this);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(caption);
    // Takes up the spare height under a short caption, so the photo stays at the top, where
    // paintEvent draws its frame.
    column->addStretch(1);
    zoom_ = new ZoomButton(this);
    zoom_->setObjectName(QStringLiteral("choice-photo-zoom-") + option.option);
    // Placed by hand outside the layout: x is 128 - 28 - 6 = 94, which leaves 6 px to the top and
    // right edges. It is raised to lie over the photo.
    zoom_->move(kPhoto - kZoom - 6, 6);
    zoom_->raise();
  }
  QAbstractButton* zoom() const { return zoom_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& p = AppPalette::of(this);
    // The photo sits on white whatever the theme, as pictures of goods are shot.
    painter.setPen(QPen(p.hairline, 1));
    painter.setBrush(Qt::white);
    // The half-pixel inset centres the 1 px outline on whole pixels, which keeps its straight
    // edges sharp.
    painter.drawRoundedRect(QRectF(0.5, 0.5, kPhoto - 1, kPhoto - 1), 14, 14);
    if (isDown()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(p.ink, 0.08));
      painter.drawRoundedRect(QRectF(0, 0, kPhoto, kPhoto), 14, 14);
    }
  }

private:
  MediaImage* image_;
  ZoomButton* zoom_;
};

}  // namespace

// Options keep their order within each list. The inner loop runs to the end, so the last of
// several photos for one option wins; a photo that matches no option is ignored.
SplitOptions splitByPhoto(const QList<QuestionOption>& options, const QList<OptionPhoto>& photos) {
  SplitOptions out;
  for (const QuestionOption& o : options) {
    const OptionPhoto* found = nullptr;
    for (const OptionPhoto& p : photos)
      if (p.option == o.option) found = &p;
    if (found)
      out.withPhoto.append({o.label, o.option, found->photo});
    else
      out.plain.append(o);
  }
  return out;
}

// The index counts from 0. Only position and count are sent, not the option or its label.
Json choicePhotoEventProperties(int index, int count) { return Json{{"index", index}, {"count", count}}; }

int ChoicePhotos::stripHeight() {
  // Two caption lines of 13 px at a line height of 1.25, the photo with its spacing, and the focus ring's room.
  return int(std::ceil(2 * 1.25 * 13)) + 136 + 12;
}

// Builds every tile once from the options given. The strip has no parent until setWidget, which
// hands it to the scroll area.
ChoicePhotos::ChoicePhotos(QList<PhotoOption> options, std::function<void(QString)> onAnswer, bool busy,
                           Container* container, QWidget* parent)
    : QScrollArea(parent),
      options_(std::move(options)),
      onAnswer_(std::move(onAnswer)),
      busy_(busy),
      container_(container) {
  setObjectName(QStringLiteral("choice-photos"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget;
  strip->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(10);
  const int count = static_cast<int>(options_.size());
  for (int i = 0; i < count; ++i) {
    auto* tile = new PhotoTile(options_.at(i), strip);
    // 181 px of strip less the row's 2 px margins above and below leaves 177 for the tile.
    tile->setFixedHeight(stripHeight() - 4);
    const QString option = options_.at(i).option;
    connect(tile, &QAbstractButton::clicked, this, [this, i, option] {
      // A busy tile stays enabled and can take focus, so the press has to be dropped here. The
      // callback comes last, and nothing after it touches this widget.
      if (busy_) return;
      track(QStringLiteral("task_choice_photo_tapped"), i);
      if (onAnswer_) onAnswer_(option);
    });
    const MediaRef photo = options_.at(i).photo;
    connect(tile->zoom(), &QAbstractButton::clicked, this, [this, i, photo] {
      track(QStringLiteral("task_choice_photo_opened"), i);
      fireAndLog(showMediaViewer(this, photo), QStringLiteral("choice photo"));
    });
    if (busy_) tile->setAccessibleDescription(QStringLiteral("Busy"));
    row->addWidget(tile);
  }
  // The scroll area does not resize its widget, so the strip must take its full size once all
  // tiles are in the row.
  strip->adjustSize();
  setWidget(strip);
  // Room for the scroll bar is added whether or not it shows, so it does not cover the captions.
  const int bar = horizontalScrollBar()->sizeHint().height();
  setFixedHeight(stripHeight() + bar);
  // Moving through the tiles by keyboard brings each into view.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The signal covers the whole application, and now is null when no widget has focus. Only
    // widgets inside the strip count, zoom buttons included.
    if (now && widget() && widget()->isAncestorOf(now)) ensureWidgetVisible(now, 4, 0);
  });
}

// Uses the container passed in, or else one found from this widget; without a container or
// analytics the event is dropped silently. The call below needs its vemba:: prefix because this
// method hides the free function of the same name.
void ChoicePhotos::track(const QString& event, int index) {
  Container* container = container_ ? container_ : Container::find(this);
  if (!container) return;
  if (auto analytics = container->read(analyticsProvider))
    vemba::track(*analytics, event, choicePhotoEventProperties(index, static_cast<int>(options_.size())));
}

}  // namespace vemba
#include "moc_choice_photos.cpp"
