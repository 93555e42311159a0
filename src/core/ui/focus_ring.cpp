#include "core/ui/focus_ring.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "core/design/app_palette.h"

namespace vemba {
namespace {

constexpr int kOutset = 3;
constexpr qreal kWidth = 2;

bool isNavigationKey(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_F6: return true;
    default: return false;
  }
}

// Fields show focus through their own outline; a control may draw its own ring.
bool showsOwnFocus(const QWidget* widget) {
  if (widget->property("focusRing").toString() == u"own") return true;
  // A line edit outlines itself only with its frame and no style sheet of its own (a bare search field
  // on a pill draws nothing when focused).
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->hasFrame() && edit->styleSheet().isEmpty();
  if (qobject_cast<const QComboBox*>(widget)) return true;
  if (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)) {
    // A borderless editor on a panel (the composer) has no outline to show it: it gets the ring.
    return static_cast<const QFrame*>(widget)->frameShape() != QFrame::NoFrame;
  }
  return false;
}

// Enter presses the focused button as Space does (Qt's buttons take only Space, save a dialog's default
// push button), so the key never falls through to the row or card the button sits on.
bool pressedByEnter(QObject* watched, const QKeyEvent* key) {
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (!button || button != QApplication::focusWidget() || !button->isEnabled()) return false;
  if (auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
    return false;
  if (!key->isAutoRepeat()) button->click();
  return true;
}

}  // namespace

class FocusRingWatcher : public QObject {
public:
  static FocusRingWatcher& instance() {
    static auto* watcher = new FocusRingWatcher();  // lives as long as the process
    return *watcher;
  }

  bool keyboard = false;
  QPointer<FocusRing> ring;

  void retarget(QWidget* now) {
    if (ring && ring->target() == now && keyboard) {
      ring->follow();
      return;
    }
    if (ring) ring->deleteLater();
    ring = nullptr;
    if (!keyboard || !now || now->isWindow() || !now->parentWidget() || showsOwnFocus(now)) return;
    ring = new FocusRing(now);
    ring->follow();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (pressedByEnter(watched, static_cast<QKeyEvent*>(event))) return true;
        if (!keyboard && isNavigationKey(static_cast<QKeyEvent*>(event)->key())) {
          keyboard = true;
          // Focus may not move (the last control): the one focused now shows where the user is.
          QMetaObject::invokeMethod(
              this, [this] { retarget(QApplication::focusWidget()); }, Qt::QueuedConnection);
        }
        break;
      case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
          keyboard = true;
        else if (reason == Qt::MouseFocusReason)
          keyboard = false;
        if (watched->isWidgetType() && static_cast<QWidget*>(watched) == QApplication::focusWidget())
          retarget(static_cast<QWidget*>(watched));
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::TouchBegin:
        if (keyboard) {
          keyboard = false;
          retarget(nullptr);
        }
        break;
      default: break;
    }
    return false;
  }
};

void FocusRing::install(QApplication& app) {
  static QApplication* installedOn = nullptr;
  if (installedOn == &app) return;
  installedOn = &app;
  app.installEventFilter(&FocusRingWatcher::instance());
  QObject::connect(&app, &QApplication::focusChanged, &FocusRingWatcher::instance(),
                   [](QWidget*, QWidget* now) { FocusRingWatcher::instance().retarget(now); });
}

FocusRing* FocusRing::shown() {
  FocusRing* ring = FocusRingWatcher::instance().ring;
  return ring && ring->isVisible() ? ring : nullptr;
}

bool FocusRing::keyboardMode() { return FocusRingWatcher::instance().keyboard; }

namespace {

// The nearest ancestor with room for the ring outside the control (a button at a card's edge draws its
// ring over the card's padding, not cut off by the button's own box); the window at the most.
QWidget* roomFor(QWidget* target) {
  QWidget* host = target->parentWidget();
  for (QWidget* up = host; up; up = up->parentWidget()) {
    const QRect box = QRect(target->mapTo(up, QPoint()), target->size()).adjusted(-kOutset, -kOutset, kOutset, kOutset);
    if (up->rect().contains(box)) return up;
    if (up->isWindow() || qobject_cast<QAbstractScrollArea*>(up->parentWidget())) break;  // a viewport clips
  }
  return host;
}

}  // namespace

FocusRing::FocusRing(QWidget* target) : QWidget(roomFor(target)), target_(target) {
  setObjectName(QStringLiteral("focus-ring"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // Not a control: nothing for assistive technology to read.
  setAccessibleName(QString());
  // The ring follows the control as it, or anything between it and the ring's parent, moves, resizes,
  // hides or goes.
  struct Follower : QObject {
    FocusRing* ring;
    explicit Follower(FocusRing* r) : QObject(r), ring(r) {}
    bool eventFilter(QObject*, QEvent* event) override {
      switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange: ring->follow(); break;
        default: break;
      }
      return false;
    }
  };
  auto* follower = new Follower(this);
  for (QWidget* w = target; w && w != parentWidget(); w = w->parentWidget()) w->installEventFilter(follower);
  connect(target, &QObject::destroyed, this, &QObject::deleteLater);
}

void FocusRing::follow() {
  QWidget* target = target_;
  if (!target || !parentWidget() || !parentWidget()->isAncestorOf(target) || !target->isVisible()) {
    hide();
    return;
  }
  // Outside the control where its parent leaves room, else cut at the parent's edge.
  const QRect room = parentWidget()->rect();
  QRect box =
      QRect(target->mapTo(parentWidget(), QPoint()), target->size()).adjusted(-kOutset, -kOutset, kOutset, kOutset);
  box = box.intersected(room);
  setGeometry(box);
  raise();
  show();
  update();
}

void FocusRing::paintEvent(QPaintEvent*) {
  if (!target_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2);
  const QVariant asked = target_->property("focusRingRadius");
  const qreal radius = asked.isValid() ? asked.toReal() + kOutset : std::min(box.height() / 2, qreal(16 + kOutset));
  p.setPen(QPen(AppPalette::of(this).focusRing, kWidth));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, std::min(radius, box.height() / 2), std::min(radius, box.height() / 2));
}

}  // namespace vemba
#include "moc_focus_ring.cpp"
