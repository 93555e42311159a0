#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/composer/presentation/composer_controls.h"
#include "features/media/data/media_picker.h"
#include "features/media/domain/media_ref.h"

namespace vemba {

enum class AttachmentStatus { uploading, ready, failed };

struct DraftAttachment {
  QString localId;
  QString name;
  QString mime;
  QByteArray bytes;
  AttachmentStatus status = AttachmentStatus::uploading;
  std::optional<MediaRef> media;
  std::optional<QString> error;
};

// The draft attachments of one composer: picks, uploads and hands over the uploaded media on send.
class ComposerAttachments : public QObject {
  Q_OBJECT
public:
  virtual QList<DraftAttachment> drafts() const = 0;
  // Nothing uploading and nothing failed.
  bool ready() const;
  // An error text for a toast, or nothing.
  virtual QCoro::Task<std::optional<QString>> pick(AttachSource source) = 0;
  // Files dropped or pasted into the composer, through the same checks as picked ones.
  virtual std::optional<QString> add(QList<PickedImage> files) = 0;
  // Whether the "Take a photo" row is offered.
  virtual bool canTakePhoto() const { return false; }
  virtual void remove(const QString& localId) = 0;
  virtual void retry(const QString& localId) = 0;
  // The uploaded drafts' media; empties the drafts.
  virtual QList<MediaRef> take() = 0;

signals:
  void changed();
};

// Makes a composer's attachments for a conversation (or none for a new chat). Without a factory a
// composer offers no attach button.
using ComposerAttachmentsFactory =
    std::function<std::unique_ptr<ComposerAttachments>(std::optional<QString> conversationId)>;

// Attachments over the media store, the user's bytes cache and the device's pickers (media_attachments.cpp).
ComposerAttachmentsFactory mediaAttachmentsFactory(Ref& ref);

extern const Provider<ComposerAttachmentsFactory> composerAttachmentsProvider;

// The draft chips above the text row ("attachment-" + local id; its cross "attachment-remove-" + id;
// a tap on a failed chip retries it).
class AttachmentChips : public QWidget {
  Q_OBJECT
public:
  AttachmentChips(std::function<void(QString)> onRemove, std::function<void(QString)> onTap, QWidget* parent = nullptr);
  static QString chipKey(const QString& localId) { return QStringLiteral("attachment-") + localId; }
  static QString removeKey(const QString& localId) { return QStringLiteral("attachment-remove-") + localId; }
  void setDrafts(const QList<DraftAttachment>& drafts);

private:
  std::function<void(QString)> onRemove_;
  std::function<void(QString)> onTap_;
};

}  // namespace vemba
