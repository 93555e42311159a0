/*
 * Shows a composer's draft attachments as a row of chips and tells whether they can all be sent.
 * Each call of setDrafts drops the old chips and builds one per draft, so a chip keeps the status
 * it was made with. Taps on failed chips and on the remove badges go back to the owner as local
 * ids through the two callbacks; the chips change no draft themselves. A picture is decoded off
 * the thread and appears when its chip, if still there, repaints.
 */
#include "features/composer/presentation/composer_attachments.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

#include <cmath>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "features/media/data/image_decode.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/media_views.h"

namespace vemba {

// An empty list counts as ready, so true does not mean that something is attached. With one ready
// and one failed draft the loop stops at the second and returns false.
bool ComposerAttachments::ready() const {
  for (const DraftAttachment& d : drafts()) {
    if (d.status != AttachmentStatus::ready) return false;
  }
  return true;
}

namespace {

constexpr int kChipTile = 56;
constexpr int kBadge = 22;
// The badge sticks out 6 px above and to the right of the tile, so a chip is 56 + 6 = 62 px each
// way.
constexpr int kOverhang = 6;

QString chipName(const DraftAttachment& d) {
  switch (d.status) {
    case AttachmentStatus::uploading: return QStringLiteral("Uploading ") + d.name;
    case AttachmentStatus::ready: return d.name;
    case AttachmentStatus::failed: return d.name + QStringLiteral(" did not upload. Tap to retry");
  }
  // Reached only by a value outside the three statuses.
  return d.name;
}

// One draft: a 56 px tile (the picture itself, or the document's mark) under a veil while it uploads or
// after it failed, and a remove badge over its top-right corner. Only a failed tile takes a tap.
class Chip : public QAbstractButton {
public:
  Chip(const DraftAttachment& draft, std::function<void(QString)> onRemove, std::function<void(QString)> onTap,
       QWidget* parent)
      : QAbstractButton(parent), draft_(draft) {
    setObjectName(AttachmentChips::chipKey(draft.localId));
    setAccessibleName(chipName(draft));
    setToolTip(draft.name);
    setFixedSize(kChipTile + kOverhang, kChipTile + kOverhang);
    setFocusPolicy(draft.status == AttachmentStatus::failed ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(draft.status == AttachmentStatus::failed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The button emits clicked in every status, so the status is checked here.
    connect(this, &QAbstractButton::clicked, this, [this, onTap] {
      if (draft_.status == AttachmentStatus::failed && onTap) onTap(draft_.localId);
    });
    auto* remove = new QToolButton(this);
    remove->setObjectName(AttachmentChips::removeKey(draft.localId));
    remove->setAccessibleName(QStringLiteral("Remove ") + draft.name);
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setFixedSize(kBadge, kBadge);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setProperty("focusRingRadius", kBadge / 2);
    // The badge button shows nothing of its own: the chip paints the circle under it, and the
    // button only takes the click, which then does not reach the tile.
    remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    remove->move(width() - kBadge, 0);
    connect(remove, &QToolButton::clicked, this, [onRemove, id = draft.localId] {
      if (onRemove) onRemove(id);
    });
    badge_ = remove;
    if (!MediaRules::isDocument(draft.mime)) decode();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& p = AppPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(0, kOverhang, kChipTile, kChipTile);
    QPainterPath path;
    path.addRoundedRect(tile, 14, 14);
    if (MediaRules::isDocument(draft_.mime)) {
      paintFileMark(painter, tile, draft_.name, draft_.mime, draft_.bytes.size(), p);
    } else {
      painter.fillPath(path, p.sunken);
      if (!image_.isNull()) {
        painter.save();
        painter.setClipPath(path);
        // Fills the tile and crops the overflow: a 200 × 100 picture becomes 112 × 56, and the
        // clip cuts 28 px off each side.
        const QSizeF placed = QSizeF(image_.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(tile.center() - QPointF(placed.width(), placed.height()) / 2, placed), image_);
        painter.restore();
      }
    }
    if (draft_.status == AttachmentStatus::uploading) {
      painter.fillPath(path, QColor(0, 0, 0, static_cast<int>(255 * 0.35)));
      painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arc angles in sixteenths of a degree, and negative spans run clockwise: from
      // twelve o'clock over three quarters of the circle.
      painter.drawArc(QRectF(tile.center() - QPointF(9, 9), QSizeF(18, 18)), 90 * 16, -270 * 16);
    } else if (draft_.status == AttachmentStatus::failed) {
      QColor veil = p.danger;
      veil.setAlphaF(0.55);
      painter.fillPath(path, veil);
      drawIcon(painter, QRectF(tile.center() - QPointF(11, 11), QSizeF(22, 22)), QStringLiteral("refresh"), Qt::white);
    }
    // The remove badge: a close glyph on ink, ringed in the card colour.
    const QRectF badge = QRectF(badge_->geometry());
    painter.setPen(QPen(p.card, 1.5));
    painter.setBrush(p.ink);
    // Inset by half the 1.5 px pen, so the ring stays inside the badge's 22 px.
    painter.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
    drawIcon(painter, QRectF(badge.center() - QPointF(6.5, 6.5), QSizeF(13, 13)), QStringLiteral("close"), p.card);
  }

private:
  void decode() {
    // The decode box is in device pixels: 56 at a ratio of 1.5 asks for 84, which keeps the
    // picture sharp.
    const int side = static_cast<int>(std::lround(kChipTile * devicePixelRatioF()));
    QPointer<Chip> self(this);
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // while captures would be gone once decode() returns. The QPointer is checked after the await
    // because setDrafts may have deleted the chip meanwhile.
    auto run = [](QPointer<Chip> self, QByteArray bytes, QSize box) -> QCoro::Task<> {
      QCoro::Task<QImage> decoding = decodeImageOffThread(std::move(bytes), box, Qt::KeepAspectRatioByExpanding);
      QImage image = co_await std::move(decoding);
      if (!self) co_return;
      self->image_ = std::move(image);
      self->update();
    };
    fireAndLog(run(self, draft_.bytes, QSize(side, side)), QStringLiteral("[media] chip picture"));
  }

  DraftAttachment draft_;
  QImage image_;
  QWidget* badge_ = nullptr;
};

}  // namespace

AttachmentChips::AttachmentChips(std::function<void(QString)> onRemove, std::function<void(QString)> onTap,
                                 QWidget* parent)
    : QWidget(parent), onRemove_(std::move(onRemove)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("attachment-chips"));
  setFixedHeight(62);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 6, 0);
  // Each chip already ends in 6 px of overhang, so 4 px of spacing leaves 10 px between tiles.
  row->setSpacing(10 - kOverhang);
  // The stretch keeps the chips to the left and must stay the last item; setDrafts counts on it.
  row->addStretch(1);
}

void AttachmentChips::setDrafts(const QList<DraftAttachment>& drafts) {
  auto* row = static_cast<QHBoxLayout*>(layout());
  while (row->count() > 1) {
    QLayoutItem* item = row->takeAt(0);
    // Deleted later, not at once: the click that led here may still be running inside this very
    // chip.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (int i = 0; i < drafts.size(); ++i) row->insertWidget(i, new Chip(drafts[i], onRemove_, onTap_, this));
}

}  // namespace vemba
#include "moc_composer_attachments.cpp"

namespace vemba {

// Provides the factory, not the attachments: whoever calls it owns the result through a
// unique_ptr.
const Provider<ComposerAttachmentsFactory> composerAttachmentsProvider = Provider<ComposerAttachmentsFactory>(
    "composerAttachmentsProvider", [](Ref& ref) { return mediaAttachmentsFactory(ref); });

}  // namespace vemba
