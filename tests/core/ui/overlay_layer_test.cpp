#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "core/async/scheduler.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_layer.h"

namespace vemba {
namespace {

// Blurred backdrops take a new capture on this signal, so it must fire for a new page, once per turn,
// and never for an overlay entry itself.
TEST(OverlayLayerTest, PageChangedFiresOncePerTurnForNewPagesOnly) {
  QWidget host;
  host.resize(300, 200);
  auto* layer = OverlayLayer::install(&host);
  int changes = 0;
  QObject::connect(layer, &OverlayLayer::pageChanged, [&] { ++changes; });

  layer->insert(new OverlayEntry());
  Scheduler::drain();
  EXPECT_EQ(changes, 0);

  new QLabel(QStringLiteral("page one"), &host);
  new QLabel(QStringLiteral("page two"), &host);
  EXPECT_EQ(changes, 0);
  Scheduler::drain();
  EXPECT_EQ(changes, 1);

  new QLabel(QStringLiteral("page three"), &host);
  Scheduler::drain();
  EXPECT_EQ(changes, 2);
}

// A sheet takes the keyboard while it is open and gives it back to the control that opened it.
TEST(OverlayLayerTest, AClosedSheetGivesTheFocusBackToItsOpener) {
  QWidget host;
  host.resize(300, 400);
  OverlayLayer::install(&host);
  auto* opener = new QPushButton(QStringLiteral("Attach"), &host);
  auto* other = new QPushButton(QStringLiteral("Other"), &host);
  other->move(0, 60);
  host.show();
  QApplication::setActiveWindow(&host);
  for (const bool escape : {true, false}) {
    opener->setFocus(Qt::TabFocusReason);
    auto* content = new QWidget;
    auto* inside = new QPushButton(QStringLiteral("Close"), content);
    auto* route = new ModalRoute(content, ModalRoute::Kind::sheet);
    OverlayLayer::of(&host)->insert(route);
    inside->setFocus(Qt::TabFocusReason);
    if (escape)
      QTest::keyClick(route, Qt::Key_Escape);
    else
      route->close(QVariant(1));
    EXPECT_EQ(QApplication::focusWidget(), opener) << (escape ? "Escape" : "closed");
  }
}

}  // namespace
}  // namespace vemba
