/*
 * Shows draft attachments as a row of chips and tells whether the drafts can be sent. Chips are
 * not updated in place: setDrafts drops the old ones and builds a new one per draft, in list
 * order. A chip paints from its own copy of the draft, and a press on its cross or a tap on its
 * body goes out through the callbacks with the draft's local id, so the receiver decides what to
 * do.
 */
#include "features/conversations/presentation/composer/composer_attachments.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/text_style.h"

namespace vemba {

// An empty list gives true, so this alone does not prove that there is something attached.
bool ComposerAttachments::ready() const {
  for (const DraftAttachment& d : drafts()) {
    if (d.status != AttachmentStatus::ready) return false;
  }
  return true;
}

namespace {

class Chip : public QWidget {
public:
  Chip(const DraftAttachment& draft, std::function<void(QString)> onRemove, std::function<void(QString)> onTap,
       QWidget* parent)
      : QWidget(parent), draft_(draft), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("attachment-") + draft.localId);
    setFixedHeight(54);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 4, 0);
    auto* name = new QLabel(draft.name, this);
    const TextStyle style = TextStyle().withSize(13).withWeight(500);
    name->setFont(style.font());
    name->setMaximumWidth(160);
    // Cutting the middle keeps both the start of a long name and its file extension in view. The
    // 150 px limit stays under the label's 160 px maximum.
    name->setText(QFontMetrics(style.font()).elidedText(draft.name, Qt::ElideMiddle, 150));
    row->addWidget(name);
    auto* remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("attachment-remove-") + draft.localId);
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAutoRaise(true);
    remove->setIcon(makeIcon(QStringLiteral("close"), 16, AppPalette::of(this).muted));
    // The id and the callback are captured by value. The check is needed because calling an empty
    // std::function throws.
    connect(remove, &QToolButton::clicked, this, [onRemove, id = draft.localId] {
      if (onRemove) onRemove(id);
    });
    row->addWidget(remove);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    const QColor edge = draft_.status == AttachmentStatus::failed ? p.danger : p.hairline;
    painter.setPen(QPen(edge, 1));
    painter.setBrush(p.sunken);
    // A 1 px line is centred on its path, so the half-pixel inset keeps it whole: at height 54 the
    // path runs from 0.5 to 53.5 and the line fills the rows 0 and 53.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    if (draft_.status == AttachmentStatus::uploading) {
      painter.setPen(QPen(p.muted, 2, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arc angles in sixteenths of a degree, and negative means clockwise: three
      // quarters of a ring, starting at the top.
      painter.drawArc(QRectF(width() - 52, (height() - 14) / 2.0, 14, 14), 90 * 16, -270 * 16);
    }
  }
  // The status is not looked at here: a tap is reported for a ready or uploading draft too.
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap_) onTap_(draft_.localId);
  }

private:
  DraftAttachment draft_;
  std::function<void(QString)> onTap_;
};

}  // namespace

AttachmentChips::AttachmentChips(std::function<void(QString)> onRemove, std::function<void(QString)> onTap,
                                 QWidget* parent)
    : QWidget(parent), onRemove_(std::move(onRemove)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("attachment-chips"));
  setFixedHeight(62);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  // This stretch must stay the last item: it pushes the chips left, and setDrafts counts on it.
  row->addStretch(1);
}

void AttachmentChips::setDrafts(const QList<DraftAttachment>& drafts) {
  auto* row = static_cast<QHBoxLayout*>(layout());
  // Stops at one item, the stretch. takeAt hands over the layout item, which is deleted here, but
  // the widget waits for the event loop, since this may run inside a click on that very chip.
  while (row->count() > 1) {
    QLayoutItem* item = row->takeAt(0);
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (int i = 0; i < drafts.size(); ++i) row->insertWidget(i, new Chip(drafts[i], onRemove_, onTap_, this));
}

}  // namespace vemba
