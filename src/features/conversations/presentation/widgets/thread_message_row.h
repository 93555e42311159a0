#pragma once

#include <QWidget>

#include "features/conversations/domain/message.h"

class QLabel;

namespace vemba {

// A plain text row of the thread list; the message views replace it.
class ThreadMessageRow : public QWidget {
  Q_OBJECT
public:
  explicit ThreadMessageRow(QWidget* parent = nullptr);
  // Re-measures only when the text or role changed.
  void show(const Message& message);
  QString text() const;
  int paintCount() const { return paints_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QLabel* label_;
  MessageRole role_ = MessageRole::system;
  int paints_ = 0;
};

}  // namespace vemba
