#pragma once

#include <QSize>

#include <functional>
#include <memory>
#include <vector>

#include "core/container/container.h"
#include "core/navigation/router.h"
#include "core/utils/json.h"
#include "support/overlay_window.h"
#include "support/signed_in_container.h"

namespace vemba::test {

// Who the router sees: the redirects send each to their own screens.
enum class Who { signedIn, signedOut, waitlisted, newUser };

// A message of conversation "c1", said at 08:<minute> UTC on 11 June 2025.
Json said(const char* id, const char* role, const char* text, int minute);

// A signed-in user with a few conversations, one of them ("c1") with replies and an approval waiting;
// notification preferences, an invitation, a linked WhatsApp account, a record or two in each settings
// list and a finished call ("k5") with everything its page shows.
void scriptBusyBackend(FakeHttpClient& http);

// The app's router in a window of its own, for one kind of user, over a FakeHttpClient scripted by
// scriptBusyBackend (a FakeClock must be running).
// Attaches the container to the window and shows its router's view over the window's page.
std::shared_ptr<Router> showRouterIn(Container& container, OverlayWindow& window);

struct RoutedWindow {
  // `extra` overrides go in after the window's own (a test's fake link opener, say); `script` replies
  // over scriptBusyBackend's before anything is read.
  RoutedWindow(Who who, QSize size, std::vector<Override> extra = {}, std::function<void(FakeHttpClient&)> script = {});
  ~RoutedWindow();
  RoutedWindow(const RoutedWindow&) = delete;
  RoutedWindow& operator=(const RoutedWindow&) = delete;
  void resize(QSize size);

  SignedInServices services;
  OverlayWindow window;
  Container container;
  std::shared_ptr<Router> router;

private:
  std::vector<Override> overrides(Who who, std::vector<Override> extra, const std::function<void(FakeHttpClient&)>& script);
};

}  // namespace vemba::test
