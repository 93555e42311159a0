/*
 * Builds the WhatsApp part of the route tree, with the link page as parent of the chat picker and
 * the new-chats page. Screens come from factories, so none is created until its route asks for it.
 */
#include "features/whatsapp/presentation/whatsapp_routes.h"

#include "features/whatsapp/presentation/whatsapp_chats_screen.h"
#include "features/whatsapp/presentation/whatsapp_link_screen.h"
#include "features/whatsapp/presentation/whatsapp_new_chats_screen.h"

namespace vemba {
namespace {

// Patterns are single segments joined through nesting: "new" inside "whatsapp" becomes
// "/apps/whatsapp/new".
Route pushed(QString pattern, ScreenFactory screen, QList<Route> children = {}) {
  Route r;
  r.pattern = std::move(pattern);
  r.screen = std::move(screen);
  r.kind = PageKind::pushed;
  r.children = std::move(children);
  return r;
}

}  // namespace

Route whatsAppRoute() {
  Route chats = pushed(QStringLiteral("chats"), [](const ScreenContext& c) -> QWidget* {
    return new WhatsAppChatsScreen(c.container(), &c.router);
  });
  Route fresh = pushed(QStringLiteral("new"), [](const ScreenContext& c) -> QWidget* {
    return new WhatsAppNewChatsScreen(c.container(), &c.router);
  });
  return pushed(
      QStringLiteral("whatsapp"),
      [](const ScreenContext& c) -> QWidget* { return new WhatsAppLinkScreen(c.container(), &c.router); },
      {chats, fresh});
}

}  // namespace vemba
