#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vemba {

class VirtualColumn;

// A card that stacks rows at full width, with faint hairlines between them.
class RowCard : public QWidget {
  Q_OBJECT
public:
  explicit RowCard(QList<QWidget*> rows, qreal cornerRadius = 28, QMargins padding = {}, bool dividers = true,
                   QWidget* parent = nullptr);

  QList<QWidget*> rows() const { return rows_; }
  // The card: the whole widget. Its resting shadow is painted outside it (ShadowHalo), so the card lines
  // up with unshadowed neighbours.
  QRectF cardRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QList<QWidget*> rows_;
  qreal radius_;
  bool dividers_;
};

// A card over a VirtualColumn: its rows with the same hairlines between them, of which only those near
// the viewport are widgets (a list of thousands scrolls as a few dozen).
RowCard* virtualRowCard(VirtualColumn* rows, qreal cornerRadius = 28, QWidget* parent = nullptr);

}  // namespace vemba
