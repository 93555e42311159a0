// The test back-end as a program of its own, for the "local" environment (scripts/run): the service's
// HTTP paths and event stream on 127.0.0.1:8787, with one account's worth of fixtures, and the stand-in
// of Google's authorization pages. Every request is written to standard output, one line each.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

#include "support/apps_backend.h"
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

std::string isoAgo(qint64 secs) {
  return QDateTime::currentDateTimeUtc().addSecs(-secs).toString(Qt::ISODateWithMs).toStdString();
}

Json message(const char* id, const char* role, const char* text, qint64 ago) {
  return {{"id", id}, {"conversationId", "c1"}, {"role", role}, {"text", text}, {"createdAt", isoAgo(ago)}};
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  using namespace vemba;
  QCoreApplication app(argc, argv);
  FakeBackend backend(8787);

  ForYouBackend foryou(backend);
  foryou.setDeck({{"cards",
                   {ForYouBackend::card(QStringLiteral("dinner"),
                                        {{"title", "Dinner on Friday"}, {"subtitle", "Table for four"}}),
                    ForYouBackend::card(QStringLiteral("bill"), {{"title", "The electricity bill is due"}})}},
                  {"pills",
                   {{{"id", "week"}, {"label", "Plan my week"}, {"action", {{"type", "chat"}, {"text", "Plan my week"}}}}}}});
  AppsBackend apps(backend);
  apps.setApp(Json{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", true}});
  apps.setApp(Json{{"slug", "slack"}, {"name", "Slack"}, {"connected", false}});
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
  CallsBackend calls(backend);
  calls.setCall(CallsBackend::call(QStringLiteral("call-1")));
  WhatsAppBackend whatsapp;
  whatsapp.setLink(Json{{"status", "connected"}});
  whatsapp.addContact(QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("+15550100"), 2);
  whatsapp.serveOn(backend);
  KnowYouBackend knowYou;
  knowYou.seedUsual();
  knowYou.serveOn(backend);

  const Json conversation = {{"id", "c1"},          {"title", "Dinner on Friday"}, {"kind", "chat"},
                             {"status", "idle"},    {"lastMessage", "Which place do you like?"},
                             {"createdAt", isoAgo(7200)}, {"updatedAt", isoAgo(3600)}};
  const Json messages = Json::array({message("m1", "user", "Find us a table for Friday", 7200),
                                     message("m2", "assistant", "Which place do you like?", 3600),
                                     message("m3", "assistant",
                                             "The offer came by mail: [Spring offers](https://mail.google.com/mail/u/0/"
                                             "?authuser=ada%40example.com#inbox/18c2f4a9b3d7e615).",
                                             1800)});
  backend.on("GET", QStringLiteral("/v1/conversations"),
             [conversation](const BackendRequest&) { return BackendReply::json({{"items", {conversation}}}); });
  backend.on("GET", QStringLiteral("/v1/conversations/c1"),
             [conversation](const BackendRequest&) { return BackendReply::json(conversation); });
  backend.on("GET", QStringLiteral("/v1/conversations/c1/messages"),
             [messages](const BackendRequest&) { return BackendReply::json({{"items", messages}}); });
  backend.on("GET", QStringLiteral("/v1/events"),
             [](const BackendRequest&) { return BackendReply::eventStream().holdOpen(); });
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
  GoogleStandIn google(backend, {QStringLiteral("local-ada"), QStringLiteral("ada@example.com"),
                                 QStringLiteral("Ada Lovelace")});

  // One line per request, for whoever watches the run.
  qsizetype logged = 0;
  QTimer log;
  QObject::connect(&log, &QTimer::timeout, [&] {
    const QList<BackendRequest>& requests = backend.requests();
    for (; logged < requests.size(); ++logged)
      std::printf("%s %s\n", requests[logged].method.constData(), qPrintable(requests[logged].path));
    std::fflush(stdout);
  });
  log.start(50);
  std::printf("listening on http://127.0.0.1:%u\n", unsigned(backend.port()));
  std::fflush(stdout);
  return app.exec();
}
