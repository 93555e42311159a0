#pragma once

#include <memory>
#include <optional>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "features/media/data/camera.h"
#include "features/media/data/media_api.h"
#include "features/media/data/media_bytes_cache.h"
#include "features/media/data/media_files.h"
#include "features/media/data/media_picker.h"
#include "features/media/presentation/decoded_images.h"

namespace vemba {

// The signed-in user's uid (start-up feeds it from the identity service); the cached media are that
// user's only.
inline const auto mediaUidProvider =
    Provider<std::optional<QString>>("mediaUidProvider", [](Ref&) { return std::optional<QString>(); });

inline const auto mediaApiProvider = Provider<std::shared_ptr<MediaApi>>(
    "mediaApiProvider", [](Ref& ref) { return std::make_shared<MediaApi>(ref.watch(apiClientProvider)); });

// One cache per signed-in user: a new user (or a new client) starts empty.
inline const auto mediaCacheProvider = Provider<std::shared_ptr<MediaBytesCache>>("mediaCacheProvider", [](Ref& ref) {
  ref.watch(mediaUidProvider);
  std::shared_ptr<MediaApi> api = ref.watch(mediaApiProvider);
  return std::make_shared<MediaBytesCache>([api](QString id) { return api->bytes(std::move(id)); });
});

// The host's camera, or none.
inline const auto cameraProvider = Provider<std::shared_ptr<Camera>>(
    "cameraProvider", [](Ref&) { return PlatformRegistry::global().find<Camera>(); });

inline const auto mediaPickerProvider = Provider<std::shared_ptr<MediaPicker>>("mediaPickerProvider", [](Ref& ref) {
  return std::shared_ptr<MediaPicker>(std::make_shared<DeviceMediaPicker>(ref.watch(cameraProvider)));
});

// Where "Open" hands a downloaded document (the system's default application, through the desktop).
inline const auto mediaOpenerProvider =
    Provider<MediaFiles::SystemOpener>("mediaOpenerProvider", [](Ref&) { return MediaFiles::SystemOpener(); });

inline const auto mediaFilesProvider = Provider<std::shared_ptr<MediaFiles>>("mediaFilesProvider", [](Ref& ref) {
  return std::make_shared<MediaFiles>(ref.watch(mediaApiProvider), MediaFiles::defaultFolder(),
                                      ref.watch(mediaOpenerProvider));
});

// The pictures decoded for the screen, per user like the bytes.
inline const auto decodedImagesProvider = Provider<std::shared_ptr<DecodedImages>>("decodedImagesProvider", [](Ref& ref) {
  ref.watch(mediaCacheProvider);
  return std::make_shared<DecodedImages>();
});

}  // namespace vemba
