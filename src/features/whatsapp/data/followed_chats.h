#pragma once

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "core/async/lifetime.h"
#include "features/whatsapp/data/wa_chat_cache.h"
#include "features/whatsapp/data/whatsapp_link_api.h"

namespace vemba {

// Reads the chat pages, contacts then groups, each from the cache when it holds it, until `followed`
// chats marked followed were seen or a tab runs out, at most kMaxPagesPerTab pages a tab. Every page read
// goes to `onPage`, and a fetched one into the cache. For when the link does not say which chats are
// followed. True when it went through; false when `alive` ended on the way (nothing is touched then).
// Failures are raised.
class FollowedChats {
public:
  static constexpr int kMaxPagesPerTab = 200;

  static QCoro::Task<bool> walk(std::shared_ptr<WhatsAppLinkApi> api, std::shared_ptr<WaChatCache> cache, int followed,
                                std::function<void(const WaChatPage&)> onPage, Lifetime::Guard alive);
};

}  // namespace vemba
