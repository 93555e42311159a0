#pragma once

#include <QWidget>

namespace vemba {

// Wraps a page: a click that no control of the page takes for itself (it reaches this area
// unaccepted) takes the keyboard focus away from whatever inside holds it.
class FocusDropArea : public QWidget {
  Q_OBJECT

public:
  explicit FocusDropArea(QWidget* parent = nullptr);

  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  QWidget* content_ = nullptr;
};

}  // namespace vemba
