#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "core/async/scheduler.h"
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

}  // namespace
}  // namespace vemba
