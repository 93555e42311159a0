#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/container/watcher.h"
#include "core/ui/scoped_timer.h"
#include "features/whatsapp/domain/chat_picker_state.h"

namespace vemba {

class PaletteText;
class PillButton;
class Router;
class SearchPill;
class SegmentedPills;
class VirtualList;

// "/apps/whatsapp/chats": which chats of the linked account the assistant may read. Two tabs, a search,
// the chats page by page with a check each within the link's caps, and "Done" to save. The picker state
// lives while this page does (chatPickerProvider). Without a connected link it says why instead.
class WhatsAppChatsScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr Duration kSearchPause{350};

  WhatsAppChatsScreen(Container& container, Router* router, QWidget* parent = nullptr);

  VirtualList* list() const { return list_; }
  bool saving() const { return saving_; }

private:
  void rebuild();
  void buildPicker(const WhatsAppLink& link);
  void showPicker(const ChatPickerState& state);
  void showMessage(const QString& key, const AsyncValue<WhatsAppLink>& value);
  void clearPage();
  void back();
  void openMenu();
  void unlink();
  void save();
  void searchTyped(const QString& text);
  void stepFocus(const QString& chatKey, int delta);
  QWidget* createRow(QWidget* parent);
  void fillRow(QWidget* row, int index);

  Watcher watcher_;
  QPointer<Router> router_;
  QWidget* page_ = nullptr;
  QString shownKey_;

  // The picker's parts (while the link is connected).
  SegmentedPills* tabs_ = nullptr;
  SearchPill* search_ = nullptr;
  PaletteText* count_ = nullptr;
  QWidget* listArea_ = nullptr;
  QWidget* listNote_ = nullptr;
  QString listNoteKey_;
  VirtualList* list_ = nullptr;
  PillButton* done_ = nullptr;
  ScopedTimer searchTimer_;
  bool saving_ = false;

  // What the list shows now.
  ChatPickerState shown_;
  QHash<QString, int> unread_;
  enum class Tail { none, more, syncing };
  Tail tail_ = Tail::none;
};

}  // namespace vemba
