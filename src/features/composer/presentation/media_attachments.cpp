/*
 * Takes files from a picker or a drop through checking, uploading and handing over for sending.
 * pick awaits the picker and passes its result to add, which checks each file, lists the accepted
 * ones as drafts and starts one upload coroutine for each. Changes to the list go through set,
 * which emits changed. A coroutine can outlast this object, so it holds shared services and a
 * QPointer, and looks its draft up again after waiting. A draft's media says whether the server
 * holds something for it, which remove, take and the destructor rely on.
 */
#include "features/composer/presentation/media_attachments.h"

#include <stdexcept>

#include "core/async/fire_and_log.h"
#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/media_providers.h"

namespace vemba {

namespace {

// Both parameters are taken by value, so the coroutine frame keeps the API client and the id alive
// even when the attachments object is destroyed before the request ends.
QCoro::Task<> deleteQuietly(std::shared_ptr<MediaApi> api, QString id) {
  if (!api) co_return;
  try {
    co_await api->remove(id);
  } catch (...) {
    // best effort: an orphan the server keeps is not the user's concern
  }
}

}  // namespace

MediaComposerAttachments::MediaComposerAttachments(std::shared_ptr<MediaApi> api, std::shared_ptr<MediaBytesCache> cache,
                                                   std::optional<QString> conversationId,
                                                   std::shared_ptr<MediaPicker> picker)
    : services_(Services{std::move(api), std::move(cache), std::move(picker)}), conversationId_(std::move(conversationId)) {}

MediaComposerAttachments::MediaComposerAttachments(std::function<Services()> resolve, std::optional<QString> conversationId)
    : resolve_(std::move(resolve)), conversationId_(std::move(conversationId)) {}

const MediaComposerAttachments::Services& MediaComposerAttachments::services() const {
  // Resolved once and then kept, also when the result holds null pointers; callers check the
  // service they need.
  if (!services_) services_ = resolve_ ? resolve_() : Services{};
  return *services_;
}

MediaComposerAttachments::~MediaComposerAttachments() {
  // Only finished uploads have media here. A draft still uploading is cleaned up by its own
  // coroutine, which finds self gone when the upload ends.
  for (const DraftAttachment& d : items_)
    if (d.media) deleteOnServer(d.media->id);
  disposed_ = true;
}

void MediaComposerAttachments::deleteOnServer(const QString& mediaId) const {
  fireAndLog(deleteQuietly(services().api, mediaId), QStringLiteral("[media] delete failed"));
}

const DraftAttachment* MediaComposerAttachments::find(const QString& localId) const {
  for (const DraftAttachment& d : items_)
    if (d.localId == localId) return &d;
  return nullptr;
}

void MediaComposerAttachments::set(QList<DraftAttachment> items) {
  if (disposed_) return;
  items_ = std::move(items);
  emit changed();
}

void MediaComposerAttachments::replace(const DraftAttachment& draft) {
  QList<DraftAttachment> next = items_;
  for (DraftAttachment& d : next)
    if (d.localId == draft.localId) d = draft;
  set(std::move(next));
}

QCoro::Task<std::optional<QString>> MediaComposerAttachments::pick(AttachSource source) {
  if (items_.size() >= MediaRules::kMaxAttachments) co_return MediaRules::kTooMany;
  const int room = MediaRules::kMaxAttachments - static_cast<int>(items_.size());
  // The composer may close while the picker is open, so members are reached through self after the
  // wait; the local picker pointer keeps the picker itself alive meanwhile.
  QPointer<MediaComposerAttachments> self(this);
  std::shared_ptr<MediaPicker> picker = services().picker;
  if (!picker) co_return QStringLiteral("That couldn't open. Try again.");
  QList<PickedImage> picked;
  try {
    switch (source) {
      case AttachSource::camera: {
        QCoro::Task<std::optional<PickedImage>> taking = picker->takePhoto();
        if (std::optional<PickedImage> photo = co_await std::move(taking)) picked.append(*photo);
        break;
      }
      case AttachSource::gallery: {
        QCoro::Task<QList<PickedImage>> choosing = picker->pickImages(room);
        picked = co_await std::move(choosing);
        break;
      }
      case AttachSource::file: {
        QCoro::Task<QList<PickedImage>> choosing = picker->pickFiles(room);
        picked = co_await std::move(choosing);
        break;
      }
      // Nothing is picked for a contact, so the call ends with no message, just like a dismissed
      // picker.
      case AttachSource::contact:
        break;
    }
  } catch (const PickerAccessDenied& denied) {
    co_return denied.source() == PickerSource::camera
        ? QStringLiteral("Vemba can't use the camera. Allow it in Settings.")
        : QStringLiteral("Vemba can't see your photos. Allow it in Settings.");
  } catch (...) {
    debugLog(QStringLiteral("attach: ") + attachSourceName(source) + QStringLiteral(" picker failed: ") +
             errorText(std::current_exception()));
    co_return source == AttachSource::camera ? QStringLiteral("The camera couldn't open on this phone.")
                                             : QStringLiteral("That couldn't open. Try again.");
  }
  if (!self || self->disposed_ || picked.isEmpty()) co_return std::nullopt;
  co_return self->add(std::move(picked));
}

std::optional<QString> MediaComposerAttachments::add(QList<PickedImage> files) {
  if (disposed_ || files.isEmpty()) return std::nullopt;
  std::optional<QString> problem;
  QList<DraftAttachment> accepted;
  for (PickedImage& file : files) {
    // Accepted files are not in items_ yet, so both counts are needed. With a limit of 4, 3 drafts
    // held and 2 good files given, the first is taken and the second stops the loop. The check is
    // repeated here because drops do not pass through pick, and drafts may have been added while a
    // picker was open.
    if (items_.size() + accepted.size() >= MediaRules::kMaxAttachments) {
      if (!problem) problem = MediaRules::kTooMany;
      break;
    }
    MediaRules::Checked checked = MediaRules::check(file.bytes, file.name);
    if (!checked.mime) {
      // A refused file is skipped and the rest still go on; only the first problem is reported.
      if (!problem) problem = checked.refusal;
      continue;
    }
    DraftAttachment draft;
    // The counter only grows ("a0", "a1", and so on), so a late upload result cannot land on a
    // newer draft that took over a removed one's id.
    draft.localId = QStringLiteral("a") + QString::number(nextId_++);
    draft.name = file.name;
    draft.mime = *checked.mime;
    draft.bytes = std::move(file.bytes);
    draft.status = AttachmentStatus::uploading;
    accepted.append(std::move(draft));
  }
  if (!accepted.isEmpty()) {
    set(items_ + accepted);
    // Uploads start after the drafts are listed: a finished upload whose id is not in the list
    // counts as removed and is deleted from the server.
    for (const DraftAttachment& d : accepted) upload(d);
  }
  return problem;
}

void MediaComposerAttachments::upload(DraftAttachment draft) {
  fireAndLog(uploading(QPointer<MediaComposerAttachments>(this), services().api, services().cache, conversationId_,
                       std::move(draft)),
             QStringLiteral("[media] upload failed"));
}

QString MediaComposerAttachments::uploadError(const std::exception_ptr& error) {
  try {
    // Rethrown so that the catch clauses can sort it by type; the pointer must hold an exception,
    // as rethrowing a null one is undefined. A status not named below, such as 500, falls through
    // to the general text at the end.
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    if (e.statusCode() == 413) return MediaRules::kTooLarge;
    if (e.statusCode() == 400 || e.statusCode() == 415) return MediaRules::kWrongKind;
    if (e.statusCode() == 429) return QStringLiteral("Too many uploads. Wait a moment and try again.");
  } catch (const NetworkException& e) {
    return e.message();
  } catch (...) {
  }
  return QStringLiteral("That file didn't upload. Tap it to try again.");
}

QCoro::Task<> MediaComposerAttachments::uploading(QPointer<MediaComposerAttachments> self, std::shared_ptr<MediaApi> api,
                                                 std::shared_ptr<MediaBytesCache> cache,
                                                 std::optional<QString> conversationId, DraftAttachment draft) {
  std::exception_ptr failure;
  std::optional<MediaRef> media;
  try {
    if (!api) throw std::runtime_error("no media store");
    QCoro::Task<MediaRef> sending = api->upload(draft.bytes, conversationId, draft.mime, draft.name);
    media = co_await std::move(sending);
  } catch (...) {
    failure = std::current_exception();
  }
  // Worked out only after the wait, since the draft or the whole object may have gone meanwhile.
  // The order matters: self is tested before anything is read through it.
  const bool present = self && !self->disposed_ && self->find(draft.localId);
  if (media) {
    // The sender's own picture shows without a download.
    if (!MediaRules::isDocument(draft.mime) && cache) cache->put(media->id, draft.bytes);
    if (!present) {
      // Removed, or the composer closed, while it uploaded: nothing may stay behind on the server.
      fireAndLog(deleteQuietly(api, media->id), QStringLiteral("[media] delete failed"));
      co_return;
    }
    draft.status = AttachmentStatus::ready;
    draft.media = media;
    draft.error.reset();
    self->replace(draft);
    co_return;
  }
  // A failed upload left no media to delete, so a draft that is gone needs nothing more.
  if (!present) co_return;
  draft.status = AttachmentStatus::failed;
  draft.media.reset();
  draft.error = uploadError(failure);
  self->replace(draft);
}

void MediaComposerAttachments::retry(const QString& localId) {
  const DraftAttachment* found = find(localId);
  // Only a failed draft restarts, so a second tap during the new upload does not send the file
  // twice.
  if (!found || found->status != AttachmentStatus::failed) return;
  // Copied because replace swaps the list out, after which found may no longer point to a live
  // draft.
  DraftAttachment again = *found;
  again.status = AttachmentStatus::uploading;
  again.error.reset();
  replace(again);
  upload(again);
}

void MediaComposerAttachments::remove(const QString& localId) {
  const DraftAttachment* found = find(localId);
  if (!found) return;
  // Copied before set, which replaces the list found points into. With no media there is nothing
  // to delete yet; a running upload deletes its own result when it no longer finds the id.
  const std::optional<MediaRef> media = found->media;
  QList<DraftAttachment> next = items_;
  next.removeIf([&](const DraftAttachment& d) { return d.localId == localId; });
  set(std::move(next));
  if (media) deleteOnServer(media->id);
}

// Hands the uploaded media to the caller and empties the list, so neither remove nor the
// destructor will delete what is being sent. Failed drafts are dropped, and one still uploading is
// treated as removed once it finishes.
QList<MediaRef> MediaComposerAttachments::take() {
  QList<MediaRef> out;
  for (const DraftAttachment& d : items_)
    if (d.media) out.append(*d.media);
  set({});
  return out;
}

ComposerAttachmentsFactory mediaAttachmentsFactory(Ref& ref) {
  // The container outlives every composer it builds; what the attachments use is read when first needed.
  Container* container = &ref.container();
  // Captures the container pointer instead of the Ref, which may not live as long as the returned
  // factory.
  return [container](std::optional<QString> conversationId) -> std::unique_ptr<ComposerAttachments> {
    auto resolve = [container] {
      return MediaComposerAttachments::Services{container->read(mediaApiProvider), container->read(mediaCacheProvider),
                                                container->read(mediaPickerProvider)};
    };
    return std::make_unique<MediaComposerAttachments>(std::move(resolve), std::move(conversationId));
  };
}

}  // namespace vemba
#include "moc_media_attachments.cpp"
