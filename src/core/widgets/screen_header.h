#pragma once

#include <QMargins>
#include <QWidget>

namespace vemba {

// A screen's title block: the back header with the title, then a muted subtitle.
class ScreenHeader : public QWidget {
  Q_OBJECT
public:
  ScreenHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

// Insets of a scrolling list under the floating menu button.
QMargins screenListPadding(const QWidget* context);

}  // namespace vemba
