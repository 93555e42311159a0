#pragma once

#include <QPointer>
#include <QWidget>

class QApplication;

namespace vemba {

// The keyboard focus made visible: while the user moves through the controls with the keyboard, the
// focused control gets a ring in the palette's `focusRing`; a mouse press or touch hides it again (a click
// focuses without a ring). The ring is a sibling laid over the control, so painted controls need nothing of
// their own. Text fields already outline themselves in that colour and get no ring; a control that draws
// its own (the property focusRing = "own") neither. The property focusRingRadius sets the ring's corner
// radius when the control's shape is not a stadium or a 16-px rounded box.
class FocusRing : public QWidget {
  Q_OBJECT

public:
  // Installs the ring's watcher on the application once.
  static void install(QApplication& app);
  // The ring now shown, if any (for tests).
  static FocusRing* shown();
  // Whether the user is moving by keyboard (the ring shows on the next focus).
  static bool keyboardMode();

  QWidget* target() const { return target_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  friend class FocusRingWatcher;
  explicit FocusRing(QWidget* target);
  void follow();

  QPointer<QWidget> target_;
};

}  // namespace vemba
