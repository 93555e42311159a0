#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/conversations/domain/media_ref.h"

namespace vemba {

// What the thread hands to its composer: the three ways to send.
struct ThreadComposerActions {
  std::function<void(QString)> send;
  std::function<void(QCoro::Task<std::optional<QString>>)> sendVoice;
  std::function<void(QString, QList<MediaRef>)> sendWithMedia;
};

// What the thread decides about its composer on every rebuild.
struct ThreadComposerLook {
  bool callOffered = false;
  QString hint;
  std::optional<QString> note;
  bool enabled = true;
  bool operator==(const ThreadComposerLook&) const = default;
};

// The composer at the bottom of a thread, as the thread screen sees it.
class ThreadComposerSlot : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  virtual void setLook(const ThreadComposerLook& look) = 0;
  virtual void focusField() = 0;

signals:
  void focusLost();
};

// The thread's composer.
ThreadComposerSlot* makeThreadComposer(QString conversationId, ThreadComposerActions actions, QWidget* parent);

}  // namespace vemba
