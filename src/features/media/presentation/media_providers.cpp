/*
 * Wires the media services together as container providers. The API client feeds the media API,
 * which feeds both the bytes cache and the file service, and the decoded pictures hang off the
 * bytes cache. Because a provider is rebuilt when one it watches changes, a new uid replaces the
 * bytes cache and, through it, the decoded pictures.
 */
#include "features/media/presentation/media_providers.h"

namespace vemba {

const Provider<std::optional<QString>> mediaUidProvider =
    Provider<std::optional<QString>>("mediaUidProvider", [](Ref&) { return std::optional<QString>(); });

const Provider<std::shared_ptr<MediaApi>> mediaApiProvider = Provider<std::shared_ptr<MediaApi>>(
    "mediaApiProvider", [](Ref& ref) { return std::make_shared<MediaApi>(ref.watch(apiClientProvider)); });

const Provider<std::shared_ptr<MediaBytesCache>> mediaCacheProvider =
    Provider<std::shared_ptr<MediaBytesCache>>("mediaCacheProvider", [](Ref& ref) {
      // The value itself is not used; watching it ties the cache to the uid, so one user's bytes
      // are not carried over to the next.
      ref.watch(mediaUidProvider);
      std::shared_ptr<MediaApi> api = ref.watch(mediaApiProvider);
      // The closure holds its own reference to the API, so fetching works for as long as the cache
      // lives.
      return std::make_shared<MediaBytesCache>([api](QString id) { return api->bytes(std::move(id)); });
    });

const Provider<std::shared_ptr<Camera>> cameraProvider =
    Provider<std::shared_ptr<Camera>>("cameraProvider", [](Ref&) { return PlatformRegistry::global().find<Camera>(); });

const Provider<std::shared_ptr<MediaPicker>> mediaPickerProvider =
    Provider<std::shared_ptr<MediaPicker>>("mediaPickerProvider", [](Ref& ref) {
      return std::shared_ptr<MediaPicker>(std::make_shared<DeviceMediaPicker>(ref.watch(cameraProvider)));
    });

const Provider<MediaFiles::SystemOpener> mediaOpenerProvider =
    Provider<MediaFiles::SystemOpener>("mediaOpenerProvider", [](Ref&) { return MediaFiles::SystemOpener(); });

const Provider<std::shared_ptr<MediaFiles>> mediaFilesProvider =
    Provider<std::shared_ptr<MediaFiles>>("mediaFilesProvider", [](Ref& ref) {
      return std::make_shared<MediaFiles>(ref.watch(mediaApiProvider), MediaFiles::defaultFolder(),
                                          ref.watch(mediaOpenerProvider));
    });

const Provider<std::shared_ptr<DecodedImages>> decodedImagesProvider =
    Provider<std::shared_ptr<DecodedImages>>("decodedImagesProvider", [](Ref& ref) {
      // Watched only for its lifetime: without this line, pictures decoded for the previous user
      // would outlive that user's bytes.
      ref.watch(mediaCacheProvider);
      return std::make_shared<DecodedImages>();
    });

}  // namespace vemba
