#pragma once

#include <QString>
#include <QWidget>

#include "core/container/watcher.h"
#include "features/conversations/presentation/thread_notifier.h"

class QLabel;
class QPlainTextEdit;
namespace vemba { class ChatCallComposer; }
class QPushButton;
class QStackedLayout;

namespace vemba {

class Container;
class VirtualList;

enum class ThreadLayout { chat, group };

// One conversation: header, the message list (newest at the bottom) and the composer.
class ThreadScreen : public QWidget {
  Q_OBJECT
public:
  ThreadScreen(QString conversationId, ThreadLayout layout = ThreadLayout::chat, bool atStart = false,
               QWidget* parent = nullptr);
  ~ThreadScreen() override;

  const QString& conversationId() const { return id_; }
  VirtualList* list() const { return list_; }
  ChatCallComposer* composer() const { return composer_; }
  // The list's keys, newest first.
  const QStringList& keys() const { return keys_; }
  // Whether the list (not the loader or the error) is shown.
  bool showsList() const;
  QWidget* errorView() const { return error_; }

  static QString titleOf(const ThreadState& state);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void rebuild();
  void onThread(const ThreadState& next);
  void fillRow(QWidget* row, int index);

  QString id_;
  ThreadLayout layout_;
  bool atStart_;
  Container* marked_ = nullptr;
  bool started_ = false;
  ThreadState shown_;       // the layout state of the last rebuild
  QStringList keys_;        // newest first (the list is reversed)
  QHash<QString, int> at_;  // key -> index in shown_.messages
  QString streamingText_;
  QLabel* title_;
  QStackedLayout* body_;
  QWidget* loading_;
  QWidget* error_ = nullptr;
  VirtualList* list_;
  ChatCallComposer* composer_;
  Watcher watcher_{this, [this] { rebuild(); }};
};

}  // namespace vemba
