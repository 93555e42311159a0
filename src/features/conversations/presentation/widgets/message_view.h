#pragma once

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/design/text_style.h"
#include "features/conversations/domain/message.h"
#include "features/markdown/presentation/assistant_markdown.h"

class QVBoxLayout;

namespace vemba {

class ContactAskChip;
class SelectableText;

// The view of a card message; may return nullptr (nothing is drawn then). `busy`: the thread is
// resolving this card (its choice buttons are disabled).
using CardBuilder = std::function<QWidget*(const Message&, bool busy, QWidget* parent)>;
// What "Not sent. Tap to retry" does with the failed message.
using RetryAction = std::function<void(const Message&)>;

// Shared by both layouts: a message drawn by role, rebuilt in place when the message changes.
class MessageViewBase : public QWidget {
  Q_OBJECT
public:
  // Rebuilds in place when the message or the busy flag changed; nothing to do when both are equal.
  void setMessage(const Message& message, bool busy = false);
  const Message& message() const { return message_; }
  bool busy() const { return busy_; }
  // Draws nothing at all (blank assistant text without media, an empty system line, no card view).
  bool isBlank() const { return blank_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  MessageViewBase(CardBuilder cards, RetryAction retry, QWidget* parent);
  // Fills the column for the message; returns false when nothing is drawn.
  virtual bool build(QVBoxLayout* column) = 0;
  // Whether a change of text alone can go straight into the markdown.
  virtual bool growsInPlace(const Message&, const Message&) const { return true; }
  // After the markdown took a streamed text in place, for what else follows the text.
  virtual void textGrew() {}
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void retry();

  CardBuilder cards_;
  RetryAction retry_;
  Message message_;
  bool busy_ = false;
  // The markdown of the text, when build() drew one: streamed text only grows it.
  AssistantMarkdown* markdown_ = nullptr;

private:
  void rebuild();
  QWidget* content_ = nullptr;
  bool blank_ = true;
  bool built_ = false;
};

// The chat layout: the user's bubble at the right, assistant text at the left, activity lines,
// system notes, and cards at most 520 wide. Object name "message-<id>".
class MessageView : public MessageViewBase {
  Q_OBJECT
public:
  MessageView(CardBuilder cards, RetryAction retry, QWidget* parent = nullptr);

protected:
  bool build(QVBoxLayout* column) override;
  void textGrew() override;

private:
  ContactAskChip* contactAsk_ = nullptr;
};

// The group (intent) layout: a name row over every message, bubbles alike for both sides, links as
// chips. Object name "message-<id>".
class GroupMessageView : public MessageViewBase {
  Q_OBJECT
public:
  GroupMessageView(CardBuilder cards, RetryAction retry, QWidget* parent = nullptr);
  // "Sending…", the clock label, or "Not sent".
  static QString statusText(const Message& message);

protected:
  bool build(QVBoxLayout* column) override;
  // The link chips follow the text.
  bool growsInPlace(const Message& before, const Message& after) const override;
};

}  // namespace vemba
