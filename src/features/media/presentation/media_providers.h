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
extern const Provider<std::optional<QString>> mediaUidProvider;

extern const Provider<std::shared_ptr<MediaApi>> mediaApiProvider;

// One cache per signed-in user: a new user (or a new client) starts empty.
extern const Provider<std::shared_ptr<MediaBytesCache>> mediaCacheProvider;

// The host's camera, or none.
extern const Provider<std::shared_ptr<Camera>> cameraProvider;

extern const Provider<std::shared_ptr<MediaPicker>> mediaPickerProvider;

// Where "Open" hands a downloaded document (the system's default application, through the desktop).
extern const Provider<MediaFiles::SystemOpener> mediaOpenerProvider;

extern const Provider<std::shared_ptr<MediaFiles>> mediaFilesProvider;

// The pictures decoded for the screen, per user like the bytes.
extern const Provider<std::shared_ptr<DecodedImages>> decodedImagesProvider;

}  // namespace vemba
