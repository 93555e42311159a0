#include "features/browser/data/frame_stores.h"

#include <QCryptographicHash>

namespace vemba {

QString VembaFrameCacheManager::keyFor(const std::optional<QString>& uid) {
  if (!uid || uid->isEmpty()) return QStringLiteral("vemba_frames_signed_out");
  const QByteArray digest = QCryptographicHash::hash(uid->toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("vemba_frames_") + QString::fromLatin1(digest.left(16));
}

const Provider<std::shared_ptr<FrameStores>> frameStoresProvider =
    Provider<std::shared_ptr<FrameStores>>("frameStoresProvider", [](Ref&) { return std::make_shared<FrameStores>(); });

}  // namespace vemba
