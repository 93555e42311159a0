#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"

class QPushButton;

namespace vemba {

class AnimationController;
class PaletteText;

// The conversation's live workspace task above the composer: a spinner, what it is doing, its step and
// a Stop button. Shows nothing without a live task; growing in and out takes 200 ms, anchored at the
// bottom.
class WorkspaceProgressRow : public QWidget {
  Q_OBJECT
public:
  static constexpr int kAnimationMs = 200;

  WorkspaceProgressRow(Container& container, QString conversationId, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  void stop();
  void place();
  int cardHeight(int width) const;

  QString id_;
  Watcher watcher_;
  QWidget* card_;
  PaletteText* headline_;
  PaletteText* caption_;
  QPushButton* stop_;
  AnimationController* grow_;
  std::optional<QString> stopping_;
  std::optional<QString> shownTask_;
};

}  // namespace vemba
