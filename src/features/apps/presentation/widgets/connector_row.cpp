/*
 * Builds the rows of the connectors page, along with the pill presets and the round logo tile. A
 * row lays out its parts once; after that setState() alone changes the status and the action, and
 * keeps the pill, focus, cursor and accessible name in step with them. actionLabel_ is the switch
 * for all input: while it is empty, clicks and keys go to the base class, otherwise they end in
 * activated().
 */
#include "features/apps/presentation/widgets/connector_row.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/ui/accessibility.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/page_scroll.h"

namespace vemba {

PillOptions compactPill(qreal height, qreal fontSize, int sidePadding) {
  PillOptions options;
  options.expand = false;
  options.height = height;
  options.fontSize = fontSize;
  options.padding = QMargins(sidePadding, 0, sidePadding, 0);
  return options;
}

PillOptions widePill(qreal height, const QString& icon) {
  PillOptions options;
  options.icon = icon;
  options.height = height;
  return options;
}

// Takes the logo over as a child and centres it once, so the logo must already have its final
// size. A logo of 26 lands at (7, 7).
LogoTile::LogoTile(QWidget* logo, QWidget* parent) : QWidget(parent) {
  setFixedSize(40, 40);
  logo->setParent(this);
  logo->move((40 - logo->width()) / 2, (40 - logo->height()) / 2);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogoTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  painter.setPen(QPen(p.hairline, 1));
  // Fixed white and not a palette colour, so the ground under a logo is the same in every theme;
  // just the outline follows the palette.
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

ConnectorRow::ConnectorRow(QWidget* logo, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), title_(title), subtitle_(subtitle) {
  auto* across = new QHBoxLayout(this);
  across->setContentsMargins(16, 12, 16, 12);
  across->setSpacing(12);
  across->addWidget(new LogoTile(logo, this), 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(new PaletteText(title, {dmSans(15, 500), role(&AppPalette::ink), 0, 1}, this));
  words->addWidget(new PaletteText(subtitle, {dmSans(13), role(&AppPalette::muted), 1.35, 2}, this));
  status_ = new PaletteText(QString(), {dmSans(12, 500), role(&AppPalette::muted), 0, 1}, this);
  words->addWidget(status_);
  across->addLayout(words, 1);
  // A click on the pill raises the same signal as a click elsewhere on the row, so listeners need
  // a single connection.
  action_ = new OutlinePill(QString(), [this] { emit activated(); }, compactPill(34, 13, 14), this);
  // The row itself is the button; the pill is only its picture (read as its label, not a button in a button).
  action_->setFocusPolicy(Qt::NoFocus);
  setAccessibleRole(action_, QAccessible::StaticText);
  across->addWidget(action_, 0, Qt::AlignVCenter);
  // Starts without an action, so the row is inert until its owner calls setState().
  setState(QString(), QString());
}

QString ConnectorRow::status() const { return status_->text(); }

// An empty label hides the pill but leaves its old text in place, which is why tests for an action
// look at actionLabel_ and not at the pill.
void ConnectorRow::setState(const QString& status, const QString& actionLabel) {
  status_->setText(status);
  actionLabel_ = actionLabel;
  action_->setVisible(!actionLabel.isEmpty());
  if (!actionLabel.isEmpty()) action_->setText(actionLabel);
  action_->setAccessibleName(actionLabel);
  setFocusPolicy(actionLabel.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
  setCursor(actionLabel.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  updateName();
}

// Reads the status from the label, so it must run after the new text is set. Title "Gmail" with
// action "Connect" is announced as "Connect Gmail" with the status as description; without an
// action the name is the title, a comma and the status.
void ConnectorRow::updateName() {
  const QString name = title_ + QStringLiteral(", ") + status_->text();
  if (actionLabel_.isEmpty()) {
    setAccessibleRole(this, QAccessible::StaticText, name);
  } else {
    setAccessibleRole(this, QAccessible::Button, actionLabel_ + QStringLiteral(" ") + title_);
    setAccessibleDescription(status_->text());
  }
}

void ConnectorRow::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release and only inside the row, so a press can be cancelled by dragging away.
  if (!actionLabel_.isEmpty() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit activated();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void ConnectorRow::keyPressEvent(QKeyEvent* event) {
  if (!actionLabel_.isEmpty() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                                  event->key() == Qt::Key_Space)) {
    emit activated();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ConnectorRow::paintEvent(QPaintEvent*) {}

}  // namespace vemba
#include "moc_connector_row.cpp"
