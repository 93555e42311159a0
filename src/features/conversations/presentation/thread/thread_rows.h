#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/text/readable_stream.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message.h"
#include "features/conversations/presentation/thread/steps_view.h"
#include "features/conversations/presentation/thread/thread_entries.h"

namespace vemba {

using ThreadCardBuilder = std::function<QWidget*(const Message&, bool busy, QWidget* parent)>;
using ThreadRetry = std::function<void(const Message&)>;

// The view of one message in the layout; the one place that names the message view classes.
QWidget* makeMessageRow(ThreadLayout layout, ThreadCardBuilder cards, ThreadRetry retry, QWidget* parent);
// busy: the message's card is being resolved.
void fillMessageRow(QWidget* row, const Message& message, bool busy);

class ThreadStatus;

// One entry of the thread list. The list reuses row widgets for any entry, so the row swaps its
// content when the kind of entry it shows changes.
// What a screen reader reads for a message: who said it, then its plain text (bounded). A row that
// shows a streamed reply keeps `reading`, so its start is not read again with every piece.
QString spokenMessage(const Message& message, PlainStart* reading = nullptr);

class ThreadEntryRow : public QWidget {
  Q_OBJECT
public:
  ThreadEntryRow(ThreadLayout layout, ThreadCardBuilder cards, ThreadRetry retry, std::function<void()> loadOlder,
                 QWidget* parent = nullptr);
  ~ThreadEntryRow() override;

  void showMessage(const Message& message, bool busy = false);
  // A run of activity messages, through the registered steps view.
  void showSteps(const StepsInput& input);
  void showLoadOlder(bool loading);
  // Shows the thread's live card, lent by its owner (its parent), which gets it back when the row
  // shows something else or goes (none: an empty entry).
  void showLive(QWidget* card);
  void showStatus(const std::optional<Conversation>& conversation, bool thinking);

  ThreadEntry::Kind kind() const { return kind_; }
  QWidget* content() const { return content_; }
  int paintCount() const { return paints_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void become(ThreadEntry::Kind kind, QWidget* content);

  ThreadLayout layout_;
  ThreadCardBuilder cards_;
  ThreadRetry retry_;
  std::function<void()> loadOlder_;
  ThreadEntry::Kind kind_ = ThreadEntry::Kind::message;
  // Guarded: a lent live card may be deleted by its owner first.
  QPointer<QWidget> content_;
  QPointer<QWidget> liveHome_;
  int paints_ = 0;
  PlainStart spoken_;
};

}  // namespace vemba
