#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vemba {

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

}  // namespace vemba
