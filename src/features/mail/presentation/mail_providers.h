#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "core/container/container.h"
#include "features/mail/data/mail_api.h"
#include "features/mail/data/mail_file_opener.h"

class QWidget;

namespace vemba {

// What the mail screen asks for: one email, with or without its remote images.
struct MailRequest {
  QString id;
  bool images = false;
  std::optional<QString> mailbox;
  bool operator==(const MailRequest&) const = default;
  friend size_t qHash(const MailRequest& r, size_t seed = 0) {
    return qHashMulti(seed, r.id, r.images, r.mailbox.value_or(QString()), r.mailbox.has_value());
  }
};

extern const Provider<std::shared_ptr<MailApi>> mailApiProvider;
// One member per request, dropped once nothing watches it; invalidating a member fetches it again.
extern const FamilyOf<AsyncProvider<MailOpened>, MailRequest> mailOpenedProvider;
// The other emails of a mail's thread, by that mail object (each reply's mail is a new one).
extern const FamilyOf<AsyncProvider<QList<MailView>>, std::shared_ptr<const MailView>> mailThreadProvider;
// Opens and saves attachments into the documents' private folder (mediaFilesProvider's); a new one, with
// nothing in flight, whenever the API, the download or the documents change.
extern const Provider<std::shared_ptr<MailFileOpener>> mailFileOpenerProvider;

// Builds the body view of an email: the document of its HTML (mailDocument) on the paper colour;
// links the user clicks go to `onLink`.
using MailBodyBuilder =
    std::function<QWidget*(const QString& html, bool images, const QColor& paper, std::function<void(QUrl)> onLink,
                           QWidget* parent)>;
extern const Provider<MailBodyBuilder> mailBodyProvider;

}  // namespace vemba
