#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "features/conversations/domain/conversation.h"
#include "features/conversations/presentation/widgets/pressable_row.h"

namespace vemba {

// One conversation on the conversations page: kind icon, title and time, the latest line, a status
// chip and a chevron, on a glass panel. Named "conversation-<id>". Painted in one pass, so a long list
// can hand it from row to row while scrolling.
class ConversationTile : public PressableRow {
  Q_OBJECT
public:
  explicit ConversationTile(QWidget* parent = nullptr);

  void setConversation(const Conversation& conversation);
  const Conversation& conversation() const { return conversation_; }

  // What the tile shows, for the conversation now held.
  QString titleText() const { return conversation_.displayTitle(); }
  QString timeText() const { return time_; }
  QString lineText() const { return line_; }
  std::optional<QString> chipText() const { return chip_; }

  // Fades in and slides up 18 px over 350 ms plus 60 ms for each position before it (at most 12).
  void enter(int position);
  static int enterMs(int position);
  // 0 at the start of the entrance, 1 when settled.
  qreal entrance() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  struct Layout;
  // Laid out once per width and conversation: rows repaint on every scroll step.
  const Layout& layoutFor(int width) const;

  Conversation conversation_;
  class AnimationController* entrance_ = nullptr;
  QString time_;
  QString line_;
  std::optional<QString> chip_;
  mutable std::shared_ptr<Layout> layout_;
  mutable int layoutWidth_ = -1;
};

}  // namespace vemba
