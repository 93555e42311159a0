#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace vemba {

class OverlayLayer;

enum class ToastKind { success, error, info, notice };

QString toString(ToastKind kind);

// The single toast of the window: a small pill at the top that reports the outcome of an action. A new
// toast replaces the one on screen at once.
class VembaToast {
public:
  // A widget with this property set to true is kept clear by toasts, like the page's controls.
  static constexpr const char* kKeepClear = "vembaToastKeepsClear";
  static constexpr int displayMs = 2600;
  static constexpr int errorDisplayMs = 4200;
  static constexpr int enterMs = 260;
  static constexpr int leaveMs = 200;
  static inline const QString fallbackError = QStringLiteral("Something went wrong. Try again.");

  // Shows in the overlay layer of the context's window; without one, shows nothing.
  static void show(const QWidget* context, const QString& message, ToastKind kind = ToastKind::info);
  static void showIn(OverlayLayer* overlay, const QString& message, ToastKind kind = ToastKind::info);
  static void error(const QWidget* context, const QString& message) { show(context, message, ToastKind::error); }
  static void success(const QWidget* context, const QString& message) { show(context, message, ToastKind::success); }
  // Removes the toast on screen at once, without animation.
  static void hide();

  // The toast view on screen (entering, visible or leaving), or nullptr.
  static QWidget* current();
};

// Reports a failed user action: an error toast with describeError's sentence for the error. From a catch
// block: showError(this, std::current_exception()). An Aborted (work stopped on purpose) shows nothing.
void showError(const QWidget* context, const std::exception_ptr& error);
void showError(const QWidget* context, const std::exception& error);
void showMessage(const QWidget* context, const QString& message, ToastKind kind = ToastKind::info);

}  // namespace vemba
