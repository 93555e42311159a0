#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/conversations/domain/media_ref.h"
#include "features/conversations/presentation/composer/composer_controls.h"

namespace vemba {

enum class AttachmentStatus { uploading, ready, failed };

struct DraftAttachment {
  QString localId;
  QString name;
  QString mime;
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

inline const auto composerAttachmentsProvider = Provider<ComposerAttachmentsFactory>(
    "composerAttachmentsProvider", [](Ref&) { return ComposerAttachmentsFactory(); });

// The draft chips above the text row ("attachment-" + local id; its cross "attachment-remove-" + id;
// a tap on a failed chip retries it).
class AttachmentChips : public QWidget {
  Q_OBJECT
public:
  AttachmentChips(std::function<void(QString)> onRemove, std::function<void(QString)> onTap, QWidget* parent = nullptr);
  void setDrafts(const QList<DraftAttachment>& drafts);

private:
  std::function<void(QString)> onRemove_;
  std::function<void(QString)> onTap_;
};

}  // namespace vemba
