#pragma once

#include <QWidget>

#include <optional>

#include "features/conversations/domain/conversation.h"

namespace vemba {

// The status row at the bottom of the list: the assistant thinking (a live call when calls exist).
class ThreadStatus : public QWidget {
  Q_OBJECT
public:
  explicit ThreadStatus(QWidget* parent = nullptr);
  void show(const std::optional<Conversation>& conversation, bool thinking);
  bool showsThinking() const { return thinking_; }
  class AssistantThinking* thinking() const {
    return line_;
  }
  QSize sizeHint() const override;
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

private:
  class AssistantThinking* line_;
  bool thinking_ = false;
};

}  // namespace vemba
