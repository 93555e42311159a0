#pragma once

#include <QRect>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/discover/data/discover_api.h"
#include "features/discover/domain/discover_feed.h"

namespace vemba {

// The discover feed of the signed-in user. Saving is optimistic and rolled back on failure.
class DiscoverNotifier : public AsyncNotifier<DiscoverFeed> {
public:
  QCoro::Task<DiscoverFeed> build() override;

  // Loads again and waits for that load.
  QCoro::Task<> refresh();
  // Saves an unsaved idea, unsaves a saved one. A second toggle of the same id while the first is
  // under way does nothing; a failure is rolled back on the current feed and raised.
  QCoro::Task<> toggleSave(QString id);

private:
  QSet<QString> inFlight_;
};

extern const NotifierProvider<DiscoverNotifier> discoverProvider;

// Hands a text to the desktop's share target; the anchor is the control that asked, when known.
using DiscoverSharer = std::function<QCoro::Task<>(QString text, std::optional<QRect> anchor)>;
extern const Provider<DiscoverSharer> discoverSharerProvider;

}  // namespace vemba
