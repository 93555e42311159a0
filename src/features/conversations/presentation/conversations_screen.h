#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/container/watcher.h"
#include "core/widgets/async_view.h"
#include "features/conversations/domain/conversation.h"

class QStackedLayout;

namespace vemba {

class RoundIconButton;
class Router;
class VirtualList;

// "/chats": every conversation as a tile, newest first; refreshed by its button or F5, a tile's
// context menu renames or deletes it. Named "conversations-screen".
class ConversationsScreen : public QWidget {
  Q_OBJECT
public:
  ConversationsScreen(Container& container, Router* router, QWidget* parent = nullptr);

  VirtualList* list() const { return list_; }
  AsyncShown shown() const;
  bool showsEmpty() const;
  const QList<Conversation>& conversations() const { return items_; }
  RoundIconButton* refreshButton() const { return refresh_; }
  // Fetches the list again (the button and F5); a second ask while one runs is ignored.
  void refreshNow();

private:
  void rebuild();
  void fill(const QList<Conversation>& items);
  void enterTiles();
  void fillRow(QWidget* row, int index) const;
  void open(const QString& id);

  bool refreshing_ = false;
  bool entered_ = false;
  QList<Conversation> items_;
  RoundIconButton* refresh_;
  AsyncView<QList<Conversation>>* view_;
  QStackedLayout* body_;
  VirtualList* list_;
  QWidget* listPage_;
  QWidget* empty_;
  QPointer<Router> router_;
  Watcher watcher_;
};

}  // namespace vemba
