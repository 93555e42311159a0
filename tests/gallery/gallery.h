#pragma once

// The gallery: a program (target vemba_gallery, or scripts/screenshots) that draws components and
// screens in both themes and writes build/<preset>/screenshots/<name>-<light|dark>.png for a person to
// look at. It asserts nothing; what a component must do is tested in tests/.
//
// Adding a picture: a file tests/gallery/<area>_shots.cpp with
//
//   VEMBA_SHOT(threadScreen) {                       // runs once per theme, the theme already applied
//     shot.sheet("thread", [] { return new ThreadView(...); }, 420);   // a sample on a page, or
//     test::OverlayWindow host(QSize(420, 700));     // a whole window (FakeClock `shot.clock` is running)
//     shot.save(&host.window, "thread-window");
//   }

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vemba {
class FakeClock;
class FakeHttpClient;
class Override;
}  // namespace vemba

namespace vemba::gallery {

class Shot {
public:
  Shot(bool dark, FakeClock& clock) : clock(clock), dark_(dark) {}

  bool dark() const { return dark_; }
  // "<name>-light" or "<name>-dark".
  QString fileName(const QString& name) const;
  // Renders the widget at ratio 2 on the theme's background and writes it.
  QImage save(QWidget* widget, const QString& name) const;
  // Writes <name>-<theme>-a11y.txt: the accessibility tree under `widget` as assistive tools are given it
  // (role, name, description, value; shown objects only), one object a line, indented by depth.
  void saveAccessibility(QWidget* widget, const QString& name) const;
  // Puts build()'s widget on a page-coloured sheet `width` wide with a 20 px margin and writes it.
  QImage sheet(const QString& name, const std::function<QWidget*()>& build, int width = 380) const;

  // Virtual time for the picture: advance it to let animations end.
  FakeClock& clock;

private:
  bool dark_;
};

bool addShot(const char* id, void (*run)(Shot&));

// What a shot's container needs for widgets that call the service: the fake client (answering only what a
// shot tells it), a token, the base address and a signed-in user "u1".
std::vector<Override> serviceOverrides(const std::shared_ptr<FakeHttpClient>& http);

// Lays `screen` over the whole of a window's page and shows both; gives the screen back.
QWidget* fillPage(QWidget* page, QWidget* screen);

}  // namespace vemba::gallery

#define VEMBA_SHOT(id)                                                                           \
  static void id##Shot(::vemba::gallery::Shot& shot);                                            \
  [[maybe_unused]] static const bool id##Registered = ::vemba::gallery::addShot(#id, &id##Shot); \
  static void id##Shot([[maybe_unused]] ::vemba::gallery::Shot& shot)
