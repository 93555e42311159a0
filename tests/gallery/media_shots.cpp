/*
 * Renders pictures of media in the app: composer attachments in three states, a thread with
 * pictures and a document, the full-size viewer, and the contact picker. Each shot builds its own
 * fakes, puts them into a container or hands them to the widget, fills in the data, lets the
 * widgets settle and then saves. Two kinds of time are involved: the fake clock is moved by hand,
 * while image decoding and contact loading need real time with the event loop running. Containers
 * are declared before the windows that use them, so the windows are destroyed first.
 */
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "core/async/fire_and_log.h"
#include "core/network/api_providers.h"
#include "core/network/connection_supervisor.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/composer/presentation/chat_call_composer.h"
#include "features/contacts/presentation/contact_picker_sheet.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/thread_screen.h"
#include "features/dictation/presentation/dictation_providers.h"
#include "features/media/presentation/media_providers.h"
#include "features/media/presentation/media_views.h"
#include "gallery/gallery.h"
#include "support/fake_auth_service.h"
#include "support/fake_clock.h"
#include "support/fake_composer_attachments.h"
#include "support/fake_http_client.h"
#include "support/fake_lifecycle.h"
#include "support/fake_phone_contacts.h"
#include "support/fake_voice_recorder.h"
#include "support/fixed_token_provider.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"
#include "support/routed_window.h"

namespace vemba {
namespace {

// A photo-like picture: a sky, a hill and a sun.
QByteArray photo(QSize size, QColor sky, QColor hill) {
  // The pixels start out undefined, but the gradient covers the whole rectangle before the shapes
  // are drawn on it.
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, size.height());
  // The sky runs from a colour 40 % brighter at the top to the given one at the bottom.
  g.setColorAt(0, sky.lighter(140));
  g.setColorAt(1, sky);
  p.fillRect(image.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 214, 120));
  p.setPen(Qt::NoPen);
  // Both radii come from the height, so the sun stays round in any format. At 800×600 its centre
  // is at (576, 180) and its radius is 72.
  p.drawEllipse(QPointF(size.width() * 0.72, size.height() * 0.3), size.height() * 0.12, size.height() * 0.12);
  p.setBrush(hill);
  // The ellipse is wider than the picture and runs past its bottom, so only its upper arc shows as
  // a hill. At 800×600 it spans x from -160 to 960 and y from 360 to 960.
  p.drawEllipse(QRectF(-size.width() * 0.2, size.height() * 0.6, size.width() * 1.4, size.height()));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

// Worker-thread decodes come back through the event loop: give them a moment of real time.
void settle(gallery::Shot& shot) {
  // Measured with a real timer, since moving the fake clock does not make a worker thread finish
  // sooner. The loop always runs the full 400 ms, as it has no signal that all decodes are done.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 400) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    shot.clock.flush();
  }
}

}  // namespace

VEMBA_SHOT(mediaComposerChips) {
  auto auth = std::make_shared<FakeAuthService>();
  auth->signInAs(QStringLiteral("u1"));
  // A borrowed pointer to the attachments the factory below creates. It stays null until the
  // factory has run, and the object belongs to whoever receives the unique_ptr.
  FakeComposerAttachments* drafts = nullptr;
  Container container{std::vector<Override>{
      voiceRecorderProvider.overrideWithValue(std::make_shared<FakeVoiceRecorder>()),
      transcriberProvider.overrideWithValue(std::make_shared<FakeTranscriber>()),
      authServiceProvider.overrideWithValue(auth),
      sharedPreferencesProvider.overrideWithValue(std::make_shared<InMemoryPreferenceStore>()),
      appLifecycleProvider.overrideWithValue(std::make_shared<FakeLifecycle>()),
      composerAttachmentsProvider.overrideWithValue(ComposerAttachmentsFactory([&drafts](std::optional<QString>) {
        // The raw pointer is taken before the move, after which made no longer holds the object.
        // The lambda writes to a local by reference, which works because drafts is declared before
        // the container and so outlives it.
        auto made = std::make_unique<FakeComposerAttachments>();
        drafts = made.get();
        return std::unique_ptr<ComposerAttachments>(std::move(made));
      }))}};
  test::OverlayWindow host(QSize(440, 300));
  container.attachTo(&host.window);
  host.page->show();
  ChatCallComposerSetup o;
  o.conversationId = QStringLiteral("c1");
  o.hint = QStringLiteral("Continue this conversation…");
  o.attachments = true;
  // Parented to the page, which owns and deletes it.
  auto* wrapper = new ChatCallComposer(container, o, host.page);
  wrapper->show();
  // Three drafts, one per state: ready has a MediaRef and no error, uploading has neither, failed
  // has an error text and no MediaRef.
  DraftAttachment ready{QStringLiteral("a0"), QStringLiteral("river.jpg"), QStringLiteral("image/jpeg"),
                        photo(QSize(800, 600), QColor(90, 150, 210), QColor(70, 130, 80)), AttachmentStatus::ready,
                        MediaRef{QStringLiteral("m1"), QStringLiteral("river.jpg"), QStringLiteral("image/jpeg"), 800, 600, 0},
                        std::nullopt};
  // Filler bytes give the file a size to show: 240 × 1024 = 245,760 bytes.
  DraftAttachment uploading{QStringLiteral("a1"), QStringLiteral("menu.pdf"), QStringLiteral("application/pdf"),
                            QByteArray(240 * 1024, 'x'), AttachmentStatus::uploading, std::nullopt, std::nullopt};
  DraftAttachment failed{QStringLiteral("a2"), QStringLiteral("sunset.jpg"), QStringLiteral("image/jpeg"),
                         photo(QSize(600, 600), QColor(220, 120, 90), QColor(90, 60, 90)), AttachmentStatus::failed,
                         std::nullopt, QStringLiteral("Too many uploads. Wait a moment and try again.")};
  // Needs the factory to have run, so it comes after the composer has been built.
  drafts->set({ready, uploading, failed});
  wrapper->composer()->field()->setPlainText(QStringLiteral("Which of these places is closer?"));
  settle(shot);
  // The height is read only after the chips and the text are in and settled, since both can change
  // it. The composer is then placed against the bottom of the 300 px window: a height of 180 would
  // put its top at 120.
  const int h = wrapper->sizeHint().height();
  wrapper->setGeometry(0, 300 - h, 440, h);
  settle(shot);
  shot.save(&host.window, QStringLiteral("media-composer-chips"));
}

namespace {

// Returns a new container that the caller owns; mediaThread wraps it in a unique_ptr at once. Both
// user id providers give the same "u1", so the conversation code and the rest agree on who is
// signed in.
Container* mediaContainer(std::shared_ptr<FakeHttpClient> http) {
  return new Container({httpClientProvider.overrideWithValue(http),
                        authTokenProvider.overrideWithValue(std::make_shared<FixedTokenProvider>()),
                        apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                        conversationsUidProvider.overrideWith([](Ref&) { return std::optional<QString>("u1"); }),
                       currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>("u1"); })});
}

}  // namespace

VEMBA_SHOT(mediaThread) {
  auto http = std::make_shared<FakeHttpClient>();
  Json conversation{{"id", "c1"}, {"title", "Weekend away"}, {"status", "idle"},
                    {"updatedAt", iso(shot.clock.now().toUTC()).toStdString()}};
  Json sent = test::said("m0", "user", "Here are the two places I liked", 0);
  // These two state their width and height, while p3 in the answer below does not, so the thread
  // is drawn with both known and unknown picture sizes.
  sent["media"] = Json::array({Json{{"id", "p1"}, {"name", "lake.jpg"}, {"mime", "image/jpeg"}, {"width", 800}, {"height", 600}},
                               Json{{"id", "p2"}, {"name", "cabin.jpg"}, {"mime", "image/jpeg"}, {"width", 600}, {"height", 800}}});
  Json answer = test::said("m1", "assistant", "Both are free that weekend. I put the prices side by side:", 1);
  answer["media"] = Json::array({Json{{"id", "p3"}, {"name", "view.jpg"}, {"mime", "image/jpeg"}},
                                 Json{{"id", "d1"}, {"name", "Weekend options compared.pdf"}, {"mime", "application/pdf"},
                                      {"bytes", 245760}}});
  // Only the conversation and its messages have replies here; the pictures come from the cache
  // instead.
  http->on("GET", "/v1/conversations/c1", FakeHttpClient::Reply::json(conversation));
  http->on("GET", "/v1/conversations/c1/messages",
           FakeHttpClient::Reply::json(Json{{"items", Json::array({sent, answer})}}));
  std::unique_ptr<Container> container(mediaContainer(http));
  auto cache = container->read(mediaCacheProvider);
  // Stored under the ids used in the messages, and before the screen is built, so the pictures are
  // there when it first asks. They are larger than the stated sizes but keep the proportions:
  // 1600×1200 and 800×600 are both 4:3.
  cache->put(QStringLiteral("p1"), photo(QSize(1600, 1200), QColor(80, 140, 200), QColor(60, 120, 90)));
  cache->put(QStringLiteral("p2"), photo(QSize(1200, 1600), QColor(200, 150, 110), QColor(120, 80, 60)));
  cache->put(QStringLiteral("p3"), photo(QSize(1600, 1000), QColor(120, 170, 220), QColor(80, 150, 110)));
  test::OverlayWindow host(QSize(420, 640));
  container->attachTo(&host.window);
  auto* screen = new ThreadScreen(*container, nullptr, QStringLiteral("c1"), ThreadLayout::chat, false, &host.window);
  screen->setGeometry(host.window.rect());
  screen->show();
  screen->raise();
  // Fake time and real time take turns: the clock moves what waits on it, then settle lets decoded
  // pictures arrive. The second pair covers work that the first one started.
  shot.clock.advance(std::chrono::milliseconds(100));
  settle(shot);
  shot.clock.advance(std::chrono::milliseconds(400));
  settle(shot);
  shot.save(&host.window, QStringLiteral("media-thread"));

  // The first picture in the viewer, zoomed in.
  fireAndLog(showMediaViewer(screen, MediaRef{QStringLiteral("p1"), QStringLiteral("lake.jpg"), QStringLiteral("image/jpeg"), 800, 600, 0}),
             QStringLiteral("gallery viewer"));
  // The viewer is searched for in the window, as the call above hands back no pointer to it. If
  // none is found, the zoom below is skipped and the picture is still saved.
  auto* viewer = host.window.findChild<MediaViewer*>();
  settle(shot);
  shot.save(&host.window, QStringLiteral("media-viewer"));
  // Zooms to 2.2 around a point right of the middle of the 420 px wide window, so the enlarged
  // picture is also off centre.
  if (viewer) viewer->zoomAt(2.2, QPointF(260, 280));
  settle(shot);
  shot.save(&host.window, QStringLiteral("media-viewer-zoomed"));
}

VEMBA_SHOT(mediaContactPicker) {
  // The names are chosen for the search "an": some have it at the start of a word, some inside
  // one, and one starts with an accented letter. Labels vary too: two contacts have a number
  // without one.
  auto book = std::make_shared<FakePhoneContacts>();
  book->contacts = {PhoneContact{QStringLiteral("Anna Bell"), {{QStringLiteral("+44 7700 900123"), QStringLiteral("mobile")},
                                                               {QStringLiteral("020 7946 0018"), QStringLiteral("work")}}},
                    PhoneContact{QStringLiteral("Joanne Ann"), {{QStringLiteral("0161 496 0000"), std::nullopt}}},
                    PhoneContact{QStringLiteral("Ángel Núñez"), {{QStringLiteral("+34 612 345 678"), QStringLiteral("Gym")}}},
                    PhoneContact{QString::fromUtf8("\xF0\x9F\x8E\xB8 Band"), {{QStringLiteral("0700 900 555"), std::nullopt}}},
                    PhoneContact{QStringLiteral("Hannah Anders"), {{QStringLiteral("0113 496 0999"), QStringLiteral("home")}}}};
  // One picture of the whole list and one after typing; the query "an" gives the name
  // contact-picker-search.
  for (const char* query : {"", "an"}) {
    const QString name = QStringLiteral("contact-picker") + (*query ? QStringLiteral("-search") : QString());
    shot.sheet(name, [&]() -> QWidget* {
      // A fresh sheet is built inside the callback, so no typed text carries over from one picture
      // to the next.
      auto* sheet = new ContactPickerSheet(book, nullptr);
      QElapsedTimer t;
      // Contacts load through the event loop, so events are run until they are in, for one real
      // second at most.
      t.start();
      while (!sheet->loaded() && t.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      if (*query) {
        // Typed as key presses, so the field reacts as it does to a user. This comes after
        // loading, when there is a list to filter.
        if (auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("contact-picker-search"))) QTest::keyClicks(field, QString::fromLatin1(query));
      }
      return sheet;
    }, 400);
  }
}

}  // namespace vemba
