#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/container/watcher.h"
#include "core/widgets/async_view.h"
#include "features/conversations/domain/conversation.h"

class QStackedLayout;

namespace vemba {

class PaletteText;
class Router;
class RoundIconButton;
class SearchPill;
class VirtualList;

// "/intents": the conversations as intents, with a search over their titles, last messages and
// categories. Refreshed by its button or F5; a row's context menu renames or deletes it.
// Named "intents-screen".
class IntentsScreen : public QWidget {
  Q_OBJECT
public:
  IntentsScreen(Container& container, Router* router, QWidget* parent = nullptr);

  VirtualList* list() const { return list_; }
  SearchPill* search() const { return search_; }
  AsyncShown shown() const;
  // The conversations that pass the search, in list order.
  const QList<Conversation>& matches() const { return matches_; }
  bool showsEmpty() const;
  // The "No intents match …" line, or nothing when it is not shown.
  std::optional<QString> noMatchText() const;
  void refreshNow();

private:
  void rebuild();
  void fill(const QList<Conversation>& items);
  void applySearch();
  void fillRow(QWidget* row, int index) const;
  void open(const QString& id);
  void goTo(const QString& location);

  bool refreshing_ = false;
  QString query_;
  QList<Conversation> items_;
  QList<Conversation> matches_;
  RoundIconButton* refresh_;
  SearchPill* search_;
  AsyncView<QList<Conversation>>* view_;
  QStackedLayout* body_;
  VirtualList* list_;
  QWidget* listPage_;
  QWidget* empty_;
  QWidget* noMatch_;
  PaletteText* noMatchText_;
  QPointer<Router> router_;
  Watcher watcher_;
};

// What the intents page shows with no intents at all: a target, a line and "New Intent".
class EmptyIntents : public QWidget {
  Q_OBJECT
public:
  explicit EmptyIntents(QWidget* parent = nullptr);

signals:
  void newIntentRequested();
};

}  // namespace vemba
