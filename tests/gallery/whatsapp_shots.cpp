// The linked WhatsApp account in a 430×900 window: the intro, the code (live and spent), the account as
// linked, logged out and restricted, the chat picker at a cap while chats still come in, and the new
// chats with the followed ones that make room.

#include <QAbstractButton>
#include <QLineEdit>

#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/whatsapp_backend.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// Holds a window, its backend and the shot's clock for one run of pictures. The window is made in
// open(), so the backend can be filled first; click() and window() dereference it and need open()
// before them.
struct WaWindow {
  explicit WaWindow(FakeClock& clock) : clock(clock) {}

  void open(const char* location) {
    if (!w) {
      w = std::make_unique<test::RoutedWindow>(test::Who::signedIn, QSize(430, 900));
      // The backend is attached before the first go(), so the page finds it there when it loads.
      backend.serveOn(*w->services.http);
    }
    w->router->go(QString::fromLatin1(location));
    clock.advance(800ms);
  }
  void click(const char* name) {
    // Hidden buttons with the same name are passed over, and no match is not an error. The loop
    // stops after the click because the click may delete other buttons in the list.
    for (auto* button : w->window.window.findChildren<QAbstractButton*>(QString::fromLatin1(name)))
      if (button->isVisible()) {
        button->click();
        break;
      }
    clock.advance(800ms);
  }
  QWidget* window() { return &w->window.window; }

  FakeClock& clock;
  WhatsAppBackend backend;
  std::unique_ptr<test::RoutedWindow> w;
};

// Ids start at c1 and names repeat after twelve: i = 12 gives c13, Asha Rao again, but with its
// own number ending in 12352.
void friends(WhatsAppBackend& backend, int contacts) {
  const char* names[] = {"Asha Rao", "Bilal Khan", "Chen Wei", "Divya Nair", "Esther Park", "Farid Haddad",
                         "Gita Menon", "Hiro Sato", "Ines Duarte", "Jonah Weiss", "Kavya Iyer", "Leo Marsh"};
  for (int i = 0; i < contacts; ++i)
    backend.addContact(QStringLiteral("c%1").arg(i + 1), QString::fromLatin1(names[i % 12]),
                       QStringLiteral("9198450%1").arg(12340 + i));
}

VEMBA_SHOT(whatsappLink) {
  {
    // Separate blocks give the two runs a window and backend of their own, while the clock is
    // shared and keeps its time.
    WaWindow wa(shot.clock);
    wa.open("/apps/whatsapp");
    shot.save(wa.window(), QStringLiteral("whatsapp-intro"));
    wa.click("wa-intro-continue");
    if (auto* phone = wa.window()->findChild<QLineEdit*>(QStringLiteral("wa-phone"))) phone->setText(QStringLiteral("+91 98450 12345"));
    shot.clock.advance(300ms);
    wa.click("wa-get-code");
    // With the 800 ms that click() adds, the code is pictured 17.8 seconds after it was asked for.
    shot.clock.advance(17s);
    shot.save(wa.window(), QStringLiteral("whatsapp-code"));
  }
  {
    WaWindow wa(shot.clock);
    // Set before the code is requested; having no lifetime is what gives the spent state here.
    wa.backend.setCodeLifetime(std::nullopt);
    wa.open("/apps/whatsapp");
    wa.click("wa-intro-continue");
    if (auto* phone = wa.window()->findChild<QLineEdit*>(QStringLiteral("wa-phone"))) phone->setText(QStringLiteral("+91 98450 12345"));
    shot.clock.advance(300ms);
    wa.click("wa-get-code");
    shot.save(wa.window(), QStringLiteral("whatsapp-code-expired"));
  }
  struct Manage {
    const char* name;
    Json link;
  };
  const Manage states[] = {
      {"whatsapp-manage-connected",
       Json{{"status", "connected"}, {"phone", "+91 98450 12345"}, {"linkedAt", "2025-06-01T09:00:00Z"}, {"selectedChats", 4}}},
      {"whatsapp-manage-logged-out", Json{{"status", "logged_out"}, {"linkedAt", "2025-06-01T09:00:00Z"}}},
      {"whatsapp-manage-banned",
       Json{{"status", "banned"}, {"linkedAt", "2025-06-01T09:00:00Z"}, {"phone", "+91 98450 12345"},
            {"reason", "WhatsApp flagged unusual activity on this number."}}},
  };
  for (const Manage& m : states) {
    // A new window per state lets the link be set before the page first loads.
    WaWindow wa(shot.clock);
    wa.backend.setLink(m.link);
    wa.open("/apps/whatsapp");
    shot.save(wa.window(), QString::fromLatin1(m.name));
  }
}

VEMBA_SHOT(whatsappPicker) {
  WaWindow wa(shot.clock);
  friends(wa.backend, 5);
  wa.backend.addGroup("g1", "Flat 4B neighbours", 38);
  wa.backend.addGroup("g2", "Saturday football", 14);
  // The id and name match the fourth contact from friends(), so the new chat is also one of the
  // listed people.
  wa.backend.addNewChat("c4", "Divya Nair", false, false, 3);
  wa.backend.setLink(Json{{"status", "connected"}, {"maxContacts", 3}, {"maxGroups", 2}});
  // Three contacts reach maxContacts exactly, while one group out of two leaves room for another.
  wa.backend.follow({"c1", "c2", "c3", "g1"});
  wa.backend.setPageSize(20);
  wa.backend.setSyncing(true);
  wa.open("/apps/whatsapp/chats");
  shot.save(wa.window(), QStringLiteral("whatsapp-picker-cap"));
}

VEMBA_SHOT(whatsappNewChats) {
  WaWindow wa(shot.clock);
  friends(wa.backend, 10);
  QStringList followed;
  // Counts from 1 to match the ids friends() makes, so all ten contacts are followed and n1 to n3
  // are not.
  for (int i = 1; i <= 10; ++i) followed << QStringLiteral("c%1").arg(i);
  wa.backend.follow(followed);
  wa.backend.setLink(Json{{"status", "connected"}});
  wa.backend.addNewChat("n1", "Maya Fernandes", false, false);
  wa.backend.addNewChat("n2", "Nikhil Joshi", false, false);
  wa.backend.addNewChat("n3", "School parents", true, false);
  wa.open("/apps/whatsapp/new");
  shot.save(wa.window(), QStringLiteral("whatsapp-new-chats"));
}

}  // namespace
}  // namespace vemba
