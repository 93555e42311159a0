/*
 * Paints the composer's call button, attach button and status line, and asks the user where an
 * attachment should come from. A click on the attach button starts a coroutine that opens the
 * sheet and waits. The tapped row closes the sheet's route with its object name, which is looked
 * up in the row table to get the source back, and the button hands that to its callback. The row
 * keys therefore have to be unique and the same on both ends.
 */
#include "features/composer/presentation/composer_controls.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/text_style.h"
#include "core/ui/modal_route.h"
#include "core/widgets/page_kit.h"
#include "features/composer/presentation/lucide_icon.h"

namespace vemba {

QString attachSourceName(AttachSource source) {
  switch (source) {
    case AttachSource::camera: return QStringLiteral("camera");
    case AttachSource::gallery: return QStringLiteral("gallery");
    case AttachSource::file: return QStringLiteral("file");
    case AttachSource::contact: return QStringLiteral("contact");
  }
  // Reached only by a value outside the four sources.
  return {};
}

// ---- call button

ComposerCallButton::ComposerCallButton(std::function<void()> onCall, bool enabled, QWidget* parent)
    : QAbstractButton(parent), onCall_(std::move(onCall)), enabled_(enabled) {
  setFixedSize(sizeHint());
  setToolTip(QStringLiteral("Ask Vemba to call someone"));
  setAccessibleName(QStringLiteral("Ask Vemba to call someone"));
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!enabled_ || !onCall_) return;
    // Runs a copy, since the callback may destroy this button and onCall_ with it.
    std::function<void()> call = onCall_;
    call();
  });
  setTapsEnabled(enabled);
}

// Leaves QWidget's own enabled flag alone: the button still receives clicks, and the click handler
// drops them while enabled_ is false. The paint dims by the same flag.
void ComposerCallButton::setTapsEnabled(bool enabled) {
  enabled_ = enabled;
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void ComposerCallButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The opacity holds for everything painted after it, so the box, sheen, icon and badge fade
  // together.
  if (!enabled_) painter.setOpacity(0.4);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0, p.ink);
  fill.setColorAt(1, withAlpha(p.ink, 0.7));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 18, 18);
  // A light sheen across the top.
  QLinearGradient sheen(box.topLeft(), QPointF(box.left(), box.top() + box.height() * 0.5));
  // Fades from about 18 % white to nothing at half height. Below that the gradient goes on with
  // its last, clear colour, so filling the whole box changes only the upper half.
  sheen.setColorAt(0, QColor(255, 255, 255, 46));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  painter.setBrush(sheen);
  painter.drawRoundedRect(box, 18, 18);
  LucideIcon::paint(painter, box, LucideGlyphs::outgoingCall, 22, p.onPrimary, 2.4);
  QRectF badge(0, 0, 16, 16);
  // Drawn after the call icon, so the badge covers whatever of it lies in that corner.
  badge.moveTopRight(QPointF(box.right() - 3, box.top() + 3));
  painter.setBrush(p.background);
  painter.drawEllipse(badge);
  LucideIcon::paint(painter, badge, LucideGlyphs::sparkles, 10, p.ink, 2.5);
}

// ---- attach sheet

namespace {

// The pointers refer to string literals, so the copy each button keeps stays valid.
struct SourceRow {
  AttachSource source;
  const char* icon;
  const char* label;
};

// The order here is the order on the sheet. The table also turns an answer back into its source,
// so a source without a row can be neither shown nor returned.
constexpr SourceRow kRows[] = {
    {AttachSource::camera, "photo_camera_outlined", "Take a photo"},
    {AttachSource::gallery, "photo_library_outlined", "Add from gallery"},
    {AttachSource::file, "attach_file", "Add a file"},
    {AttachSource::contact, "contacts_outlined", "Share a contact"},
};

class SourceRowButton : public QAbstractButton {
public:
  SourceRowButton(const SourceRow& row, QWidget* parent) : QAbstractButton(parent), row_(row) {
    // The object name doubles as the answer the sheet closes with.
    setObjectName(AttachSourceSheet::rowKey(row.source));
    setText(QString::fromUtf8(row.label));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
    // Makes Qt repaint the row when the pointer enters or leaves; the highlight in paintEvent
    // depends on it.
    setAttribute(Qt::WA_Hover);
  }
  QSize sizeHint() const override { return QSize(280, 56); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    if (underMouse() || hasFocus()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(p.sunken);
      painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 14, 14);
    }
    drawIcon(painter, QRectF(20, (height() - 26) / 2.0, 26, 26), QString::fromUtf8(row_.icon), p.ink);
    const TextStyle style = TextStyle().withSize(17);
    painter.setFont(style.font());
    painter.setPen(p.ink);
    // The text starts 20 px after the icon (20 + 26 + 20 = 66) and ends 14 px before the right
    // edge.
    painter.drawText(QRectF(66, 0, width() - 80, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

private:
  SourceRow row_;
};

}  // namespace

// Gallery and file are offered in every case; with both flags false they are the whole list.
QList<AttachSource> AttachSourceSheet::sourcesFor(bool allowContact, bool camera) {
  QList<AttachSource> out;
  if (camera) out << AttachSource::camera;
  out << AttachSource::gallery << AttachSource::file;
  if (allowContact) out << AttachSource::contact;
  return out;
}

AttachSourceSheet::AttachSourceSheet(bool allowContact, bool camera, std::function<void(AttachSource)> onChoose,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("attach-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 4, 8, 12);
  column->setSpacing(0);
  const QList<AttachSource> shown = sourcesFor(allowContact, camera);
  for (const SourceRow& row : kRows) {
    // Only membership in the list counts here, not its order.
    if (!shown.contains(row.source)) continue;
    auto* button = new SourceRowButton(row, this);
    connect(button, &QAbstractButton::clicked, this, [onChoose, source = row.source] {
      if (onChoose) onChoose(source);
    });
    column->addWidget(button);
  }
}

// Gives the chosen source, or nothing when the sheet closes without an answer or with a key that
// matches no row. A tap on "Add a file" closes the route with that row's key, the loop meets the
// same key at the third row, and the file source is returned.
QCoro::Task<std::optional<AttachSource>> showAttachSourceSheet(const QWidget* context, bool allowContact, bool camera) {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  std::function<QWidget*()> build = [allowContact, camera]() -> QWidget* {
    // No callback is passed: the clicks are connected below, where the answer can travel through
    // the route.
    auto* sheet = new AttachSourceSheet(allowContact, camera, nullptr);
    for (auto* row : sheet->findChildren<QAbstractButton*>()) {
      QObject::connect(row, &QAbstractButton::clicked, sheet, [sheet, row] {
        if (ModalRoute* route = ModalRoute::of(sheet)) route->close(row->objectName());
      });
    }
    return sheet;
  };
  QCoro::Task<std::optional<QVariant>> shown = showVembaSheet(context, std::move(build));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  const QString key = answer->toString();
  for (const SourceRow& row : kRows) {
    if (AttachSourceSheet::rowKey(row.source) == key) co_return std::optional<AttachSource>(row.source);
  }
  co_return std::nullopt;
}

// ---- attach button

ComposerAttachButton::ComposerAttachButton(std::function<void(AttachSource)> onPick, bool enabled, bool allowContact,
                                           QWidget* parent)
    : QAbstractButton(parent), onPick_(std::move(onPick)), allowContact_(allowContact) {
  setFixedSize(sizeHint());
  setToolTip(QStringLiteral("Attach"));
  setAccessibleName(QStringLiteral("Attach"));
  setCursor(Qt::PointingHandCursor);
  setEnabled(enabled);
  // The returned task is dropped; a QCoro task starts at once and runs on without its handle.
  connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

// opening_ lets only one sheet up at a time: further clicks return at once until the first sheet
// has answered.
QCoro::Task<> ComposerAttachButton::open() {
  if (opening_) co_return;
  opening_ = true;
  QPointer<ComposerAttachButton> self(this);
  // Asked anew at each opening; without a probe the camera row is left out.
  const bool camera = cameraProbe_ && cameraProbe_();
  QCoro::Task<std::optional<AttachSource>> asked = showAttachSourceSheet(this, allowContact_, camera);
  const std::optional<AttachSource> source = co_await std::move(asked);
  // The button may have been destroyed while the sheet was up, so no member is touched before this
  // check.
  if (!self) co_return;
  // Cleared before the callback runs, so that the callback may open the sheet again.
  opening_ = false;
  if (source && onPick_) {
    std::function<void(AttachSource)> pick = onPick_;
    pick(*source);
  }
}

void ComposerAttachButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  if (!isEnabled()) painter.setOpacity(0.45);
  // The paper clip leans a little, as on a desk.
  painter.translate(width() / 2.0, height() / 2.0);
  // 0.6 radians is about 34 degrees, clockwise. The origin was moved to the middle first, so the
  // icon turns about the button's centre.
  painter.rotate(0.6 * 180 / M_PI);
  drawIcon(painter, QRectF(-10, -10, 20, 20), QStringLiteral("attach_file"), p.muted);
}

// ---- status line

ComposerAboveLine::ComposerAboveLine(QString text, bool live, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), live_(live) {
  setObjectName(QStringLiteral("composer-above-line"));
  setFixedHeight(18);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ComposerAboveLine::set(const QString& text, bool live) {
  // Setting the same state again causes no repaint.
  if (text == text_ && live == live_) return;
  text_ = text;
  live_ = live;
  setAccessibleName(text);
  update();
}

void ComposerAboveLine::paintEvent(QPaintEvent*) {
  // An empty line paints nothing but keeps its 18 px, so the layout around it does not jump when a
  // text comes or goes.
  if (text_.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const TextStyle style = TextStyle().withSize(13).withHeight(1.35);
  const QFont font = style.font();
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  // The 6 px dot and a 6 px gap. Dot and text are centred as one: in a width of 200 a live text 88
  // wide makes a total of 100, so the dot starts at 50 and the text at 62.
  const qreal dot = live_ ? 12 : 0;
  // The limit is held at zero for a line narrower than the dot's share.
  const QString shown = metrics.elidedText(text_, Qt::ElideRight, qMax<qreal>(0, width() - dot));
  const qreal total = dot + metrics.horizontalAdvance(shown);
  qreal x = (width() - total) / 2;
  if (live_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.clay);
    painter.drawEllipse(QRectF(x, (height() - 6) / 2.0, 6, 6));
    x += dot;
  }
  painter.setPen(p.muted);
  // One spare pixel, so that rounding does not cut the last letter.
  painter.drawText(QRectF(x, 0, total - dot + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

}  // namespace vemba
#include "moc_composer_controls.cpp"
