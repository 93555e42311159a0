#pragma once

#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "features/composer/presentation/composer_attachments.h"
#include "features/media/data/media_api.h"
#include "features/media/data/media_bytes_cache.h"
#include "features/media/data/media_picker.h"

namespace vemba {

// The attachments of one composer against the media store: each accepted file uploads at once, its
// result matched to its draft by local id when it arrives (a draft removed meanwhile has its upload
// deleted instead), and whatever was uploaded but never sent is deleted when the composer goes.
class MediaComposerAttachments : public ComposerAttachments {
  Q_OBJECT
public:
  struct Services {
    std::shared_ptr<MediaApi> api;
    std::shared_ptr<MediaBytesCache> cache;
    std::shared_ptr<MediaPicker> picker;
  };
  MediaComposerAttachments(std::shared_ptr<MediaApi> api, std::shared_ptr<MediaBytesCache> cache,
                           std::optional<QString> conversationId, std::shared_ptr<MediaPicker> picker);
  // The services are taken at the first pick or drop, so a composer that never attaches anything
  // needs no API client.
  MediaComposerAttachments(std::function<Services()> resolve, std::optional<QString> conversationId);
  ~MediaComposerAttachments() override;

  QList<DraftAttachment> drafts() const override { return items_; }
  QCoro::Task<std::optional<QString>> pick(AttachSource source) override;
  std::optional<QString> add(QList<PickedImage> files) override;
  bool canTakePhoto() const override { return services().picker && services().picker->hasCamera(); }
  void remove(const QString& localId) override;
  void retry(const QString& localId) override;
  QList<MediaRef> take() override;

  // The text for a failed upload.
  static QString uploadError(const std::exception_ptr& error);

private:
  const DraftAttachment* find(const QString& localId) const;
  void replace(const DraftAttachment& draft);
  void set(QList<DraftAttachment> items);
  void upload(DraftAttachment draft);
  void deleteOnServer(const QString& mediaId) const;
  static QCoro::Task<> uploading(QPointer<MediaComposerAttachments> self, std::shared_ptr<MediaApi> api,
                                 std::shared_ptr<MediaBytesCache> cache, std::optional<QString> conversationId,
                                 DraftAttachment draft);

  const Services& services() const;

  mutable std::function<Services()> resolve_;
  mutable std::optional<Services> services_;
  std::optional<QString> conversationId_;
  QList<DraftAttachment> items_;
  int nextId_ = 0;
  bool disposed_ = false;
};

}  // namespace vemba
