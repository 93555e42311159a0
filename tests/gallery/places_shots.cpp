// Saved places: the places page (list and empty), the place sheet with search suggestions and a pinned
// address, and the "Deliver to" sheet with the current location named.

#include <QLineEdit>
#include <QTest>

#include "core/async/fire_and_log.h"
#include "features/location/presentation/live_location.h"
#include "features/places/presentation/place_sheet.h"
#include "features/places/presentation/places_notifier.h"
#include "features/places/presentation/places_screen.h"
#include "features/settings/presentation/delivery_target.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/places_backend.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

struct PlacesShotWindow {
  // The container is built from the overrides of `services`, which is declared earlier and so
  // already exists. The backend is filled and connected to the HTTP client here, before show()
  // puts a screen in the window that could ask for places.
  explicit PlacesShotWindow(QSize size, bool seeded = true) : window(size), container(services.overrides()) {
    if (seeded) {
      backend.seedUsual();
      // Added to the usual places so the list also has an entry with a note.
      backend.seed(Json{{"label", "Gym"}, {"emoji", "🏋️"}, {"address", "Cult, 100 Feet Road, HAL 2nd Stage"},
                        {"area", "Indiranagar"}, {"city", "Bengaluru"}, {"note", "Evenings only"}});
    }
    backend.serveOn(*services.http);
    services.location->access_ = LocationAccess::granted;
    container.attachTo(&window.window);
  }
  QWidget* show(QWidget* screen) { return gallery::fillPage(window.page, screen); }
  // The order is needed: the container uses the services and is attached to the window, so it is
  // declared after both and destroyed before them.
  test::SignedInServices services;
  PlacesBackend backend;
  test::OverlayWindow window;
  Container container;
};

VEMBA_SHOT(placesList) {
  // Each width gets its own window, container and backend, so the second picture takes nothing
  // over from the first.
  for (const int width : {480, 360}) {
    PlacesShotWindow w(QSize(width, 800));
    w.show(new PlacesScreen(w.container));
    shot.clock.advance(400ms);
    shot.save(&w.window.window, QStringLiteral("places-list-%1").arg(width));
  }
}

VEMBA_SHOT(placesEmpty) {
  PlacesShotWindow w(QSize(480, 700), false);
  w.show(new PlacesScreen(w.container));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("places-empty"));
}

VEMBA_SHOT(placeSheet) {
  PlacesShotWindow w(QSize(480, 1100));
  QWidget* page = w.show(new PlacesScreen(w.container));
  shot.clock.advance(400ms);
  // Read after the page has had 400 ms to load its places; the sheet then opens on the default
  // place instead of an empty one.
  const std::optional<Place> home = w.container.read(defaultPlaceProvider);
  fireAndLog(showPlaceSheet(page, home), QStringLiteral("gallery sheet"));
  shot.clock.advance(400ms);
  // Searched from the window because the sheet lies over the page. Without the field the picture
  // is still saved, just without suggestions.
  if (auto* field = w.window.window.findChild<QLineEdit*>(QStringLiteral("address-search"))) {
    field->setFocus();
    // Real key events, so the search starts as it does from typing; the step of the clock that
    // follows gives the suggestions time to arrive.
    QTest::keyClicks(field, QStringLiteral("12th main"));
  }
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("place-sheet"));
}

VEMBA_SHOT(deliverToSheet) {
  PlacesShotWindow w(QSize(480, 800));
  QWidget* page = w.show(new PlacesScreen(w.container));
  // The location is shared before the picker opens, so the sheet can name it.
  fireAndLog(w.container.read(liveLocationProvider.notifier())->shareNow(), QStringLiteral("gallery share"));
  shot.clock.advance(400ms);
  w.container.read(deliveryPickerProvider)->show(page);
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("deliver-to-sheet"));
}

}  // namespace
}  // namespace vemba
