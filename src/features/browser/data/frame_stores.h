#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"

namespace vemba {

struct VembaFrameCacheManager {
  // "vemba_frames_" + the first 16 hex digits of the uid's SHA-256; "vemba_frames_signed_out" without one.
  static QString keyFor(const std::optional<QString>& uid);
};

// The per-user stores of browser-frame images. This build keeps no frame images on disk yet, so
// emptying a store has nothing to do.
class FrameStores {
public:
  virtual ~FrameStores() = default;
  // Never fails.
  virtual QCoro::Task<> empty(QString /*key*/) { co_return; }
};

extern const Provider<std::shared_ptr<FrameStores>> frameStoresProvider;

}  // namespace vemba
