#pragma once

#include <QSet>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "features/whatsapp/domain/chat_picker_state.h"

namespace vemba {

class WaChatCache;
class WhatsAppLinkApi;

// One visit of the chat picker: the shown tab's chats (the cached first page at once, then the
// service's), a quiet reload every 3 s while the service still imports the chat list, and the picked
// chats within the caps. When the link does not say which chats are followed, they are found from the
// chats' own flags before saving is offered. Built from the link on show; later link changes leave it be.
class ChatPickerNotifier : public Notifier<ChatPickerState> {
public:
  static constexpr Duration kQuietReload{3000};

  ChatPickerState build() override;

  // Loads the first page again and, while the picked chats are not all known, finds them.
  QCoro::Task<> retry();
  // Appends the next page (nothing while one loads, none is left, or after a failure).
  QCoro::Task<> loadMore();
  QCoro::Task<> retryMore();
  void toggle(const WaChat& chat);
  void setTab(WaTab tab);
  void search(const QString& text);
  // Follows the picked chats, in the order picked; the number the service kept. Failures are raised.
  QCoro::Task<int> save();

private:
  QCoro::Task<> load(bool quiet);
  QCoro::Task<WaChatPage> fetch(WaTab tab, std::optional<QString> cursor, QString query);
  QCoro::Task<> findPicked();
  QCoro::Task<> prefetchOther();
  void merge(const QList<WaChat>& chats);
  void update(const std::function<void(ChatPickerState&)>& change);

  std::shared_ptr<WhatsAppLinkApi> api_;
  std::shared_ptr<WaChatCache> cache_;
  int generation_ = 0;
  TimerHandle reload_;
  QSet<QString> touched_;
  int selectedChats_ = 0;
  bool linkCarriesPicked_ = false;
};

extern const NotifierProvider<ChatPickerNotifier> chatPickerProvider;

}  // namespace vemba
