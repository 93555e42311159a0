// What Vemba knows and the day: the know-you section on both tabs, a world area page with a unit open,
// the day map with a mixed timeline, the empty day with the connect block, and the add-to-day sheet.

#include <QTest>

#include "features/daymap/presentation/day_map_screen.h"
#include "features/inputs/presentation/inputs_screen.h"
#include "features/profile/presentation/know_you_section.h"
#include "features/profile/presentation/world_area_screen.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/know_you_backend.h"
#include "support/overlay_window.h"
#include "support/settings_backend.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// KnowYouShotWindow fills this day and the next, 11 and 12 June. A shot of another day needs its
// own setDay().
const QDate kShotDay(2025, 6, 11);

// A window whose services answer from seeded settings and know-you data. Members are built in the
// order they are declared, so `services` must stay above `container`, whose initialiser reads it.
// Replies are set in the constructor, before show() is given a screen.
struct KnowYouShotWindow {
  explicit KnowYouShotWindow(QSize size) : window(size), container(services.overrides()) {
    services.http->on("GET", "/v1/apps", FakeHttpClient::Reply::json(Json{{"items", Json::array()}}));
    settings.serveOn(*services.http);
    settings.seed(SettingsBackend::List::memories,
                  Json{{"id", "m1"}, {"text", "Prefers aisle seats on short flights"}, {"createdAt", "2025-06-11T06:00:00Z"}});
    settings.seed(SettingsBackend::List::memories, Json{{"id", "m2"}, {"text", "Takes coffee with oat milk"}});
    backend.serveOn(*services.http);
    backend.seedUsual();
    backend.setDay(kShotDay, KnowYouBackend::mixedDay(kShotDay));
    backend.setDay(kShotDay.addDays(1), KnowYouBackend::freeDay(kShotDay.addDays(1)));
    container.attachTo(&window.window);
  }
  // Returns the very pointer it was given, which is why callers may cast it back to the screen
  // type they passed in.
  QWidget* show(QWidget* screen) { return gallery::fillPage(window.page, screen); }
  test::SignedInServices services;
  SettingsBackend settings;
  KnowYouBackend backend;
  test::OverlayWindow window;
  Container container;
};

VEMBA_SHOT(knowYouSection) {
  // Each pair is a tab and a width, with a new window for each. The pair {1, 360} gives
  // know-you-world-360, plus the theme.
  for (const auto& [tab, width] : {std::pair{0, 430}, {1, 430}, {0, 360}, {1, 360}}) {
    KnowYouShotWindow w(QSize(width, 1500));
    w.show(new InputsScreen(w.container, nullptr));
    shot.clock.advance(600ms);
    if (auto* section = w.window.window.findChild<KnowYouSection*>()) section->selectTab(tab);
    shot.clock.advance(600ms);
    shot.save(&w.window.window,
              (tab == 0 ? QStringLiteral("know-you-learned-") : QStringLiteral("know-you-world-")) + QString::number(width));
  }
}

VEMBA_SHOT(worldAreaPage) {
  for (const int width : {430, 360}) {
    KnowYouShotWindow w(QSize(width, 1300));
    w.show(new WorldAreaScreen(w.container, nullptr, QStringLiteral("food")));
    shot.clock.advance(600ms);
    // The unit is looked up by object name after the first 600 ms. If it isn't there, the page is
    // still saved, with no unit opened.
    if (auto* unit = w.window.window.findChild<WorldUnitCard*>(QStringLiteral("world-unit-1"))) unit->click();
    shot.clock.advance(600ms);
    shot.save(&w.window.window, QStringLiteral("world-area-%1").arg(width));
  }
}

VEMBA_SHOT(dayMapPage) {
  for (const int width : {430, 360}) {
    KnowYouShotWindow w(QSize(width, 1100));
    w.show(new DayMapScreen(w.container, nullptr));
    shot.clock.advance(600ms);
    shot.save(&w.window.window, QStringLiteral("day-map-%1").arg(width));
  }
  KnowYouShotWindow w(QSize(430, 860));
  auto* screen = static_cast<DayMapScreen*>(w.show(new DayMapScreen(w.container, nullptr)));
  shot.clock.advance(600ms);
  // One step forward reaches the day seeded with freeDay(), for the picture of an empty day.
  if (screen) screen->moveBy(1);
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("day-map-empty"));
}

VEMBA_SHOT(addToDaySheet) {
  KnowYouShotWindow w(QSize(430, 860));
  auto* screen = static_cast<DayMapScreen*>(w.show(new DayMapScreen(w.container, nullptr)));
  shot.clock.advance(600ms);
  if (screen) screen->addToDay();
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("add-to-day-sheet"));
  // The same window serves both pictures, so the sheet must be saved before this click fills it
  // in. The chip is sought from the window down, so it is found whether the sheet belongs to the
  // screen or to the window.
  if (auto* chip = w.window.window.findChild<QAbstractButton*>(QStringLiteral("day-add-example-0"))) chip->click();
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("add-to-day-sheet-filled"));
}

}  // namespace
}  // namespace vemba
