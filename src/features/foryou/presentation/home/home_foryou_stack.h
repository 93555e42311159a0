#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/async/clock.h"
#include "core/design/curves.h"
#include "features/foryou/presentation/home/home_stack_geometry.h"

class QGraphicsOpacityEffect;

namespace vemba {

class AnimationController;

// The home deck as a stack of cards: a position in pages that snaps and settles (the pager), the
// cards placed from it (placeHomeStack), turned by a vertical drag, the mouse wheel, the arrow keys and
// Page Up/Down, and by itself every interval while nobody touches it, the pointer is not over it and
// the window is active. From the last card it fades out, jumps to the first and fades in. Only the
// front card is a live widget; the ones behind are drawn from pictures of themselves, which the stack's
// first frame leaves for the next one (so the front card shows as early as it can).
class HomeForYouStack : public QWidget {
  Q_OBJECT
public:
  static constexpr Duration kTurn{550};
  static constexpr Duration kSettle{280};
  static constexpr Duration kFade{150};
  static constexpr Duration kDefaultInterval{5000};

  explicit HomeForYouStack(QWidget* parent = nullptr);
  ~HomeForYouStack() override;

  // The cards, built on demand for the pages near the position (the builder's widgets are owned here),
  // each made in the stack, the parent it is given: a card moved in once built would be styled again.
  // Keeps the front index, clamped to the new count.
  using CardBuilder = std::function<QWidget*(int index, QWidget* parent)>;
  void setCards(int count, CardBuilder build);
  int count() const { return count_; }
  // The position in pages, and the page it rests on or is heading to.
  qreal position() const { return position_; }
  int currentIndex() const { return index_; }
  void jumpTo(int index);
  void animateTo(int index, Duration duration, Curve curve);
  void next();
  void previous();

  // None stops turning by itself.
  void setTurnInterval(std::optional<Duration> interval);
  bool turning() const { return timer_.isActive(); }
  bool touched() const { return touched_; }
  // Marks the stack touched: it never turns by itself again.
  void touch();
  // Whether the painted stack is fading for the wrap (its opacity).
  qreal fade() const { return fade_; }
  QList<HomeStackPlacement> placements() const;
  QWidget* frontCard() const;

  QSize sizeHint() const override { return {400, 440 + kHomeStackPeek}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

signals:
  // The page the stack settled on changed.
  void pageChanged(int index);
  // A pointer went down on the stack (the first touch ends turning by itself).
  void touchedByUser();
  // A pointer drag began to move the deck (not a press that stays a tap).
  void dragStarted();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  qreal cardHeight() const { return std::max(0, height() - kHomeStackPeek); }
  QWidget* cardAt(int index);
  const QPixmap& pictureOf(int index);
  void setPosition(qreal position);
  void settle();
  void place();
  void keepTurning();
  void turnOver();
  void wrap();
  void beginDrag(const QPointF& at);
  void dragTo(const QPointF& at);
  void endDrag();

  int count_ = 0;
  CardBuilder build_;
  QHash<int, QPointer<QWidget>> cards_;
  QHash<int, QPixmap> pictures_;
  qreal position_ = 0;
  int index_ = 0;
  AnimationController* motion_;
  qreal from_ = 0;
  qreal to_ = 0;
  AnimationController* fader_;
  qreal fade_ = 1;
  QGraphicsOpacityEffect* fadeEffect_ = nullptr;
  std::optional<Duration> interval_{kDefaultInterval};
  QMetaObject::Connection focusWatch_;
  TimerHandle timer_;
  bool touched_ = false;
  bool paintedOnce_ = false;
  bool hovered_ = false;
  // Until the window says otherwise it counts as active (an off-screen window is never "active").
  bool windowActive_ = true;
  qreal wheel_ = 0;
  std::optional<QPointF> pressAt_;
  bool dragging_ = false;
  qreal dragFrom_ = 0;
  qreal dragStartPosition_ = 0;
};

// Whether the desktop asks for reduced motion (the app's own setting, or the desktop theme's animation
// switch where the platform reports one).
bool homeStackReducedMotion();

}  // namespace vemba
