#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "core/widgets/pill_button.h"

class QVBoxLayout;

namespace vemba {

class OutlinePill;
class PaletteText;

// One row of the connectors page: a round tile with the logo, title, subtitle, a small status line and,
// when the row has an action, an outlined pill. With an action the whole row is one button.
class ConnectorRow : public QWidget {
  Q_OBJECT
public:
  ConnectorRow(QWidget* logo, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

  // An empty label takes the action away (the row is then not tappable).
  void setState(const QString& status, const QString& actionLabel);
  QString status() const;
  QString actionLabel() const { return actionLabel_; }
  QString title() const { return title_; }

signals:
  void activated();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void updateName();

  QString title_;
  QString subtitle_;
  QString actionLabel_;
  PaletteText* status_;
  OutlinePill* action_;
};

// The page's scrolling column, filling `screen`, inside the page padding.
QVBoxLayout* scrollingColumn(QWidget* screen);

// A pill sized to its label.
PillOptions compactPill(qreal height, qreal fontSize, int sidePadding);
// A full-width pill with an optional icon.
PillOptions widePill(qreal height, const QString& icon = {});

// The white round tile under a 26-point logo.
class LogoTile : public QWidget {
  Q_OBJECT
public:
  explicit LogoTile(QWidget* logo, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vemba
