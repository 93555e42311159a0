/*
 * Walks the chat list page by page, cache first and service second, and counts followed chats to
 * know when it may stop.
 */
#include "features/whatsapp/data/followed_chats.h"

#include <algorithm>

namespace vemba {

QCoro::Task<bool> FollowedChats::walk(std::shared_ptr<WhatsAppLinkApi> api, std::shared_ptr<WaChatCache> cache,
                                      int followed, std::function<void(const WaChatPage&)> onPage,
                                      Lifetime::Guard alive) {
  // Shared by both tabs: when all 3 of 3 turn up among the contacts, no groups page is read. With
  // `followed` at 0 nothing is read.
  int seen = 0;
  for (WaTab tab : WaTabs::all) {
    std::optional<QString> cursor;
    for (int pages = 0; seen < followed && pages < kMaxPagesPerTab; ++pages) {
      std::optional<WaChatPage> page = cache->page(tab, cursor);
      if (!page) {
        WaChatPage fetched = co_await api->chats(tab, cursor);
        // Tested right after the await, before the cache or the callback is touched.
        if (!alive) co_return false;
        cache->put(tab, fetched, cursor);
        page = std::move(fetched);
      }
      if (onPage) onPage(*page);
      seen += int(std::count_if(page->items.begin(), page->items.end(), [](const WaChat& c) { return c.selected; }));
      if (!page->next) break;
      cursor = page->next;
    }
  }
  co_return bool(alive);
}

}  // namespace vemba
