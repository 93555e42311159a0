#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

#include "core/async/lifetime.h"
#include "core/container/watcher.h"
#include "features/whatsapp/domain/new_chats_plan.h"

class QVBoxLayout;

namespace vemba {

class PaletteText;
class PillButton;
class Router;
class StyledText;
class VirtualColumn;
class WaChatRow;

// "/apps/whatsapp/new": the chats the service found new. The user ticks the ones the assistant should
// read; what would take a tab past its cap makes room by letting followed chats go (the user may swap
// which). "Add" sends the followed chats that stay and the ticked new ones and opens the catch-up chat;
// "Not now" dismisses the offer.
class WhatsAppNewChatsScreen : public QWidget {
  Q_OBJECT
public:
  WhatsAppNewChatsScreen(Container& container, Router* router, QWidget* parent = nullptr);

  bool busy() const { return busy_; }
  const QSet<QString>& chosen() const { return chosen_; }

private:
  void rebuild();
  void showFrame(const QString& key, std::exception_ptr error);
  void buildContent();
  void refreshContent();
  void findFollowed(const WhatsAppLink& link);
  void fillNewRow(WaChatRow* row, const WaChat& chat);
  void tapNew(const WaChat& chat);
  void swap(const WaChat& chat);
  void add();
  void notNow();
  // An action failed: its error shows and the buttons come back.
  void failed(std::exception_ptr error);
  NewChatsPlan plan() const;

  Watcher watcher_;
  QPointer<Router> router_;
  Lifetime lifetime_;
  QWidget* page_ = nullptr;
  QString shownKey_;

  QList<WaChat> newChats_;
  QList<WaChat> followed_;
  WaCaps caps_;
  bool filled_ = false;
  QSet<QString> chosen_;
  QSet<QString> letGo_;
  bool busy_ = false;

  // Followed chats found from the chat list when the link leaves them out.
  bool finding_ = false;
  std::optional<QList<WaChat>> found_;
  std::exception_ptr findError_;

  StyledText* title_ = nullptr;
  PaletteText* count_ = nullptr;
  VirtualColumn* newRows_ = nullptr;
  QList<WaChat> shownChats_;
  QWidget* room_ = nullptr;
  QStringList roomKeys_;
  QHash<QString, WaChatRow*> roomRows_;
  PillButton* later_ = nullptr;
  PillButton* add_ = nullptr;
};

}  // namespace vemba
