#pragma once

#include <QAbstractButton>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <optional>

#include "core/widgets/color_role.h"

namespace vemba {

struct PillOptions {
  QString icon;                // Material icon name, drawn at 18 before the label
  QWidget* leading = nullptr;  // a view before the label; wins over the icon
  bool expand = true;          // take the full available width
  bool fit = false;            // scale the label down to fit instead of cutting it
  qreal height = 48;
  qreal fontSize = 15;
  QMargins padding = QMargins(22, 0, 22, 0);
};

// The stadium button shared by InkPill and OutlinePill; they differ only in colours.
class PillButton : public QAbstractButton {
  Q_OBJECT
public:
  struct Colors {
    QColor fill, border, content;
  };

  PillButton(const QString& label, std::function<void()> onPressed, PillOptions options, QWidget* parent);

  void setOnPressed(std::function<void()> onPressed);
  const PillOptions& options() const { return options_; }
  // The colours for the current palette and state.
  virtual Colors colors() const = 0;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  struct Layout {
    QFont font;
    QString label;
    qreal labelWidth;
    qreal x;
  };
  Layout computeLayout() const;
  qreal contentWidth(const QFont& font) const;
  qreal iconWidth() const;

  std::function<void()> onPressed_;
  PillOptions options_;
  bool hovered_ = false;
};

}  // namespace vemba
