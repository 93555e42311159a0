#pragma once

#include <QPointer>
#include <QVariant>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/completer.h"

#include "core/ui/animation_controller.h"
#include "core/ui/overlay_layer.h"

namespace vemba {

class OverlayBackdrop;

// A modal dialog or bottom sheet in the overlay layer: a dimming barrier over the page with the content
// on it. A click on the barrier outside the content, or Escape, dismisses it (no result); `close` ends
// it with a result. The result is delivered exactly once, also when the route is destroyed unclosed.
class ModalRoute : public OverlayEntry {
  Q_OBJECT

public:
  enum class Kind { dialog, sheet };

  ModalRoute(QWidget* content, Kind kind);
  ~ModalRoute() override;

  // The route that holds the widget, or nullptr.
  static ModalRoute* of(const QWidget* widget);

  QWidget* content() const { return content_; }
  Kind kind() const { return kind_; }
  bool isClosed() const { return closed_; }

  void close(const QVariant& result = {});
  void dismiss() { finish(std::nullopt); }

  void layoutIn(const QRect& area) override;
  bool handleBack() override {
    if (closed_) return false;
    dismiss();
    return true;
  }
  // The result: a value, or nothing when dismissed.
  Future<std::optional<QVariant>> result() const { return result_.future(); }

  // Shows the content in the overlay layer of the context's window and completes with the result it was
  // closed with (nothing when dismissed, or when there is no overlay layer).
  static QCoro::Task<std::optional<QVariant>> show(const QWidget* context, QWidget* content, Kind kind);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void finish(std::optional<QVariant> result);
  void place();
  int wantedHeight(int width) const;

  Completer<std::optional<QVariant>> result_;
  QPointer<QWidget> content_;
  // The control the keyboard was on when the route opened (the one that opened it): it has the focus
  // back when the route closes.
  QPointer<QWidget> returnFocus_;
  Kind kind_;
  AnimationController motion_;
  OverlayBackdrop* backdrop_ = nullptr;
  QRect area_;
  bool closed_ = false;
  bool pressedOutside_ = false;
};

}  // namespace vemba
