#pragma once

#include <QAbstractButton>

#include <functional>

namespace vemba {

enum class ComposerAction { mic, send };

// The composer's round button: the mic or an up arrow in a 58 × 58 square; a ring while busy; taps
// only when enabled.
class ComposerActionButton : public QAbstractButton {
  Q_OBJECT
public:
  ComposerActionButton(ComposerAction action, std::function<void()> onTap, bool enabled, bool busy,
                       QWidget* parent = nullptr);

  void set(ComposerAction action, bool enabled, bool busy);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  ComposerAction action() const { return action_; }
  bool isBusy() const { return busy_; }
  bool tapsEnabled() const { return enabled_; }
  QSize sizeHint() const override { return QSize(58, 58); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  ComposerAction action_;
  std::function<void()> onTap_;
  bool enabled_;
  bool busy_;
};

}  // namespace vemba
