#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/async/clock.h"
#include "core/ui/scoped_timer.h"
#include "features/conversations/domain/message_list.h"

namespace vemba {

class AnimationController;
class VirtualList;

// Where the thread list stands when its content changes. It follows the newest message while the
// user is near the bottom ("pinned"), keeps the user's place while they read older messages, lets a
// long new answer start at its beginning, and can open the list at its oldest loaded message.
// Offsets count from the newest end (the bottom of the reversed list).
class ThreadAutoscroll : public QObject {
  Q_OBJECT
public:
  static constexpr int kPinSlack = 80;  // within this many pixels of the bottom counts as there
  static constexpr int kMoveMs = 280;
  static constexpr qreal kNewestAt = 0.3;  // a long new answer's top, as a share of the viewport
  static constexpr int kStartRetries = 3;
  static constexpr Duration kScrollSettle{150};  // wheel or key scrolling counts as ended after this pause

  ThreadAutoscroll(VirtualList* list, bool atStart, std::function<void()> onPlaced, QObject* parent = nullptr);
  ~ThreadAutoscroll() override;

  // The shown messages (oldest first; activity messages skipped when `skipActivity`) and the other
  // facts that count as content (`tail`). Called on every rebuild and whenever the streamed text grows.
  void follow(const MessageList& messages, bool skipActivity, const QString& tail);

  void jumpToLatest();
  void reveal(const QString& messageId);
  bool awayFromLatest() const;
  bool isPinned() const { return pinned_; }
  bool isPlaced() const { return placed_; }
  bool isAnimating() const;

  // The rules on a scroll offset, shared by the list's own checks.
  static bool isAway(qreal offset) { return offset > kPinSlack; }
  static bool pinsAt(qreal offset) { return offset <= kPinSlack; }

signals:
  void awayChanged(bool away);

private:
  struct Signature {
    QString text;
    SharedOptional<MessageCard> card;
    QString tail;
    bool operator==(const Signature&) const = default;
  };

  bool attached() const;
  void afterFrame(std::function<void()> step);
  void userAction(int action);
  void scrollEnded();
  void updateAway();
  // The y of the row's bottom in the viewport, or none when the row has no widget.
  std::optional<qreal> bottomOf(const QString& id) const;
  void keepPlace();
  void toBottom();
  // The newest message grew while pinned: to the end, unless a move there is already running.
  void followEnd();
  void placeNewest(const QString& id);
  void placeAtStart();
  void animateTo(qreal offset);
  void jumpTo(qreal offset);
  // Scrolls the content down by `delta` pixels (older messages come into view), as our own move.
  void moveBy(qreal delta);
  // The move of a row into place is over: the list keeps its end again as the row grows.
  void endPlacing();

  QPointer<VirtualList> list_;
  bool atStart_;
  std::function<void()> onPlaced_;
  bool pinned_ = true;
  bool placed_ = false;
  int attempts_ = 0;
  std::optional<QString> newestId_;
  Signature signature_;
  std::optional<QString> anchorId_;
  std::optional<qreal> anchorBottom_;
  bool away_ = false;
  bool moving_ = false;  // our own move: not the user's scrolling
  AnimationController* animation_;
  // The animation runs from_ to to_: offsets, or with placing_ the y of that row's top in the viewport.
  qreal from_ = 0;
  qreal to_ = 0;
  std::optional<QString> placing_;
  ScopedTimer settle_;
};

}  // namespace vemba
