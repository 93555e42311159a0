/*
 * Decides whether transparent windows can be drawn, taking a test's fixed answer first, then
 * asking the X server, and otherwise assuming yes. Nothing is cached, so the answer follows a
 * compositor that starts or stops while the app runs.
 */
#include "core/platform/window_compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace vemba {
namespace {

std::optional<bool>& forTest() {
  static std::optional<bool> value;
  return value;
}

#if QT_CONFIG(xcb)
// The compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool x11CompositorRuns(xcb_connection_t* connection) {
  int screen = 0;
  const char* display = std::getenv("DISPLAY");
  if (display) {
    const QByteArray name(display);
    const int dot = name.lastIndexOf('.');
    // A dot counts as the screen separator only after the last colon: ":0.1" gives screen 1, while
    // in "my.host:0" the dot belongs to the host name and the screen stays 0.
    if (dot > name.lastIndexOf(':')) screen = name.mid(dot + 1).toInt();
  }
  const QByteArray atomName = "_NET_WM_CM_S" + QByteArray::number(screen);
  // The 1 asks only for an existing atom: if nobody ever interned the name, the reply holds
  // XCB_ATOM_NONE and no compositor can own it. Replies are allocated by xcb and must be freed
  // here.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, atomName.size(), atomName.constData()), nullptr);
  if (!atom) return false;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
  if (!owner) return false;
  const bool runs = owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return runs;
}
#endif

}  // namespace

bool translucentWindowsShow() {
  if (forTest()) return *forTest();
#if QT_CONFIG(xcb)
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    if (xcb_connection_t* connection = x11->connection()) return x11CompositorRuns(connection);
#endif
  return true;
}

void setTranslucentWindowsShowForTest(std::optional<bool> shows) { forTest() = shows; }

}  // namespace vemba
