/*
 * Wires the mail feature together: the API on the network client, the two fetches on the API, the
 * attachment opener on the API, the download and the media folder, and the builder of the body
 * view. Dependencies are taken with watch(), so a change in one renews what was built on it. The
 * mail screen reads these providers and makes none of the objects itself.
 */
#include "features/mail/presentation/mail_providers.h"

#include "core/network/api_providers.h"
#include "features/mail/presentation/mail_body_frame.h"
#include "features/media/presentation/media_providers.h"

namespace vemba {

const Provider<std::shared_ptr<MailApi>> mailApiProvider = Provider<std::shared_ptr<MailApi>>(
    "mailApiProvider", [](Ref& ref) { return std::make_shared<MailApi>(ref.watch(apiClientProvider)); });

const FamilyOf<AsyncProvider<MailOpened>, MailRequest> mailOpenedProvider =
    AsyncProvider<MailOpened>::family<MailRequest>(
        "mailOpenedProvider",
        [](Ref& ref, const MailRequest& request) -> QCoro::Task<MailOpened> {
          std::shared_ptr<MailApi> api = ref.watch(mailApiProvider);
          // open() takes its arguments by value, so the running call does not lean on the request
          // reference.
          QCoro::Task<MailOpened> opening = api->open(request.id, request.images, request.mailbox);
          co_return co_await std::move(opening);
        })
        .autoDispose();

const FamilyOf<AsyncProvider<QList<MailView>>, std::shared_ptr<const MailView>> mailThreadProvider =
    AsyncProvider<QList<MailView>>::family<std::shared_ptr<const MailView>>(
        "mailThreadProvider",
        [](Ref& ref, const std::shared_ptr<const MailView>& mail) -> QCoro::Task<QList<MailView>> {
          std::shared_ptr<MailApi> api = ref.watch(mailApiProvider);
          // The mail is copied into the call here, for the same reason.
          QCoro::Task<QList<MailView>> reading = api->thread(*mail);
          co_return co_await std::move(reading);
        })
        .autoDispose();

const Provider<std::shared_ptr<MailFileOpener>> mailFileOpenerProvider =
    Provider<std::shared_ptr<MailFileOpener>>("mailFileOpenerProvider", [](Ref& ref) {
      std::shared_ptr<MediaFiles> files = ref.watch(mediaFilesProvider);
      return std::make_shared<MailFileOpener>(ref.watch(mailApiProvider), ref.watch(cappedDownloadProvider),
                                              files->folder(), files->opener());
    });

const Provider<MailBodyBuilder> mailBodyProvider = Provider<MailBodyBuilder>("mailBodyProvider", [](Ref&) {
  return MailBodyBuilder([](const QString& html, bool images, const QColor& paper, std::function<void(QUrl)> onLink,
                            QWidget* parent) -> QWidget* {
    // The paper colour goes in twice, as the document's CSS background and as the widget's own, so
    // no other colour shows around the page or before it has loaded. MailScreen::bodyFor builds
    // the same document to recognise this view again.
    return new MailBodyFrame(mailDocument(html, images, cssColor(paper)), images, paper, std::move(onLink), parent);
  });
});

}  // namespace vemba
