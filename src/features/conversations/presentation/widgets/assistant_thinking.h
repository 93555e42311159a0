#pragma once

#include <QWidget>

#include "features/conversations/domain/conversation.h"

namespace vemba {

class PaletteText;
class VembaLoader;
class VembaMascot;

// What the assistant is doing in a chat: the mascot in the pose of its activity, a loader while it works,
// and the narrated activity, "Waiting for you" while the conversation waits on the user, else "Vemba is
// thinking…". Object name "assistant-thinking"; announced as "Vemba: " and the text.
class AssistantThinking : public QWidget {
  Q_OBJECT
public:
  explicit AssistantThinking(QWidget* parent = nullptr);
  void show(const Conversation& conversation);

  static QString textFor(const Conversation& conversation);
  QString text() const;
  bool waiting() const { return waiting_; }
  VembaMascot* mascot() const { return mascot_; }
  VembaLoader* loader() const { return loader_; }

private:
  VembaMascot* mascot_;
  VembaLoader* loader_;
  PaletteText* text_;
  bool waiting_ = false;
};

}  // namespace vemba
