#pragma once

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "core/ui/virtual_column.h"
#include "features/profile/domain/world.h"

namespace vemba {

// One tag as a small pill in the secondary colour: its icon, then its label on one line.
class WorldTagChip : public QWidget {
  Q_OBJECT
public:
  WorldTagChip(const WorldTag& tag, qreal size, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  WorldTag tag_;
  qreal size_;
};

// Favoured brands as round marks overlapping by 7 pixels, later ones on top; each mark's tooltip is the
// whole name. Nothing for no names.
class AffinityStack : public QWidget {
  Q_OBJECT
public:
  AffinityStack(const QStringList& names, qreal size, int max, QWidget* parent = nullptr);
  int marks() const { return marks_; }
  QSize sizeHint() const override;

private:
  qreal size_;
  int marks_;
};

// One life area as a card ("world-card-" + key). A known area opens on a click, Enter or Space; one that
// is not known is drawn at 60 % and takes neither clicks nor focus.
class WorldAreaCard : public QAbstractButton {
  Q_OBJECT
public:
  WorldAreaCard(const WorldArea& area, std::function<void(const WorldArea&)> onOpen, QWidget* parent = nullptr);
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  WorldArea area_;
};

// The areas two to a row in the order given, 12 apart; both cards of a row as tall as the taller. Only
// the rows near the page's viewport are widgets.
class WorldGrid : public VirtualColumn {
  Q_OBJECT
public:
  WorldGrid(const QList<WorldArea>& areas, std::function<void(const WorldArea&)> onOpen, QWidget* parent = nullptr);
};

}  // namespace vemba
