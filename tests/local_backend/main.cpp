// The test back-end as a program of its own, for the "local" environment (scripts/run): the service's
// HTTP paths and event stream on 127.0.0.1:8787, with one account's worth of fixtures, and the stand-in
// of Google's authorization pages. Every request is written to standard output, one line each.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "support/apps_backend.h"
#include "support/browser_backend.h"
#include "support/calls_backend.h"
#include "support/fake_backend.h"
#include "support/foryou_backend.h"
#include "support/google_stand_in.h"
#include "support/know_you_backend.h"
#include "support/mail_backend.h"
#include "support/places_backend.h"
#include "support/settings_backend.h"
#include "support/whatsapp_backend.h"

namespace vemba {
namespace {

// Ages are counted back from now, so the fixtures look recent whenever the program starts:
// isoAgo(3600) is an hour ago, in UTC with milliseconds.
std::string isoAgo(qint64 secs) {
  return QDateTime::currentDateTimeUtc().addSecs(-secs).toString(Qt::ISODateWithMs).toStdString();
}

// `ago` is in seconds. The conversation id is written into the message itself, so messages of
// another chat than c1 must pass theirs.
Json message(const char* id, const char* role, const char* text, qint64 ago, const char* conversation = "c1") {
  return {{"id", id}, {"conversationId", conversation}, {"role", role}, {"text", text}, {"createdAt", isoAgo(ago)}};
}

// A call's recording for the player: `seconds` of a soft 440 Hz tone, 16-bit mono WAV at 8 kHz.
QByteArray toneWav(int seconds) {
  // Six seconds make 48000 samples, thus 96000 bytes of sound after a 44-byte header.
  constexpr int kRate = 8000;
  const quint32 samples = quint32(kRate * seconds);
  QByteArray wav;
  // WAV numbers are little-endian, so the lowest byte goes first: put(8000, 4) writes 40 1f 00 00.
  const auto put = [&wav](quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.append(char((value >> (8 * i)) & 0xff));
  };
  wav.append("RIFF");
  // The RIFF size leaves out the eight bytes up to its own end: 36 bytes of remaining header plus
  // two per sample, 96036 for six seconds.
  put(36 + samples * 2, 4);
  wav.append("WAVEfmt ");
  // Length of the format block that follows, up to the bits per sample; the order and width of
  // these fields are fixed by the format.
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(kRate, 4);
  // Bytes per second, then bytes per sample frame and bits per sample. All three follow from
  // 16-bit mono and must change with it.
  put(kRate * 2, 4);
  put(2, 2);
  put(16, 2);
  wav.append("data");
  put(samples * 2, 4);
  // The peak of 6000 out of 32767 keeps the tone soft. Going through qint16 to quint16 keeps the
  // two's complement bits of negative samples, so -1 is written as ff ff.
  for (quint32 i = 0; i < samples; ++i)
    put(quint16(qint16(std::lround(6000 * std::sin(2 * std::numbers::pi * 440 * i / kRate)))), 2);
  return wav;
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  using namespace vemba;
  QCoreApplication app(argc, argv);
  // The helpers below add their answers to this one server. They are locals of main, so they live
  // until exec() returns and handlers may refer to them.
  FakeBackend backend(8787);

  ForYouBackend foryou(backend);
  foryou.setDeck({{"cards",
                   {ForYouBackend::card(QStringLiteral("dinner"),
                                        {{"title", "Dinner on Friday"}, {"subtitle", "Table for four"}}),
                    ForYouBackend::card(QStringLiteral("bill"), {{"title", "The electricity bill is due"}})}},
                  {"pills",
                   {{{"id", "week"}, {"label", "Plan my week"}, {"action", {{"type", "chat"}, {"text", "Plan my week"}}}}}}});
  // One app connected and one not, so that both states can be seen.
  AppsBackend apps(backend);
  apps.setApp(Json{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", true}});
  apps.setApp(Json{{"slug", "slack"}, {"name", "Slack"}, {"connected", false}});
  // A browser run in its own conversation: framed steps (JPEG, then WebP), its end, and the payment it
  // found. Home keeps the deck: the run is over. Before the settings, whose saved sign-ins are served.
  BrowserRun run(backend, QStringLiteral("run1"));
  run.setTitle(QStringLiteral("Table at Trattoria Lume"));
  run.seed(QStringLiteral("Book a table at Trattoria Lume for Friday, 8 pm"), 300);
  const QString site = QStringLiteral("https://www.trattorialume.in/book");
  run.activity(QStringLiteral("Opening trattorialume.in"));
  run.step(1, QStringLiteral("Opening the booking page"), site, QStringLiteral("f-1"), BrowserFrames::Picture::jpeg);
  run.activity(QStringLiteral("Choosing Friday at 8 pm"));
  run.step(2, QStringLiteral("Choosing Friday at 8 pm"), site, QStringLiteral("f-2"), BrowserFrames::Picture::webp);
  run.finish(QStringLiteral("done"), QStringLiteral("Your table is held for Friday at 8 pm. Pay to confirm it."));
  run.card(QStringLiteral("pay1"), QStringLiteral("payment"), QStringLiteral("Pay to hold your table"),
           {{"payment", payments::upi(payments::kValidUpi)}});
  SettingsBackend settings;
  settings.seed(SettingsBackend::List::memories, {{"text", "Prefers window seats"}});
  settings.seed(SettingsBackend::List::routines, {{"title", "Morning briefing"}, {"enabled", true}});
  settings.seed(SettingsBackend::List::rules, {{"text", "Never book before 9 am"}});
  settings.serveOn(backend);
  PlacesBackend places;
  places.seedUsual();
  places.serveOn(backend);
  MailBackend mail(backend);
  mail.seed();
  // A finished call with its recording and a question it left, whose chat waits on the user (so the
  // question also leads home's deck), and Vemba's line for forwarding the user's number.
  CallsBackend calls(backend);
  // The start and end lie six seconds apart, matching durationSeconds and the six-second tone
  // below; change them together. The ids call-1 and cc1 tie the call to its recording and its
  // chat.
  calls.setCall(CallsBackend::call(
      QStringLiteral("call-1"),
      {{"conversationId", "cc1"},
       {"durationSeconds", 6},
       {"startedAt", isoAgo(5400)},
       {"endedAt", isoAgo(5394)},
       {"questions", Json::array({{{"id", "call-1-q1"}, {"open", true}, {"question", "Shall I book the same table next Friday?"},
                                   {"options", Json::array({"Yes", "Not now"})}}})}}));
  calls.setRecording(QStringLiteral("call-1"), toneWav(6), "audio/wav");
  calls.setInbound(Json{{"line", "+91 80 4718 2290"}, {"ringSeconds", 25}});
  const Json callChat = CallsBackend::chat(QStringLiteral("cc1"), QStringLiteral("call-1"), 1);
  // Dated four seconds after the call ended, so the chat's message follows the call.
  const Json callMessages = Json::array({message("cm1", "assistant", "Booked a table for two at eight.", 5390, "cc1")});
  WhatsAppBackend whatsapp;
  whatsapp.setLink(Json{{"status", "connected"}});
  whatsapp.addContact(QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("+15550100"), 2);
  whatsapp.serveOn(backend);
  KnowYouBackend knowYou;
  knowYou.seedUsual();
  knowYou.serveOn(backend);

  // This conversation begins at the same age as its first message, 7200 seconds.
  const Json conversation = {{"id", "c1"},          {"title", "Dinner on Friday"}, {"kind", "chat"},
                             {"status", "idle"},    {"lastMessage", "Which place do you like?"},
                             {"createdAt", isoAgo(7200)}, {"updatedAt", isoAgo(3600)}};
  const Json messages = Json::array({message("m1", "user", "Find us a table for Friday", 7200),
                                     message("m2", "assistant", "Which place do you like?", 3600),
                                     message("m3", "assistant",
                                             "The offer came by mail: [Spring offers](https://mail.google.com/mail/u/0/"
                                             "?authuser=ada%40example.com#inbox/18c2f4a9b3d7e615).",
                                             1800)});
  // The run is held by reference and asked again at each request, while the two other
  // conversations are copies fixed at start-up.
  backend.on("GET", QStringLiteral("/v1/conversations"), [conversation, callChat, &run](const BackendRequest&) {
    return BackendReply::json({{"items", {run.conversation(), conversation, callChat}}});
  });
  // Serves the same object as the list above, so the list and the single chat agree.
  backend.on("GET", QStringLiteral("/v1/conversations/cc1"),
             [callChat](const BackendRequest&) { return BackendReply::json(callChat); });
  backend.on("GET", QStringLiteral("/v1/conversations/cc1/messages"),
             [callMessages](const BackendRequest&) { return BackendReply::json({{"items", callMessages}}); });
  backend.on("GET", QStringLiteral("/v1/conversations/c1"),
             [conversation](const BackendRequest&) { return BackendReply::json(conversation); });
  backend.on("GET", QStringLiteral("/v1/conversations/c1/messages"),
             [messages](const BackendRequest&) { return BackendReply::json({{"items", messages}}); });
  // The stream opens and stays open without sending an event from here, so a client remains
  // connected but gets no live updates through it.
  backend.on("GET", QStringLiteral("/v1/events"),
             [](const BackendRequest&) { return BackendReply::eventStream().holdOpen(); });
  // A request without a user id gets 401. Otherwise the caller's own id is echoed with one fixed
  // profile, so whoever signs in appears as Ada. The creation time is worked out per request and
  // stays a day old.
  backend.on("GET", QStringLiteral("/v1/me"), [](const BackendRequest& r) {
    const QString uid = uidOf(r);
    if (uid.isEmpty()) return BackendReply::json({{"error", "unauthenticated"}}, 401);
    return BackendReply::json({{"id", uid.toStdString()},
                               {"email", "ada@example.com"},
                               {"name", "Ada Lovelace"},
                               {"createdAt", isoAgo(86400)},
                               {"provider", "google"},
                               {"ui", {{"mailView", true}}},
                               {"access", {{"state", "active"}}}});
  });
  // The address and name repeat those of /v1/me, so that signing in and loading the profile show
  // the same person.
  GoogleStandIn google(backend, {QStringLiteral("local-ada"), QStringLiteral("ada@example.com"),
                                 QStringLiteral("Ada Lovelace")});

  // One line per request, for whoever watches the run.
  qsizetype logged = 0;
  // Twice ten times a second the timer prints what was added since its last turn: with `logged` at
  // 3 and five requests, it prints numbers 3 and 4 and moves on to 5. This relies on the list only
  // growing. The timer is declared after the things its handler refers to, so it is destroyed
  // before them.
  QTimer log;
  QObject::connect(&log, &QTimer::timeout, [&] {
    const QList<BackendRequest>& requests = backend.requests();
    for (; logged < requests.size(); ++logged)
      std::printf("%s %s\n", requests[logged].method.constData(), qPrintable(requests[logged].path));
    // Output to a pipe or file is buffered in blocks, so without the flush a watcher would see the
    // lines late.
    std::fflush(stdout);
  });
  log.start(50);
  // Printed once the answers above are registered, so a script may wait for this line before it
  // starts the app.
  std::printf("listening on http://127.0.0.1:%u\n", unsigned(backend.port()));
  std::fflush(stdout);
  // Nothing here asks the loop to quit, so the program serves until it is stopped from outside.
  return app.exec();
}
