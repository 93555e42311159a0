// The real program, started as a separate process against loopback peers and driven through its
// widgets by the in-process test driver of its test entry program.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "eds_support/address_book_service.h"
#include "features/auth/data/session_store.h"
#include "support/apps_backend.h"
#include "support/browser_backend.h"
#include "support/auth_emulator.h"
#include "support/calls_backend.h"
#include "support/connections_backend.h"
#include "support/driven_program.h"
#include "support/foryou_backend.h"
#include "support/google_stand_in.h"
#include "support/know_you_backend.h"
#include "support/fake_backend.h"
#include "support/mail_backend.h"
#include "support/media_backend.h"
#include "support/nmea_feed.h"
#include "support/outside_server.h"
#include "support/places_backend.h"
#include "support/pulse_server.h"
#include "support/require_peer.h"
#include "support/run_task.h"
#include "support/secret_service.h"
#include "support/settings_backend.h"
#include "support/whatsapp_backend.h"
#include "support/workspace_backend.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// The scenario's program: the test entry program, its pictures under the build's screenshots.
class Program : public DrivenProgram {
public:
  explicit Program(const QProcessEnvironment& env)
      : DrivenProgram(env, QStringLiteral(VEMBA_E2E_HOST), {}, QStringLiteral(VEMBA_E2E_SHOTS)) {}
};

QByteArray isoNow(qint64 offsetSecs = 0) {
  return QDateTime::currentDateTimeUtc().addSecs(offsetSecs).toString(Qt::ISODateWithMs).toUtf8();
}

// The Vemba service as one user's account sees it: one conversation, the live event stream, cards.
class ScriptedVemba {
public:
  ScriptedVemba() {
    conversation_ = {{"id", "c1"},
                     {"title", "Dinner on Friday"},
                     {"kind", "chat"},
                     {"status", "idle"},
                     {"lastMessage", "Which place do you like?"},
                     {"createdAt", isoNow(-7200).toStdString()},
                     {"updatedAt", isoNow(-3600).toStdString()}};
    messages_ = Json::array({message("m1", "user", "Find us a table for Friday", -7200),
                             message("m2", "assistant", "Which place do you like?", -3600)});
    backend.on("GET", QStringLiteral("/v1/me"), [this](const BackendRequest& r) {
      const QString uid = uidOf(r);
      if (uid.isEmpty()) return BackendReply::json({{"error", "unauthenticated"}}, 401);
      meAnswers.append(r.atMs + meDelay.count());
      return BackendReply::json(me(uid)).headDelay(meDelay);
    });
    // The invite code of the waiting list lets the account back in.
    backend.on("POST", QStringLiteral("/v1/me/invite"), [this](const BackendRequest& r) {
      if (r.json().value("code", std::string()) != kInviteCode)
        return BackendReply::json({{"error", {{"code", "invalid_invite"}, {"message", "That code isn't valid."}}}},
                                  400);
      waitlisted = false;
      return BackendReply::json(me(uidOf(r)));
    });
    // A chat started from home: conversation c2 with the user's first message.
    backend.on("POST", QStringLiteral("/v1/chat"), [this](const BackendRequest& r) {
      if (waitlisted) return refusal();
      const Json body = r.json();
      Json first = message("f1", "user", body.value("text", std::string()), 0, "c2");
      first["clientId"] = body.value("clientId", std::string());
      started_ = {{"id", "c2"},
                  {"title", ""},
                  {"kind", "chat"},
                  {"status", "working"},
                  {"createdAt", isoNow().toStdString()},
                  {"updatedAt", isoNow().toStdString()}};
      startedMessages_ = Json::array({first});
      return BackendReply::json({{"conversation", started_}, {"message", first}});
    });
    backend.on("GET", QStringLiteral("/v1/conversations/c2"),
               [this](const BackendRequest&) { return BackendReply::json(started_); });
    backend.on("GET", QStringLiteral("/v1/conversations/c2/messages"), [this](const BackendRequest&) {
      // The thread is open on the user's screen: the answer starts.
      if (onChat) QTimer::singleShot(0, std::exchange(onChat, {}));
      return BackendReply::json({{"items", startedMessages_}});
    });
    backend.on("GET", QStringLiteral("/v1/conversations"), [this](const BackendRequest&) {
      if (waitlisted) return refusal();
      return BackendReply::json({{"items", Json::array({conversation_})}});
    });
    backend.on("GET", QStringLiteral("/v1/conversations/c1"),
               [this](const BackendRequest&) { return BackendReply::json(conversation_); });
    backend.on("GET", QStringLiteral("/v1/conversations/c1/messages"), [this](const BackendRequest&) {
      return BackendReply::json({{"items", messages_}});
    });
    backend.on("POST", QStringLiteral("/v1/conversations/c1/messages"), [this](const BackendRequest& r) {
      if (waitlisted) return refusal();
      const Json body = r.json();
      Json sent = message("m3", "user", body.value("text", std::string()), 0);
      sent["clientId"] = body.value("clientId", std::string());
      if (const Json ids = body.value("mediaIds", Json::array()); !ids.empty() && mediaOf) sent["media"] = mediaOf(ids);
      messages_.push_back(sent);
      if (onSend) QTimer::singleShot(0, onSend);
      return BackendReply::json({{"message", sent}});
    });
    backend.on("POST", QStringLiteral("/v1/cards/m5"), [this](const BackendRequest& r) {
      cardChoice = QString::fromStdString(r.json().value("choice", std::string()));
      Json settled = cardMessage("approved");
      return BackendReply::json({{"message", settled}});
    });
    backend.on("GET", QStringLiteral("/v1/events"), [this](const BackendRequest&) {
      return waitlisted ? refusal() : BackendReply::eventStream().holdOpen();
    });
  }

  static constexpr const char* kInviteCode = "E2E-INVITE";

  Json me(const QString& uid) const {
    Json access = {{"state", waitlisted ? "waitlisted" : "active"}};
    if (waitlisted) access["canRedeemInvite"] = true;
    return {{"id", uid.toStdString()},
            {"email", "ada@example.com"},
            {"name", "Ada Lovelace"},
            {"createdAt", isoNow(-86400).toStdString()},
            {"provider", "google"},
            {"ui", {{"mailView", mailView}}},
            {"access", access}};
  }
  static BackendReply refusal() {
    return BackendReply::json({{"error", {{"code", "waitlisted"}, {"message", "You're on the waiting list."}}}}, 403);
  }

  static Json message(const char* id, const char* role, const std::string& text, qint64 offsetSecs,
                      const char* conversation = "c1") {
    return {{"id", id},
            {"conversationId", conversation},
            {"role", role},
            {"text", text},
            {"createdAt", isoNow(offsetSecs).toStdString()}};
  }
  static Json cardMessage(const char* status) {
    Json m = message("m5", "card", "", 0);
    m["card"] = {{"kind", "approval"},
                 {"status", status},
                 {"title", "Book Chez Anna for 4 at 7 pm?"},
                 {"detail", "Friday, table by the window"}};
    return m;
  }

  // One event on every open stream.
  void event(const char* type, const Json& data, const char* conversation = "c1") {
    const Json e = {{"seq", ++seq},
                    {"type", type},
                    {"conversationId", conversation},
                    {"data", data},
                    {"at", isoNow().toStdString()}};
    backend.pushEvent(QByteArray::fromStdString(e.dump()));
  }
  QString requested() const {
    QStringList lines;
    for (const BackendRequest& r : backend.requests())
      lines << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
    return lines.join(QLatin1Char('\n'));
  }
  // The requests from the `from`th on, one a line: time, method, path, and whether a session was sent.
  QStringList requestLog(qsizetype from) const {
    QStringList lines;
    const auto& all = backend.requests();
    for (qsizetype i = from; i < all.size(); ++i) {
      const BackendRequest& r = all[i];
      lines << QStringLiteral("%1 ms  %2 %3%4")
                   .arg(r.atMs - all[from].atMs, 5)
                   .arg(QString::fromLatin1(r.method), r.path,
                        r.header("Authorization").isEmpty() ? QStringLiteral("  (no session)") : QString());
    }
    return lines;
  }
  // What went wrong with the per-user requests from the `from`th on: one sent without a session, one
  // sent before the account's first record of the run was answered (unless the access was kept from an
  // earlier run), two reads of the record at once.
  QStringList requestFaults(qsizetype from, bool accessKept = false) const {
    QStringList faults;
    const auto& all = backend.requests();
    std::optional<qint64> firstAnswer;
    std::optional<qint64> lastMe;
    for (qsizetype i = from; i < all.size(); ++i) {
      const BackendRequest& r = all[i];
      if (!r.path.startsWith(QStringLiteral("/v1/"))) continue;
      const QString what = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
      if (r.header("Authorization").isEmpty()) faults << what + QStringLiteral(" without a session");
      if (r.path == QStringLiteral("/v1/me") && r.method == "GET") {
        if (lastMe && r.atMs - *lastMe < meDelay.count() + 50) faults << QStringLiteral("GET /v1/me twice at once");
        lastMe = r.atMs;
        if (!firstAnswer) firstAnswer = r.atMs + meDelay.count();
      } else if (!accessKept && (!firstAnswer || r.atMs < *firstAnswer)) {
        faults << what + QStringLiteral(" before the access was known");
      }
    }
    return faults;
  }
  int streamsOpened() const { return int(backend.requestsTo("GET", QStringLiteral("/v1/events")).size()); }

  FakeBackend backend;
  GoogleStandIn google{backend, {QStringLiteral("e2e-ada"), QStringLiteral("ada@example.com"),
                                 QStringLiteral("Ada Lovelace")}};
  QString cardChoice;
  int seq = 0;
  std::function<void()> onSend;
  // Once, when the chat started from home is first read.
  std::function<void()> onChat;
  // The media records of a send's "mediaIds", as the server attaches them to the message.
  std::function<Json(const Json&)> mediaOf;
  // While set, the account is on the waiting list: per-user reads and sends are refused.
  bool waitlisted = false;
  // Whether the account reads its mail in the app.
  bool mailView = false;
  // How long the account record takes to answer, and when each answer went out.
  std::chrono::milliseconds meDelay{0};
  QList<qint64> meAnswers;

private:
  Json conversation_;
  Json messages_;
  Json started_;
  Json startedMessages_ = Json::array();
};

// Plays the browser: opens the authorization address the app opened, whose stand-in page sends it back
// to the app's loopback listener. The reply page is what the user would see in the tab.
QString playBrowser(const QUrl& authorization) {
  QNetworkAccessManager network;
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(authorization)));
  spin(kReplyMs, [&] { return reply->isFinished(); });
  return QString::fromUtf8(reply->readAll());
}

QProcessEnvironment programEnvironment(const QTemporaryDir& home, const AuthEmulator& emulator,
                                       const FakeBackend& backend) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  const FirebaseAuthConfig auth = emulator.config();
  env.insert(QStringLiteral("VEMBA_E2E_FIREBASE_API_KEY"), auth.apiKey);
  env.insert(QStringLiteral("VEMBA_E2E_IDENTITY_TOOLKIT_BASE"), auth.identityToolkitBase);
  env.insert(QStringLiteral("VEMBA_E2E_SECURE_TOKEN_BASE"), auth.secureTokenBase);
  env.insert(QStringLiteral("VEMBA_E2E_API_BASE"), backend.url(QStringLiteral("/")).toString().chopped(1));
  env.insert(QStringLiteral("VEMBA_E2E_GOOGLE_CLIENT_ID"), QStringLiteral("e2e-desktop-client"));
  env.insert(QStringLiteral("VEMBA_E2E_GOOGLE_AUTH_URL"), backend.url(QStringLiteral("/oauth/auth")).toString());
  env.insert(QStringLiteral("VEMBA_E2E_GOOGLE_TOKEN_URL"), backend.url(QStringLiteral("/oauth/token")).toString());
  return env;
}

// Every line under the program's data and config folders that names the user, but the onboarded flag.
QStringList filesNaming(const QTemporaryDir& home, const QString& uid) {
  QStringList out;
  for (const char* sub : {"data", "config"}) {
    QDirIterator it(home.filePath(QString::fromLatin1(sub)), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& line : f.readAll().split('\n'))
        // The onboarded flag is kept on purpose: signing in again does not ask again.
        if (line.contains(uid.toUtf8()) && !line.startsWith("vemba.onboarded."))
          out << f.fileName() + QStringLiteral(": ") + QString::fromUtf8(line);
    }
  }
  return out;
}

// The program's folders under `home`: its data, config and cache, and its own folders in the runtime folder
// (`home` itself, XDG_RUNTIME_DIR).
QStringList programFolders(const QTemporaryDir& home) {
  QStringList folders{QStringLiteral("data"), QStringLiteral("config"), QStringLiteral("cache")};
  folders << QDir(home.path()).entryList({QStringLiteral("vemba-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  return folders;
}

// The program's files in its folders, relative to `home`.
QStringList programFiles(const QTemporaryDir& home) {
  QStringList out;
  for (const QString& sub : programFolders(home)) {
    QDirIterator it(home.filePath(sub), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(home.path()).relativeFilePath(it.next());
  }
  out.sort();
  return out;
}

// The folders, relative to `home`, that hold one user's files: the live browser's frame cache, the call
// recordings being played, the documents and attachments opened from messages and mail, dictation's audio.
const QStringList kPerUserFolders{QStringLiteral("cache/vemba/frames"), QStringLiteral("vemba-recordings"),
                                  QStringLiteral("vemba-media"), QStringLiteral("vemba-dictation")};

// What this machine still holds of the user: the keyring's session, the lines naming the user in the
// program's data and config (the onboarded flag aside), and every file in the per-user folders.
QStringList leftOfTheUser(const QTemporaryDir& home, const QString& uid) {
  QStringList left;
  if (runTask(KeyringSessionStore().load()).has_value()) left << QStringLiteral("the session in the keyring");
  left << filesNaming(home, uid);
  for (const QString& folder : kPerUserFolders) {
    QDirIterator it(home.filePath(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) left << QDir(home.path()).relativeFilePath(it.next());
  }
  return left;
}

// Every file and folder under the program's own folders that someone else could read or enter.
QStringList openToOthers(const QTemporaryDir& home) {
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  QStringList out;
  for (const QString& sub : programFolders(home)) {
    // A runtime folder of the program's own is checked itself as well as what it holds.
    if (sub.startsWith(QStringLiteral("vemba-")) && QFileInfo(home.filePath(sub)).permissions().testAnyFlags(others))
      out << home.filePath(sub);
    QDirIterator it(home.filePath(sub), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QFileInfo info(it.next());
      // Only what the program made: its folders are named after it.
      if (!info.filePath().contains(QStringLiteral("/vemba"), Qt::CaseInsensitive) || info.isSymLink()) continue;
      if (info.permissions().testAnyFlags(others)) out << info.filePath();
    }
  }
  return out;
}

// Google in the browser, played by the test, then onboarding skipped: the program ends on home.
void signInToHome(Program& app, const QString& shotPrefix) {
  ASSERT_TRUE(app.shows(QStringLiteral("login-screen"))) << app.log();
  ASSERT_TRUE(app.click(QStringLiteral("login-google")));
  const QString opened = app.waitEvent(QStringLiteral("open "));
  ASSERT_FALSE(opened.isEmpty()) << app.log();
  app.shot(shotPrefix + QStringLiteral("02-login-waiting"));
  const QString page = playBrowser(QUrl(opened.mid(5)));
  EXPECT_TRUE(page.contains(QStringLiteral("close this tab"), Qt::CaseInsensitive)) << page.toStdString();
  ASSERT_TRUE(app.shows(QStringLiteral("onboarding-screen"))) << app.log();
  app.shot(shotPrefix + QStringLiteral("03-onboarding"));
  ASSERT_TRUE(app.click(QStringLiteral("onboarding-skip")));
  ASSERT_TRUE(app.shows(QStringLiteral("home-screen"))) << app.log();
  app.shot(shotPrefix + QStringLiteral("04-home"));
}

// Signs out from the drawer's account card (the drawer opened when it is not), confirming when asked; the
// program ends on the login screen.
void signOutFromTheDrawer(Program& app, const QString& shot) {
  if (app.ask(QStringLiteral("find account-row")) != QStringLiteral("ok")) {
    ASSERT_TRUE(app.click(QStringLiteral("open-drawer")));
  }
  ASSERT_TRUE(app.click(QStringLiteral("account-row")));  // the account card opens on its actions
  ASSERT_TRUE(app.click(QStringLiteral("drawer-sign-out")));
  if (app.shows(QStringLiteral("confirm-sign-out"), 1000)) {
    ASSERT_TRUE(app.click(QStringLiteral("confirm-sign-out")));
  }
  ASSERT_TRUE(app.shows(QStringLiteral("login-screen"))) << app.log();
  app.shot(shot);
}

// A fresh program in `home` against `vemba`, signed in and on home; its pictures are prefixed `shots`.
std::unique_ptr<Program> startOnHome(const AuthEmulator& emulator, ScriptedVemba& vemba, const QTemporaryDir& home,
                                     const QString& shots) {
  auto app = std::make_unique<Program>(programEnvironment(home, emulator, vemba.backend));
  EXPECT_EQ(app->next(), QStringLiteral("ready")) << app->log();
  if (!::testing::Test::HasFailure()) signInToHome(*app, shots);
  return app;
}

// Opens the drawer and scrolls it with the wheel until `name` is in view.
bool openDrawerAt(Program& app, const QString& name) {
  if (!app.click(QStringLiteral("open-drawer")) || !app.shows(QStringLiteral("drawer-list"))) return false;
  return app.askUntil(QStringLiteral("find ") + name, [&](const QString& a) {
    if (a == QStringLiteral("ok")) return true;
    app.ask(QStringLiteral("wheel drawer-list 3"));  // the recents sit under the destinations
    return false;
  }) == QStringLiteral("ok");
}

// Every scenario needs the keyring and the identity emulator, the emulator emptied of earlier accounts.
class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_PEER(SecretService::shared(), SecretService::error());
    // The keyring is shared by the scenarios: none starts with a session an earlier one kept (a start with no
    // hint brings such a session back after its first frame, under the login screen the scenario is using).
    runTask(KeyringSessionStore().clear());
    // The address book on the keyring's bus: the program finds both on its one session bus.
    static const std::unique_ptr<AddressBookService> book = AddressBookService::startOnSessionBus();
    REQUIRE_PEER(book, AddressBookService::error());
    addressBook = book.get();
    REQUIRE_AUTH_EMULATOR(started);
    started->reset();
    emulator = started;
  }
  AuthEmulator* emulator = nullptr;
  AddressBookService* addressBook = nullptr;
};

TEST_F(EndToEnd, AUserSignsInTalksToTheAssistantAndSignsOut) {
  ScriptedVemba vemba;
  // Home's deck: three cards for the stack and two suggestions of the server's own.
  ForYouBackend foryou(vemba.backend);
  foryou.setDeck(
      {{"cards",
        {ForYouBackend::card(QStringLiteral("trip"), {{"title", "Dinner on Friday"}, {"subtitle", "Table for four"}}),
         ForYouBackend::card(QStringLiteral("mum"), {{"title", "Mum's birthday is on Sunday"}}),
         ForYouBackend::card(QStringLiteral("bill"), {{"title", "The electricity bill is due"}})}},
       {"pills",
        {{{"id", "week"}, {"label", "Plan my week"}, {"action", {{"type", "chat"}, {"text", "Plan my week"}}}},
         {{"id", "gift"}, {"label", "A gift for Mum"}, {"action", {{"type", "chat"}, {"text", "A gift for Mum"}}}}}}});
  QTemporaryDir home;
  const QProcessEnvironment env = programEnvironment(home, *emulator, vemba.backend);

  auto app = std::make_unique<Program>(env);
  ASSERT_EQ(app->next(), QStringLiteral("ready")) << app->log();

  // Signed out → the login screen.
  const QString painted =
      app->askUntil(QStringLiteral("painted"), [](const QString& a) { return a != QStringLiteral("no"); });
  ASSERT_NE(painted, QStringLiteral("no")) << app->log();
  std::printf("[e2e] start to first painted login screen: %s ms\n", qPrintable(painted));
  ASSERT_TRUE(app->shows(QStringLiteral("login-screen"))) << app->log();
  app->shot(QStringLiteral("01-login"));

  // Google in the browser, played by the test; a new account is not onboarded yet. The account's record
  // answers slowly: nothing per-user may go out before it is known.
  vemba.meDelay = 300ms;
  const qsizetype signInFrom = vemba.backend.requests().size();
  signInToHome(*app, QString());
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_EQ(vemba.backend.requestsTo("POST", QStringLiteral("/oauth/token")).size(), 1);
  spin(kReplyMs, [&] { return vemba.streamsOpened() >= 1; });
  ASSERT_GE(vemba.streamsOpened(), 1) << vemba.requested().toStdString();
  // A sign-in is the one moment the whole log is per-user: the token exchange is the browser's.
  const QStringList signInLog = vemba.requestLog(signInFrom);
  std::printf("[e2e] requests of a sign-in:\n  %s\n", qPrintable(signInLog.join(QStringLiteral("\n  "))));
  EXPECT_EQ(vemba.requestFaults(signInFrom), QStringList()) << signInLog.join(QLatin1Char('\n')).toStdString();
  vemba.meDelay = 0ms;

  // Home shows the deck: its stack of cards and the server's suggestions.
  ASSERT_TRUE(app->shows(QStringLiteral("home-foryou-trip"))) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("home-suggestion-week"))) << app->log();
  EXPECT_TRUE(app->textContains(QStringLiteral("home-foryou-trip"), QStringLiteral("Dinner on Friday")));
  EXPECT_TRUE(app->textContains(QStringLiteral("home-for-you-counter"), QStringLiteral("3")))
      << app->textOf(QStringLiteral("home-for-you-counter")).toStdString();
  app->shot(QStringLiteral("04a-home-deck"));

  // The first chat starts from home; its thread replaces home once the server has it, and the answer
  // streams into it.
  // The answer starts streaming once the thread is open.
  const QString plan = QStringLiteral("Rome in two days: the Forum on Saturday, Trastevere on Sunday.");
  vemba.onChat = [&] { vemba.event("message.delta", {{"id", "r1"}, {"delta", plan.left(8).toStdString()}}, "c2"); };
  ASSERT_EQ(app->ask(QStringLiteral("type composer-field Plan a weekend in Rome")), QStringLiteral("ok"));
  QElapsedTimer homeSentAt;
  homeSentAt.start();
  ASSERT_EQ(app->ask(QStringLiteral("key composer-field Key_Return")), QStringLiteral("ok"));
  ASSERT_TRUE(app->shows(QStringLiteral("message-r1"))) << app->log();
  std::printf("E2E-FIGURE home-send-to-first-streamed-character %lld\n", static_cast<long long>(homeSentAt.elapsed()));
  ASSERT_TRUE(app->shows(QStringLiteral("message-f1"))) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("thread-screen"))) << app->log();
  EXPECT_NE(app->ask(QStringLiteral("find home-screen")), QStringLiteral("ok"));
  ASSERT_EQ(vemba.backend.requestsTo("POST", QStringLiteral("/v1/chat")).size(), 1);
  for (qsizetype at = 8; at < plan.size(); at += 8)
    vemba.event("message.delta", {{"id", "r1"}, {"delta", plan.mid(at, 8).toStdString()}}, "c2");
  ASSERT_TRUE(app->textContains(QStringLiteral("message-r1"), plan)) << app->log();
  app->shot(QStringLiteral("04b-first-chat"));
  ASSERT_TRUE(app->click(QStringLiteral("thread-back")));
  ASSERT_TRUE(app->shows(QStringLiteral("home-screen"))) << app->log();

  // The drawer lists the conversation; open it.
  const bool listed = openDrawerAt(*app, QStringLiteral("drawer-conversation-c1"));
  app->shot(QStringLiteral("05-drawer"));
  ASSERT_TRUE(listed) << app->log() << vemba.requested().toStdString();
  ASSERT_TRUE(app->click(QStringLiteral("drawer-conversation-c1")));
  ASSERT_TRUE(app->shows(QStringLiteral("thread-screen"))) << app->log();
  ASSERT_TRUE(app->textContains(QStringLiteral("message-m2"), QStringLiteral("Which place do you like?")));
  ASSERT_TRUE(vemba.streamsOpened() >= 1 || [&] {
    spin(kReplyMs, [&] { return vemba.streamsOpened() >= 1; });
    return vemba.streamsOpened() >= 1;
  }());
  app->shot(QStringLiteral("06-thread"));

  // Send with Enter: shown at once, then the server's copy takes its place; the reply streams in.
  const QString reply = QStringLiteral("Chez Anna has a table for four at 7 pm. ").repeated(10);
  QElapsedTimer sentAt;
  qint64 firstCharacterMs = -1;
  vemba.onSend = [&] { vemba.event("message.delta", {{"id", "m4"}, {"delta", reply.left(2).toStdString()}}); };
  ASSERT_EQ(app->ask(QStringLiteral("type composer-field Chez Anna, please")), QStringLiteral("ok"));
  sentAt.start();
  ASSERT_EQ(app->ask(QStringLiteral("key composer-field Key_Return")), QStringLiteral("ok"));
  ASSERT_TRUE(app->textContains(QStringLiteral("thread-screen"), QStringLiteral("Chez Anna, please"), 2000));
  ASSERT_TRUE(app->shows(QStringLiteral("message-m3"))) << app->log();
  EXPECT_EQ(app->textOf(QStringLiteral("composer-field")), QString());
  if (app->shows(QStringLiteral("message-m4"))) firstCharacterMs = sentAt.elapsed();
  std::printf("[e2e] send to first streamed character on screen: %lld ms\n", static_cast<long long>(firstCharacterMs));
  ASSERT_GE(firstCharacterMs, 0) << app->log();
  const int parts = 200;
  const qsizetype step = (reply.size() - 2 + parts - 1) / parts;
  for (qsizetype at = 2; at < reply.size(); at += step) {
    vemba.event("message.delta", {{"id", "m4"}, {"delta", reply.mid(at, step).toStdString()}});
    if (at == 2 + step * (parts / 2)) {
      spin(30);
      app->shot(QStringLiteral("07-streaming"));
    }
  }
  ASSERT_TRUE(app->textContains(QStringLiteral("message-m4"), reply.trimmed()))
      << app->textOf(QStringLiteral("message-m4")).toStdString();
  vemba.event("message.updated", ScriptedVemba::message("m4", "assistant", reply.trimmed().toStdString(), 0));

  // An approval card: approve it; it settles.
  vemba.event("message.created", ScriptedVemba::cardMessage("pending"));
  ASSERT_TRUE(app->shows(QStringLiteral("card-approve"))) << app->log();
  app->shot(QStringLiteral("08-card"));
  ASSERT_TRUE(app->click(QStringLiteral("card-approve")));
  spin(kReplyMs, [&] { return !vemba.cardChoice.isEmpty(); });
  EXPECT_EQ(vemba.cardChoice, QStringLiteral("approve"));
  EXPECT_TRUE(app->askUntil(QStringLiteral("find card-approve"),
                            [](const QString& a) { return a == QStringLiteral("none"); }) == QStringLiteral("none"));
  app->shot(QStringLiteral("09-card-settled"));

  // The live connection drops mid-frame: the app comes back with `since`, misses nothing, and the
  // offline banner stays away.
  const int streamsBefore = vemba.streamsOpened();
  const int lastSeq = vemba.seq;
  vemba.backend.push(QByteArray("data: {\"seq\":") + QByteArray::number(lastSeq + 1) + ",\"type\":\"message.cr");
  spin(20);
  vemba.backend.dropStreams();
  bool bannerSeen = false;
  spin(kReplyMs, [&] {
    if (app->ask(QStringLiteral("find offline-banner")) == QStringLiteral("ok")) bannerSeen = true;
    return vemba.streamsOpened() > streamsBefore && vemba.backend.openConnections() > 0;
  });
  ASSERT_GT(vemba.streamsOpened(), streamsBefore) << app->log();
  const BackendRequest again = vemba.backend.requestsTo("GET", QStringLiteral("/v1/events")).last();
  EXPECT_EQ(again.query.queryItemValue(QStringLiteral("since")), QString::number(lastSeq));
  vemba.event("message.created", ScriptedVemba::message("m6", "assistant", "Booked. See you Friday!", 0));
  EXPECT_TRUE(app->textContains(QStringLiteral("message-m6"), QStringLiteral("Booked. See you Friday!")));
  EXPECT_FALSE(bannerSeen);
  app->shot(QStringLiteral("10-after-reconnect"));

  // A restart finds the session in the keyring and the conversation in the drawer. The deck answers
  // slowly: home's first frame shows the cards kept from the last run.
  app.reset();
  const qsizetype restartFrom = vemba.backend.requests().size();
  const int deckFetches = foryou.deckFetches();
  foryou.delayDeck(2s);
  app = std::make_unique<Program>(env);
  ASSERT_EQ(app->next(), QStringLiteral("ready")) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("home-screen"))) << app->log();
  EXPECT_NE(app->ask(QStringLiteral("find login-screen")), QStringLiteral("ok"));
  const QString homePainted = app->askUntil(QStringLiteral("paintedat home-screen"),
                                            [](const QString& a) { return a != QStringLiteral("no"); });
  std::printf("[e2e] signed-in start to home painted: %s ms\n", qPrintable(homePainted));
  const QString cardPainted = app->askUntil(QStringLiteral("paintedat home-foryou-trip"),
                                            [](const QString& a) { return a != QStringLiteral("no"); });
  ASSERT_NE(cardPainted, QStringLiteral("no")) << "the kept deck is not on home";
  std::printf("E2E-FIGURE signed-in-start-to-home-painted %lld\n",
              static_cast<long long>(app->sinceProcessStart(std::max(homePainted.toLongLong(), cardPainted.toLongLong()))));
  std::printf("[e2e] restarted home painted at %s ms, its first kept card at %s ms\n", qPrintable(homePainted),
              qPrintable(cardPainted));
  // The kept card reaches the screen in home's first frame, long before the deck's reply could come.
  EXPECT_EQ(app->ask(QStringLiteral("paintedframe home-foryou-trip")), app->ask(QStringLiteral("paintedframe home-screen")));
  app->shot(QStringLiteral("10b-restarted-home"));
  spin(kReplyMs, [&] { return foryou.deckFetches() > deckFetches; });
  EXPECT_GT(foryou.deckFetches(), deckFetches) << "the kept deck is refreshed";
  foryou.delayDeck(0ms);
  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("drawer-conversation-c1"))) << app->log();
  app->shot(QStringLiteral("11-restarted"));
  const std::optional<StoredSession> stored = runTask(KeyringSessionStore().load());
  ASSERT_TRUE(stored.has_value());
  const QString uid = stored->uid;

  QStringList perUser;
  for (const QString& line : filesNaming(home, uid)) perUser << line.section(QLatin1Char('='), 0, 0).left(160);
  std::printf("[e2e] files before sign-out:\n  %s\n[e2e] entries naming the user:\n  %s\n",
              qPrintable(programFiles(home).join(QStringLiteral("\n  "))),
              qPrintable(perUser.join(QStringLiteral("\n  "))));

  // Sign out → the login screen; the keyring entry and the user's caches are gone.
  signOutFromTheDrawer(*app, QStringLiteral("12-signed-out"));
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  spin(500);  // whatever the sign-out would still send
  const QStringList restartLog = vemba.requestLog(restartFrom);
  std::printf("[e2e] requests of a start and a sign-out:\n  %s\n", qPrintable(restartLog.join(QStringLiteral("\n  "))));
  EXPECT_EQ(vemba.requestFaults(restartFrom, true), QStringList()) << restartLog.join(QLatin1Char('\n')).toStdString();
  app.reset();
  std::printf("[e2e] files after sign-out:\n  %s\n", qPrintable(programFiles(home).join(QStringLiteral("\n  "))));
  EXPECT_EQ(openToOthers(home), QStringList());
  EXPECT_EQ(leftOfTheUser(home, uid), QStringList());
}

// The account turns waitlisted while a message is on its way: the waiting list takes over, an invite code
// lets the user back in, the chats come back without a manual retry, and the message is there to retry.
TEST_F(EndToEnd, AMessageRefusedByTheWaitingListSurvivesTheWayBackIn) {
  ScriptedVemba vemba;
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("w"));
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("drawer-conversation-c1"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("drawer-conversation-c1")));
  ASSERT_TRUE(app->shows(QStringLiteral("thread-screen"))) << app->log();

  vemba.waitlisted = true;
  const QString text = QStringLiteral("Is the table still free?");
  ASSERT_EQ(app->ask(QStringLiteral("type composer-field ") + text), QStringLiteral("ok"));
  ASSERT_EQ(app->ask(QStringLiteral("key composer-field Key_Return")), QStringLiteral("ok"));
  ASSERT_TRUE(app->shows(QStringLiteral("waitlist-screen"))) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("waitlist-code"))) << app->log();
  app->shot(QStringLiteral("w05-waitlisted"));
  const qsizetype listsBefore = vemba.backend.requestsTo("GET", QStringLiteral("/v1/conversations")).size();

  ASSERT_EQ(app->ask(QStringLiteral("type waitlist-code ") + QString::fromLatin1(ScriptedVemba::kInviteCode)),
            QStringLiteral("ok"));
  ASSERT_TRUE(app->click(QStringLiteral("waitlist-redeem")));
  ASSERT_TRUE(app->shows(QStringLiteral("home-screen"))) << app->log();
  EXPECT_FALSE(vemba.waitlisted);

  // The list refused while waitlisted is fetched again by itself.
  const bool listed = openDrawerAt(*app, QStringLiteral("drawer-conversation-c1"));
  app->shot(QStringLiteral("w06-admitted-drawer"));
  ASSERT_TRUE(listed) << app->log() << vemba.requested().toStdString();
  EXPECT_GT(vemba.backend.requestsTo("GET", QStringLiteral("/v1/conversations")).size(), listsBefore);
  EXPECT_FALSE(app->textOf(QStringLiteral("drawer-note")).contains(QStringLiteral("Couldn't load")));

  // The refused message waits in its thread, failed, with its retry; retried, it is sent once.
  ASSERT_TRUE(app->click(QStringLiteral("drawer-conversation-c1")));
  ASSERT_TRUE(app->shows(QStringLiteral("thread-screen"))) << app->log();
  ASSERT_TRUE(app->textContains(QStringLiteral("thread-screen"), text)) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("message-retry"))) << app->log();
  app->shot(QStringLiteral("w07-message-kept"));
  const qsizetype sendsBefore = vemba.backend.requestsTo("POST", QStringLiteral("/v1/conversations/c1/messages")).size();
  ASSERT_TRUE(app->click(QStringLiteral("message-retry")));
  ASSERT_TRUE(app->shows(QStringLiteral("message-m3"))) << app->log();
  EXPECT_EQ(vemba.backend.requestsTo("POST", QStringLiteral("/v1/conversations/c1/messages")).size(), sendsBefore + 1);
  EXPECT_TRUE(app->textContains(QStringLiteral("message-m3"), text));
  app->shot(QStringLiteral("w08-message-sent"));
}

// Connecting an app: its consent page is visited in the browser (played by the test), the live event turns
// it connected on the open page, and its logo is the app's own picture: the address the app record names is
// never fetched.
TEST_F(EndToEnd, AUserConnectsAnAppThroughItsConsentPage) {
  ScriptedVemba vemba;
  AppsBackend apps(vemba.backend);
  FakeBackend logos;
  QImage square(64, 64, QImage::Format_ARGB32);
  square.fill(QColor(0x33, 0x66, 0x99));
  QByteArray png;
  QBuffer sink(&png);
  square.save(&sink, "PNG");
  logos.on("GET", QStringLiteral("/notion.png"), BackendReply::text(200, png, "image/png"));
  apps.setApp({{"slug", "notion"},
               {"name", "Notion"},
               {"connected", false},
               {"logo", logos.url(QStringLiteral("/notion.png")).toString().toStdString()}});
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("a"));
  ASSERT_FALSE(::testing::Test::HasFailure());
  spin(kReplyMs, [&] { return vemba.streamsOpened() >= 1 && vemba.backend.openConnections() > 0; });

  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-Connected%20apps"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-Connected%20apps")));
  ASSERT_TRUE(app->shows(QStringLiteral("apps-screen"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("catalog-notion"))) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("app-detail-screen"))) << app->log();
  ASSERT_TRUE(app->textContains(QStringLiteral("app-status"), QStringLiteral("Not connected")))
      << app->textOf(QStringLiteral("app-status")).toStdString();
  spin(kReplyMs, [&] { return !logos.requestsTo("GET", QStringLiteral("/notion.png")).isEmpty(); });
  EXPECT_TRUE(logos.requestsTo("GET", QStringLiteral("/notion.png")).isEmpty());
  app->shot(QStringLiteral("a05-app-page"));

  ASSERT_TRUE(app->click(QStringLiteral("app-connect")));
  const QString opened = app->waitEvent(QStringLiteral("open "));
  ASSERT_EQ(QUrl(opened.mid(5)), apps.consentUrl(QStringLiteral("notion"))) << app->log();
  QNetworkAccessManager browser;
  std::unique_ptr<QNetworkReply> consent(browser.get(QNetworkRequest(QUrl(opened.mid(5)))));
  spin(kReplyMs, [&] { return consent->isFinished(); });
  ASSERT_EQ(consent->error(), QNetworkReply::NoError);
  ASSERT_TRUE(app->textContains(QStringLiteral("app-status"), QStringLiteral("Connected"))) << app->log();
  app->shot(QStringLiteral("a06-app-connected"));
  EXPECT_EQ(vemba.backend.requestsTo("POST", QStringLiteral("/v1/apps/notion/connect")).size(), 1);
}

// For You cards acted on: an action whose outcome is a task opens its thread; one whose outcome is a
// scheduled send shows the countdown on its card, and "Stop" stops it.
TEST_F(EndToEnd, AUserActsOnForYouCards) {
  ScriptedVemba vemba;
  ForYouBackend foryou(vemba.backend);
  const Json plan = {{"id", "plan"}, {"label", "Plan it"}, {"style", "primary"}};
  const Json text = {{"id", "text"}, {"label", "Text her"}, {"style", "primary"}};
  foryou.setDeck({{"cards",
                   {ForYouBackend::card(QStringLiteral("trip"), {{"title", "Dinner on Friday"}, {"actions", {plan}}}),
                    ForYouBackend::card(QStringLiteral("mum"), {{"title", "Mum's birthday"}, {"actions", {text}}})}}});
  foryou.onAction(QStringLiteral("trip"), QStringLiteral("plan"),
                  BackendReply::json({{"kind", "task"}, {"conversationId", "c1"}}));
  const Json waiting = {{"id", "s1"},
                        {"at", isoNow(60).toStdString()},
                        {"seconds", 60},
                        {"to", "Mum"},
                        {"text", "Happy birthday!"},
                        {"state", "waiting"}};
  Json stopped = waiting;
  stopped["state"] = "stopped";
  foryou.onAction(QStringLiteral("mum"), QStringLiteral("text"), BackendReply::json({{"kind", "sending"}, {"send", waiting}}));
  vemba.backend.on("GET", QStringLiteral("/v1/sends/s1"), BackendReply::json({{"send", waiting}}));
  vemba.backend.on("POST", QStringLiteral("/v1/sends/s1/stop"), BackendReply::json({{"send", stopped}}));
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("f"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-For%20You"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-For%20You")));
  ASSERT_TRUE(app->shows(QStringLiteral("foryou-screen"))) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("foryou-action-trip-plan"))) << app->log();
  app->shot(QStringLiteral("f05-for-you"));
  // The task took the card: the next deck is without it.
  foryou.setDeck({{"cards", {ForYouBackend::card(QStringLiteral("mum"), {{"title", "Mum's birthday"}, {"actions", {text}}})}}});
  ASSERT_TRUE(app->click(QStringLiteral("foryou-action-trip-plan")));
  ASSERT_TRUE(app->shows(QStringLiteral("thread-screen"))) << app->log();
  ASSERT_TRUE(app->textContains(QStringLiteral("message-m2"), QStringLiteral("Which place do you like?")));
  app->shot(QStringLiteral("f06-task-thread"));
  ASSERT_TRUE(app->click(QStringLiteral("thread-back")));

  ASSERT_TRUE(app->shows(QStringLiteral("foryou-action-mum-text"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("foryou-action-mum-text")));
  const bool counting = app->shows(QStringLiteral("send-countdown"));
  app->shot(QStringLiteral("f07-send-countdown"));
  ASSERT_TRUE(counting) << app->log() << vemba.requested().toStdString();
  ASSERT_TRUE(app->shows(QStringLiteral("send-stop"))) << app->log();
  app->shot(QStringLiteral("f07-send-countdown"));
  ASSERT_TRUE(app->click(QStringLiteral("send-stop")));
  spin(kReplyMs, [&] { return !vemba.backend.requestsTo("POST", QStringLiteral("/v1/sends/s1/stop")).isEmpty(); });
  EXPECT_EQ(vemba.backend.requestsTo("POST", QStringLiteral("/v1/sends/s1/stop")).size(), 1);
  // Stopped, the send is over: the card takes its buttons back.
  EXPECT_TRUE(app->shows(QStringLiteral("foryou-action-mum-text"))) << app->log();
  EXPECT_NE(app->ask(QStringLiteral("find send-countdown")), QStringLiteral("ok"));
  app->shot(QStringLiteral("f08-send-stopped"));
}

// What the assistant knows: memory imported from another assistant's answer (its web app opened in the
// browser, the answer pasted back, the review saved), then a fact taught on the inputs page; the count of
// things learned grows with each.
TEST_F(EndToEnd, AUserImportsMemoryAndTeachesAFact) {
  ScriptedVemba vemba;
  Json memories = Json::array({{{"id", "k1"}, {"text", "Prefers window seats"}, {"createdAt", isoNow(-86400).toStdString()}}});
  vemba.backend.on("GET", QStringLiteral("/v1/memories"),
                   [&](const BackendRequest&) { return BackendReply::json({{"items", memories}}); });
  vemba.backend.on("POST", QStringLiteral("/v1/memories"), [&](const BackendRequest& r) {
    Json m = {{"id", "k" + std::to_string(memories.size() + 1)},
              {"text", r.json().value("text", std::string())},
              {"createdAt", isoNow().toStdString()}};
    memories.push_back(m);
    return BackendReply::json(m);
  });
  vemba.backend.on("GET", QStringLiteral("/v1/memories/import/prompt"),
                   BackendReply::json({{"prompt", "Tell me everything you know about me."}}));
  vemba.backend.on("POST", QStringLiteral("/v1/memories/import/review"), BackendReply::json(
      {{"items", {{{"id", "f1"}, {"text", "Lives in Pune"}, {"category", "profile"}, {"certainty", "confirmed"}},
                  {{"id", "f2"}, {"text", "Card ends 4242"}, {"category", "other"}, {"certainty", "confirmed"},
                   {"sensitive", true}}}},
       {"excludedSecrets", 0}}));
  QList<Json> saves;
  vemba.backend.on("POST", QStringLiteral("/v1/memories/import/save"), [&](const BackendRequest& r) {
    saves.append(r.json());
    Json saved = Json::array();
    for (const Json& fact : r.json().value("facts", Json::array())) {
      Json m = {{"id", "k" + std::to_string(memories.size() + 1)},
                {"text", fact.value("text", std::string())},
                {"createdAt", isoNow().toStdString()}};
      memories.push_back(m);
      saved.push_back(m);
    }
    return BackendReply::json({{"saved", saved}});
  });
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("k"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-What%20Vemba%20knows"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-What%20Vemba%20knows")));
  ASSERT_TRUE(app->shows(QStringLiteral("inputs-screen"))) << app->log();
  ASSERT_TRUE(app->textContains(QStringLiteral("inputs-count"), QStringLiteral("1 thing learned about you")));
  app->shot(QStringLiteral("k05-inputs"));

  // The hand-off: the other assistant's web app opens in the browser; its answer comes back pasted.
  ASSERT_TRUE(app->click(QStringLiteral("inputs-source-claude"))) << app->log();
  const QString opened = app->waitEvent(QStringLiteral("open "));
  ASSERT_FALSE(opened.isEmpty()) << app->log();
  const QString answer = QStringLiteral("You live in Pune. Your card ends 4242.");
  ASSERT_TRUE(app->shows(QStringLiteral("import-part-0-text"))) << app->log();
  ASSERT_EQ(app->ask(QStringLiteral("type import-part-0-text ") + answer), QStringLiteral("ok"));
  app->shot(QStringLiteral("k06-import-pasted"));
  ASSERT_TRUE(app->click(QStringLiteral("import-continue")));
  ASSERT_TRUE(app->shows(QStringLiteral("import-fact-f1"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("import-select-safe")));
  app->shot(QStringLiteral("k07-import-review"));
  ASSERT_TRUE(app->click(QStringLiteral("import-save")));
  ASSERT_TRUE(app->shows(QStringLiteral("import-saved"))) << app->log();
  ASSERT_EQ(saves.size(), 1);
  EXPECT_EQ(saves.first().value("facts", Json::array()), Json::array({{{"text", "Lives in Pune"}}}))
      << "the sensitive fact stays unticked";
  ASSERT_TRUE(app->click(QStringLiteral("import-done")));
  ASSERT_TRUE(app->textContains(QStringLiteral("inputs-count"), QStringLiteral("2 things learned about you")))
      << app->log();

  // Taught on the page itself.
  ASSERT_EQ(app->ask(QStringLiteral("type composer-field I am vegetarian")), QStringLiteral("ok"));
  ASSERT_EQ(app->ask(QStringLiteral("key composer-field Key_Return")), QStringLiteral("ok"));
  ASSERT_TRUE(app->textContains(QStringLiteral("inputs-count"), QStringLiteral("3 things learned about you")))
      << app->log();
  EXPECT_EQ(memories.back().value("text", std::string()), "I am vegetarian");
  app->shot(QStringLiteral("k08-taught"));
}

// Attachments: a picture and a PDF dropped on a thread's composer are uploaded and sent with the message;
// the picture opens in the viewer and the PDF is saved where the user chooses.
TEST_F(EndToEnd, AUserSendsAPictureAndAPdfAndSavesThePdf) {
  ScriptedVemba vemba;
  MediaBackend media(vemba.backend);
  vemba.mediaOf = [&](const Json& ids) {
    Json records = Json::array();
    for (const Json& id : ids) {
      const auto it = media.stored().constFind(QString::fromStdString(id.get<std::string>()));
      if (it == media.stored().constEnd()) continue;
      records.push_back({{"id", id}, {"name", it->name.toStdString()}, {"mime", it->mime.toStdString()},
                         {"bytes", it->bytes.size()}});
    }
    return records;
  };
  QTemporaryDir files;
  QImage picture(800, 600, QImage::Format_RGB32);
  picture.fill(QColor(0xe0, 0x8a, 0x3c));
  const QString picturePath = files.filePath(QStringLiteral("terrace.png"));
  ASSERT_TRUE(picture.save(picturePath, "PNG"));
  const QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
  const QString pdfPath = files.filePath(QStringLiteral("floor-plan.pdf"));
  {
    QFile out(pdfPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
  }
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("m"));
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("drawer-conversation-c1"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("drawer-conversation-c1")));
  ASSERT_TRUE(app->shows(QStringLiteral("thread-screen"))) << app->log();

  // Dropped from the file manager: both upload.
  ASSERT_EQ(app->ask(QStringLiteral("drop composer-field ") + picturePath + QLatin1Char('|') + pdfPath),
            QStringLiteral("ok"));
  spin(kReplyMs, [&] { return media.stored().size() == 2; });
  ASSERT_EQ(media.stored().size(), 2) << app->log();
  QString pictureId, pdfId;
  for (auto it = media.stored().constBegin(); it != media.stored().constEnd(); ++it)
    (it->name == QStringLiteral("terrace.png") ? pictureId : pdfId) = it.key();
  ASSERT_FALSE(pictureId.isEmpty());
  ASSERT_FALSE(pdfId.isEmpty());
  EXPECT_EQ(media.stored().value(pdfId).mime, QStringLiteral("application/pdf"));
  EXPECT_EQ(media.stored().value(pdfId).bytes, pdf);
  spin(300);  // the chips settle from uploading to ready
  app->shot(QStringLiteral("m05-attached"));

  // Sent with the message, shown in it.
  ASSERT_EQ(app->ask(QStringLiteral("type composer-field The terrace and the plan")), QStringLiteral("ok"));
  ASSERT_EQ(app->ask(QStringLiteral("key composer-field Key_Return")), QStringLiteral("ok"));
  ASSERT_TRUE(app->shows(QStringLiteral("message-m3"))) << app->log();
  const QList<BackendRequest> sends = vemba.backend.requestsTo("POST", QStringLiteral("/v1/conversations/c1/messages"));
  ASSERT_EQ(sends.size(), 1);
  EXPECT_EQ(sends[0].json().value("mediaIds", Json::array()),
            Json::array({pictureId.toStdString(), pdfId.toStdString()}));
  ASSERT_TRUE(app->shows(QStringLiteral("media-thumb-") + pictureId)) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("media-thumb-") + pdfId)) << app->log();
  spin(300);  // the picture, kept from its upload, is decoded on a worker, then painted
  app->shot(QStringLiteral("m06-sent"));

  // The picture in the viewer; Escape closes it.
  ASSERT_TRUE(app->click(QStringLiteral("media-thumb-") + pictureId));
  ASSERT_TRUE(app->shows(QStringLiteral("media-viewer"))) << app->log();
  spin(200);
  app->shot(QStringLiteral("m07-viewer"));
  ASSERT_EQ(app->ask(QStringLiteral("key media-viewer Key_Escape")), QStringLiteral("ok"));
  EXPECT_EQ(app->askUntil(QStringLiteral("find media-viewer"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));

  // "Save as…" from the PDF's menu, into a folder the user picks in the file chooser.
  ASSERT_EQ(app->ask(QStringLiteral("menu media-thumb-") + pdfId), QStringLiteral("ok"));
  ASSERT_EQ(app->askUntil(QStringLiteral("choose Save%20as%E2%80%A6"), [](const QString& a) { return a == QStringLiteral("ok"); }),
            QStringLiteral("ok"));
  ASSERT_TRUE(app->shows(QStringLiteral("fileNameEdit"))) << app->log();
  const QString target = files.filePath(QStringLiteral("saved-plan.pdf"));
  ASSERT_EQ(app->ask(QStringLiteral("fill fileNameEdit ") + target), QStringLiteral("ok"));
  app->shot(QStringLiteral("m08-save-as"));
  ASSERT_EQ(app->ask(QStringLiteral("key fileNameEdit Key_Return")), QStringLiteral("ok"));
  spin(kReplyMs, [&] { return QFile::exists(target); });
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << app->log();
  EXPECT_EQ(saved.readAll(), pdf);
}

// A trusted person taken from the address book (Evolution Data Server), edited, handed a message to send
// (copied: this desktop has no app for texts), then deleted.
TEST_F(EndToEnd, AUserAddsATrustedPersonFromTheAddressBook) {
  ASSERT_TRUE(addressBook->fill(QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nFN:Ravona Devi\n"
                                               "TEL;TYPE=CELL:+91 98450 12345\nEND:VCARD\n"
                                               "BEGIN:VCARD\nVERSION:3.0\nFN:Arjun Mehta\n"
                                               "TEL;TYPE=CELL:+91 99000 11111\nEND:VCARD\n")))
      << AddressBookService::error().toStdString();
  ScriptedVemba vemba;
  ConnectionsBackend people(vemba.backend);
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("p"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-Trusted%20People%20and%20Places"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-Trusted%20People%20and%20Places")));
  ASSERT_TRUE(app->shows(QStringLiteral("connections-screen"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("connections-empty-add")) || app->click(QStringLiteral("connections-add")));
  ASSERT_TRUE(app->shows(QStringLiteral("connection-form-screen"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("connection-pick-contact")));
  const QString row = QStringLiteral("contact-picker-+91%2098450%2012345");
  ASSERT_TRUE(app->shows(row)) << app->log();
  app->shot(QStringLiteral("p05-address-book"));
  ASSERT_TRUE(app->click(row));
  ASSERT_TRUE(app->textContains(QStringLiteral("connection-name"), QStringLiteral("Ravona Devi"))) << app->log();
  EXPECT_EQ(app->textOf(QStringLiteral("connection-phone")), QStringLiteral("+91 98450 12345"));
  ASSERT_TRUE(app->click(QStringLiteral("connection-save")));
  spin(kReplyMs, [&] { return people.ids().size() == 1; });
  ASSERT_EQ(people.ids().size(), 1) << app->log();
  const QString id = people.ids().first();
  ASSERT_TRUE(app->shows(QStringLiteral("connection-detail-screen"))) << app->log();
  app->shot(QStringLiteral("p06-added"));

  // The assistant prepared a message for her.
  const QString entry = people.addActivity(
      id, Json{{"kind", "handoff"}, {"summary", "Lunch plan"}, {"request", "Dal tomorrow?"}, {"needsAttention", true}});

  // Edited: a role, and texts as the way to reach her.
  ASSERT_TRUE(app->click(QStringLiteral("connection-edit")));
  ASSERT_TRUE(app->shows(QStringLiteral("connection-role"))) << app->log();
  ASSERT_EQ(app->ask(QStringLiteral("fill connection-role Cook")), QStringLiteral("ok"));
  ASSERT_EQ(app->askUntil(QStringLiteral("text connection-channel"),
                          [&](const QString& a) {
                            if (a == QStringLiteral("ok SMS")) return true;
                            app->ask(QStringLiteral("key connection-channel Key_Down"));
                            return false;
                          }),
            QStringLiteral("ok SMS"));
  app->shot(QStringLiteral("p07-edit"));
  ASSERT_TRUE(app->click(QStringLiteral("connection-save")));
  spin(kReplyMs, [&] { return people.connection(id)->value("role", std::string()) == "Cook"; });
  EXPECT_EQ(people.connection(id)->value("role", std::string()), "Cook");
  EXPECT_EQ(people.connection(id)->value("channel", std::string()), "sms");
  EXPECT_EQ(people.connection(id)->value("name", std::string()), "Ravona Devi");

  // Handed off: copied for the phone.
  ASSERT_TRUE(app->click(QStringLiteral("activity-review-") + entry)) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("handoff-copy"))) << app->log();
  spin(400);  // the sheet slides in
  app->shot(QStringLiteral("p08-handoff"));
  ASSERT_TRUE(app->click(QStringLiteral("handoff-copy")));
  EXPECT_EQ(app->askUntil(QStringLiteral("clipboard"), [](const QString& a) { return a.contains(QStringLiteral("Dal")); }),
            QStringLiteral("ok +91 98450 12345\\n\\nDal tomorrow?"));

  // Deleted, confirmed.
  ASSERT_TRUE(app->click(QStringLiteral("connection-delete")));
  ASSERT_TRUE(app->click(QStringLiteral("dialog-action")));
  spin(kReplyMs, [&] { return people.ids().isEmpty(); });
  EXPECT_TRUE(people.ids().isEmpty());
  EXPECT_EQ(vemba.backend.requestsTo("DELETE", QStringLiteral("/v1/connections/") + id).size(), 1);
  ASSERT_TRUE(app->shows(QStringLiteral("connections-screen"))) << app->log();
  app->shot(QStringLiteral("p09-deleted"));
}

// Where the user is: a receiver's fix read through Qt Positioning's NMEA source and shared with the
// service once home opens; then a place found through the map search, saved as where deliveries go.
TEST_F(EndToEnd, AUserSavesAPlaceFoundThroughTheMapSearch) {
  ScriptedVemba vemba;
  PlacesBackend places;
  places.serveOn(vemba.backend);
  test::NmeaFeed receiver;
  QTemporaryDir home;
  QProcessEnvironment env = programEnvironment(home, *emulator, vemba.backend);
  env.insert(QStringLiteral("VEMBA_E2E_NMEA_SOURCE"), receiver.address());
  Program app(env);
  ASSERT_EQ(app.next(), QStringLiteral("ready")) << app.log();
  signInToHome(app, QStringLiteral("l"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  // The share on opening asks the source for a fix; the receiver gives one; the service gets it.
  spin(kReplyMs, [&] { return !receiver.peers.isEmpty(); });
  ASSERT_FALSE(receiver.peers.isEmpty()) << app.log();
  receiver.sendFix(0);
  spin(kReplyMs, [&] { return !places.reports().isEmpty(); });
  ASSERT_EQ(places.reports().size(), 1) << app.log();
  EXPECT_NEAR(places.reports()[0].value("lat", 0.0), 12.9716, 1e-6);
  EXPECT_NEAR(places.reports()[0].value("lng", 0.0), 77.6412, 1e-6);

  ASSERT_TRUE(openDrawerAt(app, QStringLiteral("nav-Saved%20places"))) << app.log();
  ASSERT_TRUE(app.click(QStringLiteral("nav-Saved%20places")));
  ASSERT_TRUE(app.shows(QStringLiteral("places-empty"))) << app.log();
  app.shot(QStringLiteral("l01-no-places"));
  ASSERT_TRUE(app.click(QStringLiteral("places-add")));
  ASSERT_TRUE(app.shows(QStringLiteral("place-sheet"))) << app.log();
  ASSERT_EQ(app.ask(QStringLiteral("fill place-label Home")), QStringLiteral("ok"));
  ASSERT_EQ(app.ask(QStringLiteral("fill address-search dosa")), QStringLiteral("ok"));
  ASSERT_TRUE(app.click(QStringLiteral("address-result-s-dosa-2"))) << app.log();
  ASSERT_TRUE(app.textContains(QStringLiteral("place-address"), QStringLiteral("3 12th Main Road"))) << app.log();
  ASSERT_TRUE(app.shows(QStringLiteral("place-pinned")));
  app.shot(QStringLiteral("l02-pinned"));
  // Made the default, it is where deliveries go.
  ASSERT_TRUE(app.click(QStringLiteral("place-default")));
  ASSERT_TRUE(app.click(QStringLiteral("place-save")));
  spin(kReplyMs, [&] { return places.places().size() == 1; });
  ASSERT_EQ(places.places().size(), 1) << app.log();
  EXPECT_EQ(places.places()[0]["placeId"], "s-dosa-2");
  EXPECT_EQ(places.places()[0].value("isDefault", false), true);
  EXPECT_EQ(places.lookups().last()["session"], places.searches().last().queryItemValue("session").toStdString());
  ASSERT_TRUE(app.shows(QStringLiteral("place-pl-1"))) << app.log();
  spin(600);  // the sheet slides away
  app.shot(QStringLiteral("l03-saved"));
  // The search and the save asked for no second fix: the one shared on opening served them.
  EXPECT_EQ(places.reports().size(), 1);

  // A thread's "Deliver to" sheet lists it beside where the user is now, which the fresh fix, far from
  // the place, makes the target; chosen there, the place is where deliveries go (l05 has it ticked).
  ASSERT_TRUE(openDrawerAt(app, QStringLiteral("drawer-conversation-c1"))) << app.log();
  ASSERT_TRUE(app.click(QStringLiteral("drawer-conversation-c1")));
  ASSERT_TRUE(app.shows(QStringLiteral("thread-screen"))) << app.log();
  auto deliveringTo = [&](const QString& part) {
    return app.askUntil(QStringLiteral("name delivering-to-place"), [&](const QString& a) { return a.contains(part); });
  };
  EXPECT_EQ(deliveringTo(QStringLiteral("Current location")), QStringLiteral("ok Delivering to 📍 Current location · Indiranagar"));
  ASSERT_TRUE(app.click(QStringLiteral("delivering-to-place")));
  ASSERT_TRUE(app.shows(QStringLiteral("deliver-to-sheet"))) << app.log();
  ASSERT_TRUE(app.shows(QStringLiteral("deliver-to-pl-1"))) << app.log();
  spin(400);  // the sheet slides in
  app.shot(QStringLiteral("l04-deliver-to"));
  ASSERT_TRUE(app.click(QStringLiteral("deliver-to-pl-1")));
  EXPECT_EQ(deliveringTo(QStringLiteral("Home")), QStringLiteral("ok Delivering to 🏠 Home · Indiranagar, Bengaluru"));
  EXPECT_EQ(app.askUntil(QStringLiteral("find deliver-to-sheet"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));
  ASSERT_TRUE(app.click(QStringLiteral("delivering-to-place")));
  ASSERT_TRUE(app.shows(QStringLiteral("deliver-to-pl-1"))) << app.log();
  spin(400);
  app.shot(QStringLiteral("l05-deliver-to-home"));
}

TEST_F(EndToEnd, AUserMakesAWeeklyRoutineAndRemovesASavedSignIn) {
  ScriptedVemba vemba;
  SettingsBackend settings;
  settings.seed(SettingsBackend::List::sessions,
                Json{{"id", "s1"}, {"site", "swiggy.com"}, {"store", "1password"}, {"savedAt", "2025-06-09T19:30:00Z"}});
  settings.serveOn(vemba.backend);
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("s"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  // A routine on Mondays only, then switched off.
  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-Routines"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-Routines")));
  ASSERT_TRUE(app->click(QStringLiteral("routines-new"))) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("routine-form"))) << app->log();
  ASSERT_EQ(app->ask(QStringLiteral("type routine-name Weekly review")), QStringLiteral("ok"));
  ASSERT_EQ(app->ask(QStringLiteral("type routine-instruction Sum up my week")), QStringLiteral("ok"));
  for (int day = 2; day <= 7; ++day) ASSERT_TRUE(app->click(QStringLiteral("routine-day-%1").arg(day)));
  EXPECT_TRUE(app->textContains(QStringLiteral("routine-summary"), QStringLiteral("Every Monday at 8:00 AM"))) << app->log();
  app->shot(QStringLiteral("s05-routine-form"));
  ASSERT_TRUE(app->click(QStringLiteral("routine-save")));
  spin(kReplyMs, [&] { return !settings.items(SettingsBackend::List::routines).isEmpty(); });
  const auto posts = settings.receivedTo("POST", QStringLiteral("/v1/routines"));
  ASSERT_EQ(posts.size(), 1) << app->log();
  EXPECT_EQ(posts[0].json(),
            (Json{{"name", "Weekly review"}, {"instruction", "Sum up my week"}, {"schedule", "0 8 * * 1"}}));
  const QString id =
      QString::fromStdString(settings.items(SettingsBackend::List::routines)[0].value("id", std::string()));
  // The sheet goes once the server took it.
  EXPECT_NE(app->askUntil(QStringLiteral("find routine-form"), [](const QString& a) { return a != QStringLiteral("ok"); }),
            QStringLiteral("ok"));
  ASSERT_TRUE(app->click(QStringLiteral("routine-switch-") + id)) << app->log();
  const QString patched = QStringLiteral("/v1/routines/") + id;
  spin(kReplyMs, [&] { return !settings.receivedTo("PATCH", patched).isEmpty(); });
  ASSERT_EQ(settings.receivedTo("PATCH", patched).size(), 1);
  EXPECT_EQ(settings.receivedTo("PATCH", patched)[0].json(), (Json{{"enabled", false}}));
  app->shot(QStringLiteral("s06-routine-off"));

  // The saved sign-in, removed after asking.
  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-Passwords"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-Passwords")));
  ASSERT_TRUE(app->click(QStringLiteral("passwords-saved-sign-ins"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("remove-session-s1"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("dialog-action"))) << app->log();
  spin(kReplyMs, [&] { return settings.items(SettingsBackend::List::sessions).isEmpty(); });
  EXPECT_EQ(settings.receivedTo("DELETE", QStringLiteral("/v1/browser/sessions/s1")).size(), 1) << app->log();
  EXPECT_TRUE(app->textContains(QStringLiteral("saved-sessions-screen"), QStringLiteral("No saved sign-ins")));
  app->shot(QStringLiteral("s07-sign-in-removed"));
}

// The linked WhatsApp account: a pairing code for the number, the link moved on by the service, then the
// chats Vemba may read picked and saved.
TEST_F(EndToEnd, AUserLinksWhatsAppAndPicksTheChats) {
  ScriptedVemba vemba;
  AppsBackend apps(vemba.backend);
  apps.setApp({{"slug", "whatsapp"}, {"name", "WhatsApp"}, {"connected", false}});
  WhatsAppBackend whatsapp;
  whatsapp.addContact(QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("919812345671"));
  whatsapp.addContact(QStringLiteral("ravi"), QStringLiteral("Ravi"), QStringLiteral("919812345672"));
  whatsapp.addGroup(QStringLiteral("flat"), QStringLiteral("Flat 4B"), 38);
  // The link page reads the link every 3 s: one read surely falls between the two stages.
  whatsapp.afterPair({{100ms, Json{{"status", "connected"}, {"phone", "+91 98123 45678"}, {"settingUp", true}}},
                      {4s, Json{{"settingUp", false}}}});
  whatsapp.serveOn(vemba.backend);
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("w"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-Connected%20apps"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-Connected%20apps")));
  ASSERT_TRUE(app->click(QStringLiteral("catalog-whatsapp"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("wa-intro-continue"))) << app->log();
  ASSERT_EQ(app->ask(QStringLiteral("fill wa-phone +91 9812 345678")), QStringLiteral("ok"));
  ASSERT_TRUE(app->click(QStringLiteral("wa-get-code")));
  ASSERT_TRUE(app->shows(QStringLiteral("wa-code"))) << app->log();
  app->shot(QStringLiteral("w05-code"));
  const QString link = QStringLiteral("/v1/me/whatsapp/link");
  ASSERT_EQ(whatsapp.requestsTo("POST", link).size(), 1);
  EXPECT_EQ(whatsapp.requestsTo("POST", link)[0].body, (Json{{"phone", "+91 9812 345678"}}));

  // Paired and set up, the picker opens by itself.
  ASSERT_TRUE(app->shows(QStringLiteral("whatsapp-chats-screen"), 30000)) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("wa-chat-ana"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("wa-chat-ravi")));
  app->shot(QStringLiteral("w06-picked"));
  ASSERT_TRUE(app->click(QStringLiteral("wa-chats-done")));
  spin(kReplyMs, [&] { return !whatsapp.requestsTo("PUT", link + QStringLiteral("/chats")).isEmpty(); });
  ASSERT_EQ(whatsapp.requestsTo("PUT", link + QStringLiteral("/chats")).size(), 1) << app->log();
  EXPECT_EQ(whatsapp.requestsTo("PUT", link + QStringLiteral("/chats"))[0].body, (Json{{"chatKeys", {"ana", "ravi"}}}));
  ASSERT_TRUE(app->shows(QStringLiteral("whatsapp-link-screen"))) << app->log();
  EXPECT_TRUE(app->textContains(QStringLiteral("whatsapp-link-screen"), QStringLiteral("Vemba is following 2 chats")));
  spin(400);  // the toast settles
  app->shot(QStringLiteral("w07-following"));

  // A chat the service found new since: marked in the picker with its new messages, and added.
  whatsapp.addContact(QStringLiteral("dev"), QStringLiteral("Dev"), QStringLiteral("919812345673"));
  whatsapp.addNewChat(QStringLiteral("dev"), QStringLiteral("Dev"), false, false, 2);
  ASSERT_TRUE(app->click(QStringLiteral("wa-edit-chats"))) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("whatsapp-chats-screen"))) << app->log();
  EXPECT_EQ(app->askUntil(QStringLiteral("name wa-chat-dev"), [](const QString& a) { return a.endsWith(QStringLiteral("2 new")); }),
            QStringLiteral("ok Dev, +91 98123 45673, 2 new"));
  ASSERT_TRUE(app->click(QStringLiteral("wa-chat-dev")));
  app->shot(QStringLiteral("w08-new-chat-picked"));
  ASSERT_TRUE(app->click(QStringLiteral("wa-chats-done")));
  spin(kReplyMs, [&] { return whatsapp.requestsTo("PUT", link + QStringLiteral("/chats")).size() == 2; });
  ASSERT_EQ(whatsapp.requestsTo("PUT", link + QStringLiteral("/chats")).size(), 2) << app->log();
  EXPECT_EQ(whatsapp.requestsTo("PUT", link + QStringLiteral("/chats"))[1].body, (Json{{"chatKeys", {"ana", "ravi", "dev"}}}));
  ASSERT_TRUE(app->shows(QStringLiteral("whatsapp-link-screen"))) << app->log();
  EXPECT_TRUE(app->textContains(QStringLiteral("whatsapp-link-screen"), QStringLiteral("Vemba is following 3 chats")));
  spin(400);
  app->shot(QStringLiteral("w09-following-three"));
}

// Milliseconds of the steady clock, which the program's driver reads too.
qint64 steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The frame picture in or at a widget: its address and decoded size, once it shows `frameId`.
struct ShownFrame {
  QString address;
  QSize size;
  std::optional<int> askedWidth() const {
    bool ok = false;
    const int w = QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("w")).toInt(&ok);
    return ok ? std::optional<int>(w) : std::nullopt;
  }
};
std::optional<ShownFrame> frameShown(Program& app, const QString& widget, const QString& frameId) {
  const QString wanted = QStringLiteral("/v1/browser/frames/") + frameId + QLatin1Char('?');
  const QString a = app.askUntil(QStringLiteral("frame ") + widget,
                                 [&](const QString& answer) { return answer.contains(wanted); });
  if (!a.contains(wanted)) return std::nullopt;
  const QStringList parts = a.split(QLatin1Char(' '));
  const QStringList size = parts.value(2).split(QLatin1Char('x'));
  return ShownFrame{parts.value(1), QSize(size.value(0).toInt(), size.value(1).toInt())};
}

// What the user did on the page, as the back-end took it: "tap", "type 4242", "key Enter", "scroll", "handback".
QStringList inputsOf(const BrowserRun& run) {
  QStringList out;
  for (const SignInBackend::Received& r : run.inputs()) {
    if (r.action != u"input") {
      out << r.action;
      continue;
    }
    const std::string kind = r.body.value("kind", std::string());
    QString line = QString::fromStdString(kind);
    if (kind == "type") line += QLatin1Char(' ') + QString::fromStdString(r.body.value("text", std::string()));
    if (kind == "key") line += QLatin1Char(' ') + QString::fromStdString(r.body.value("key", std::string()));
    out << line;
  }
  return out;
}

// A message from home starts a browser run: the thread's live card shows its frames and steps, the live
// page opens from it, a human check is passed and a takeover handed back, the run ends on a UPI payment
// paid by QR, and a Link payment moves through its states by live events.
TEST_F(EndToEnd, AUserWatchesABrowserRunTakesItOverAndPays) {
  ScriptedVemba vemba;
  BrowserRun run(vemba.backend, QStringLiteral("c2"));
  run.startsFromHome();
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("b"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  ASSERT_EQ(app->ask(QStringLiteral("type composer-field Book a table at Trattoria Lume for Friday")), QStringLiteral("ok"));
  ASSERT_EQ(app->ask(QStringLiteral("key composer-field Key_Return")), QStringLiteral("ok"));
  ASSERT_TRUE(app->shows(QStringLiteral("thread-screen"))) << app->log();
  ASSERT_TRUE(app->shows(QStringLiteral("message-u1"))) << app->log();
  spin(kReplyMs, [&] { return vemba.backend.openConnections() > 0 && !run.tasks.received().isEmpty(); });

  // The run's first steps: a JPEG frame, then a WebP one, each served at the width the card asks.
  const QString site = QStringLiteral("https://www.trattorialume.in/book");
  run.activity(QStringLiteral("Opening trattorialume.in"));
  run.step(1, QStringLiteral("Opening the booking page"), site, QStringLiteral("f-1"), BrowserFrames::Picture::jpeg);
  ASSERT_TRUE(app->shows(QStringLiteral("live-task-card"))) << app->log();
  for (const QString& id : QStringList{QStringLiteral("f-1"), QStringLiteral("f-2")}) {
    if (id == u"f-2")
      run.step(2, QStringLiteral("Choosing Friday at 8 pm"), site, id, BrowserFrames::Picture::webp);
    const std::optional<ShownFrame> shown = frameShown(*app, QStringLiteral("live-task-card"), id);
    ASSERT_TRUE(shown) << id.toStdString() << app->log();
    ASSERT_TRUE(shown->askedWidth()) << shown->address.toStdString();
    EXPECT_EQ(shown->size.width(), *shown->askedWidth()) << id.toStdString();
    EXPECT_EQ(run.frames.widthsOf(id).last(), *shown->askedWidth()) << id.toStdString();
  }
  run.activity(QStringLiteral("Choosing Friday at 8 pm"));
  ASSERT_TRUE(app->shows(QStringLiteral("task-timeline"))) << app->log();
  EXPECT_TRUE(app->textContains(QStringLiteral("task-timeline"), QStringLiteral("Opening trattorialume.in"))) << app->log();
  EXPECT_TRUE(app->textContains(QStringLiteral("live-task-card"), QStringLiteral("Choosing Friday at 8 pm"))) << app->log();
  spin(300);
  app->shot(QStringLiteral("b05-live-card"));

  // The live page, from the card; a new frame's event until that frame is painted there.
  ASSERT_TRUE(app->click(QStringLiteral("live-task-card")));
  ASSERT_TRUE(app->shows(QStringLiteral("live-browser-screen"))) << app->log();
  const std::optional<ShownFrame> zoomed = frameShown(*app, QStringLiteral("live-browser-frame"), QStringLiteral("f-2"));
  ASSERT_TRUE(zoomed) << app->log();
  EXPECT_EQ(zoomed->size.width(), zoomed->askedWidth().value_or(-1));
  spin(1200);  // past the page's 500 ms between loads and the event throttle
  const qint64 sentAt = steadyMs();
  run.frame(QStringLiteral("f-3"), site);
  const QString painted =
      app->askUntil(QStringLiteral("framepainted f-3"), [](const QString& a) { return a != QStringLiteral("no"); });
  ASSERT_NE(painted, QStringLiteral("no")) << app->log();
  std::printf("E2E-FIGURE frame-event-to-frame-painted %lld\n", static_cast<long long>(painted.toLongLong() - sentAt));
  std::fflush(stdout);
  // A burst of frames 50 ms apart: the page ends on the newest without fetching each one.
  run.burst(QStringLiteral("burst-"), 10, site);
  ASSERT_TRUE(frameShown(*app, QStringLiteral("live-browser-frame"), QStringLiteral("burst-9"))) << app->log();
  QSet<QString> burstFetched;
  for (const BrowserFrames::Asked& a : run.frames.asked())
    if (a.id.startsWith(QStringLiteral("burst-"))) burstFetched.insert(a.id);
  EXPECT_LT(burstFetched.size(), 10) << "every frame of a burst was fetched";
  app->shot(QStringLiteral("b06-live-page"));

  // A human check: a click on the frame is a tap for the task.
  run.setStatus(QStringLiteral("waiting"));
  run.card(QStringLiteral("hc1"), QStringLiteral("human_check"), QStringLiteral("Show you're not a robot"));
  ASSERT_TRUE(app->shows(QStringLiteral("live-browser-check"))) << app->log();
  // The page is rebuilt for taps: a tap counts once its picture is in.
  ASSERT_TRUE(frameShown(*app, QStringLiteral("live-browser-frame"), QStringLiteral("burst-9"))) << app->log();
  app->shot(QStringLiteral("b07-human-check"));
  ASSERT_TRUE(app->click(QStringLiteral("live-browser-frame")));
  spin(kReplyMs, [&] { return !run.inputs().isEmpty(); });
  ASSERT_EQ(inputsOf(run), QStringList{QStringLiteral("tap")}) << app->log();
  const Json tapped = run.inputs().first().body;
  EXPECT_GE(tapped.value("x", -1.0), 0.0);
  EXPECT_LE(tapped.value("y", 2.0), 1.0);
  run.updateCard(QStringLiteral("hc1"), {{"status", "answered"}});
  run.setStatus(QStringLiteral("working"));
  EXPECT_EQ(app->askUntil(QStringLiteral("find live-browser-check"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));

  // A takeover: typed text with Enter, a scroll, then "Hand back", reaching the back-end in that order.
  run.setStatus(QStringLiteral("waiting"));
  run.card(QStringLiteral("to1"), QStringLiteral("takeover"), QStringLiteral("Your turn: type the code from your phone"));
  ASSERT_TRUE(app->shows(QStringLiteral("takeover-bar"))) << app->log();
  ASSERT_TRUE(frameShown(*app, QStringLiteral("live-browser-frame"), QStringLiteral("burst-9"))) << app->log();
  ASSERT_EQ(app->ask(QStringLiteral("fill takeover-field 4242")), QStringLiteral("ok"));
  app->shot(QStringLiteral("b08-takeover"));
  ASSERT_EQ(app->ask(QStringLiteral("key takeover-field Key_Return")), QStringLiteral("ok"));
  ASSERT_EQ(app->ask(QStringLiteral("wheel live-browser-frame 3")), QStringLiteral("ok"));
  // The bar's buttons wait while what was given is still on its way.
  ASSERT_EQ(app->askUntil(QStringLiteral("enabled takeover-hand-back"),
                          [](const QString& a) { return a == QStringLiteral("ok yes"); }),
            QStringLiteral("ok yes"));
  ASSERT_TRUE(app->click(QStringLiteral("takeover-hand-back")));
  const QStringList order{QStringLiteral("tap"), QStringLiteral("type 4242"), QStringLiteral("key Enter"),
                          QStringLiteral("scroll"), QStringLiteral("handback")};
  spin(kReplyMs, [&] { return run.inputs().size() >= order.size(); });
  EXPECT_EQ(inputsOf(run), order) << app->log();
  EXPECT_GT(run.inputs()[3].body.value("dy", 0.0), 0.0) << "the wheel scrolls down the page";
  run.updateCard(QStringLiteral("to1"), {{"status", "answered"}});
  run.setStatus(QStringLiteral("working"));
  EXPECT_EQ(app->askUntil(QStringLiteral("find takeover-bar"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));

  // The run ends on a UPI payment: its QR, read from the screen, is the exact URI; "I've paid" settles it.
  ASSERT_TRUE(app->click(QStringLiteral("live-browser-close")));
  ASSERT_TRUE(app->shows(QStringLiteral("thread-screen"))) << app->log();
  run.step(3, QStringLiteral("Opening the payment page"), QStringLiteral("https://www.trattorialume.in/checkout"),
           QStringLiteral("f-4"));
  run.finish(QStringLiteral("done"), QStringLiteral("Your table is held. Pay to confirm it."));
  run.card(QStringLiteral("pay1"), QStringLiteral("payment"), QStringLiteral("Pay for your table"),
           {{"payment", payments::upi(payments::kValidUpi)}});
  ASSERT_TRUE(app->shows(QStringLiteral("upi-qr"))) << app->log();
  spin(300);
  app->shot(QStringLiteral("b09-upi"));
  const QString qrPicture = home.filePath(QStringLiteral("qr.png"));
  ASSERT_EQ(app->ask(QStringLiteral("grab upi-qr ") + qrPicture), QStringLiteral("ok"));
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), qrPicture});
  ASSERT_TRUE(zbar.waitForFinished(10000)) << "zbarimg (zbar-tools) is needed";
  EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), payments::kValidUpi);
  ASSERT_TRUE(app->click(QStringLiteral("payment-paid")));
  spin(kReplyMs, [&] { return !run.resolved().isEmpty(); });
  ASSERT_EQ(run.resolved().size(), 1) << app->log();
  EXPECT_EQ(run.resolved()[0]["id"], "pay1");
  EXPECT_EQ(run.resolved()[0]["body"].value("answer", std::string()), "paid");
  EXPECT_EQ(app->askUntil(QStringLiteral("find payment-paid"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));
  spin(300);
  app->shot(QStringLiteral("b10-paid"));

  // A Link payment, moved on by the service's events.
  run.card(QStringLiteral("link1"), QStringLiteral("payment"), QStringLiteral("Pay with Link"),
           {{"payment", payments::link(QStringLiteral("needs_wallet"))}});
  ASSERT_TRUE(app->shows(QStringLiteral("link-pay-connect"))) << app->log();
  run.updateCard(QStringLiteral("link1"), {{"payment", payments::link(QStringLiteral("pending_approval"))}});
  ASSERT_TRUE(app->shows(QStringLiteral("link-pay-approve"))) << app->log();
  spin(200);
  app->shot(QStringLiteral("b11-link-approve"));
  run.updateCard(QStringLiteral("link1"), {{"payment", payments::link(QStringLiteral("approved"))}});
  EXPECT_TRUE(app->textContains(QStringLiteral("link-pay-outcome"), QString::fromUtf8("Approved — paying…"))) << app->log();
  run.updateCard(QStringLiteral("link1"), {{"status", "answered"}, {"payment", payments::link(QStringLiteral("succeeded"))}});
  EXPECT_TRUE(app->textContains(QStringLiteral("link-pay-outcome"), QStringLiteral("Paid $41.02 at Acme"))) << app->log();
  spin(200);
  app->shot(QStringLiteral("b12-link-paid"));

  // Signed out with the run's frames in the frame cache: they go with the user.
  const std::optional<StoredSession> stored = runTask(KeyringSessionStore().load());
  ASSERT_TRUE(stored.has_value());
  EXPECT_FALSE(leftOfTheUser(home, stored->uid).filter(QStringLiteral("cache/vemba/frames/")).isEmpty())
      << "the frames shown are kept for the next start";
  ASSERT_TRUE(app->click(QStringLiteral("thread-back")));
  ASSERT_TRUE(app->shows(QStringLiteral("home-screen"))) << app->log();
  signOutFromTheDrawer(*app, QStringLiteral("b13-signed-out"));
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  app->quit();
  EXPECT_EQ(leftOfTheUser(home, stored->uid), QStringList());
}

// A workspace task of the open thread shows its progress above the composer and is stopped.
TEST_F(EndToEnd, AUserStopsAWorkspaceTask) {
  ScriptedVemba vemba;
  WorkspaceBackend workspace;
  workspace.putTask(Json{{"id", "w1"}, {"conversationId", "c1"}, {"goal", "Draft the trip budget"},
                         {"status", "running"}, {"startedAt", isoNow(-30).toStdString()}},
                    {Json{{"step", 1}, {"narration", "Reading the bookings"}}});
  workspace.serveOn(vemba.backend);
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("t"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("drawer-conversation-c1"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("drawer-conversation-c1")));
  ASSERT_TRUE(app->shows(QStringLiteral("workspace-progress"))) << app->log();
  spin(kReplyMs, [&] { return vemba.backend.openConnections() > 0; });
  workspace.addStep(QStringLiteral("w1"), Json{{"step", 2}, {"narration", "Adding up the costs"}});
  EXPECT_TRUE(app->textContains(QStringLiteral("workspace-progress"), QStringLiteral("Step 2"))) << app->log();
  spin(300);
  app->shot(QStringLiteral("t05-workspace-row"));
  ASSERT_TRUE(app->click(QStringLiteral("workspace-stop")));
  spin(kReplyMs, [&] { return !workspace.cancels().isEmpty(); });
  EXPECT_EQ(workspace.cancels(), QStringList{QStringLiteral("w1")});
  EXPECT_EQ(app->askUntil(QStringLiteral("find workspace-progress"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));
  app->shot(QStringLiteral("t06-stopped"));
}

// A call asked for on the calls page, followed live on its page: a question said on the call, the end, a
// question left after it, the summary from the page's own wait, the recording heard, then both deleted. An
// older call's question is answered from home's deck, and the forwarding of the user's number is set up.
TEST_F(EndToEnd, AUserPlacesACallFollowsItAndSetsUpForwarding) {
  test::PulseNullSink speakers;
  QString why;
  REQUIRE_PEER(speakers.start(&why), why);
  QTemporaryDir files;
  // Five seconds: the half second the test waits to hear comes well inside it.
  const QString tone = files.filePath(QStringLiteral("tone.mp3"));
  REQUIRE_PEER(test::makeToneMp3(tone, 5.0), QStringLiteral("ffmpeg made no recording"));
  QFile toneFile(tone);
  ASSERT_TRUE(toneFile.open(QIODevice::ReadOnly));
  const QByteArray recording = toneFile.readAll();

  ScriptedVemba vemba;
  ForYouBackend foryou(vemba.backend);
  foryou.setDeck({{"cards", {ForYouBackend::card(QStringLiteral("trip"), {{"title", "Dinner on Friday"}})}}});
  CallsBackend calls(vemba.backend);
  const auto question = [](const char* id, const char* text) {
    return Json{{"id", id}, {"open", true}, {"question", text}, {"options", Json::array({"Yes", "Not now"})}};
  };
  // Yesterday's call left a question; its chat waits on the user.
  calls.setCall(CallsBackend::call(QStringLiteral("k1"), {{"conversationId", "cc1"},
                                                          {"startedAt", isoNow(-86400).toStdString()},
                                                          {"endedAt", isoNow(-86300).toStdString()},
                                                          {"questions", Json::array({question("q1", "Move the dentist to Monday?")})}}));
  calls.setRecording(QStringLiteral("k1"), recording);
  const Json callChat = CallsBackend::chat(QStringLiteral("cc1"), QStringLiteral("k1"), 1);
  calls.setChats(Json::array({callChat}));
  vemba.backend.on("GET", QStringLiteral("/v1/conversations/cc1"), BackendReply::json(callChat));
  vemba.backend.on("GET", QStringLiteral("/v1/conversations/cc1/messages"), BackendReply::json(
      {{"items", Json::array({ScriptedVemba::message("cm1", "assistant", "Dr. Rao can see you on Monday.", -86300, "cc1")})}}));
  calls.setInbound(Json{{"line", "+91 80 4718 2290"}, {"ringSeconds", 25}});
  // The placed call's record: every fetch is timed; the first one after the end finds no summary yet, and the
  // summary is written when it has gone, so the next one finds it.
  const QString placed = QStringLiteral("placed-1");
  QList<qint64> fetches;
  std::optional<Json> summaryAfter;
  vemba.backend.on("GET", QStringLiteral("/v1/calls/") + placed, [&](const BackendRequest& r) {
    fetches.append(r.atMs);
    const Json now = calls.record(placed);
    if (summaryAfter) calls.setCall(*std::exchange(summaryAfter, std::nullopt));
    return BackendReply::json(now);
  });

  QTemporaryDir home;
  QProcessEnvironment env = programEnvironment(home, *emulator, vemba.backend);
  env.insert(QStringLiteral("PULSE_SERVER"), speakers.server());
  Program app(env);
  ASSERT_EQ(app.next(), QStringLiteral("ready")) << app.log();
  signInToHome(app, QStringLiteral("c"));
  ASSERT_FALSE(::testing::Test::HasFailure());
  spin(kReplyMs, [&] { return vemba.streamsOpened() >= 1 && vemba.backend.openConnections() > 0; });

  // The question of yesterday's call leads the deck; "Yes" answers it and opens the call's chat.
  ASSERT_TRUE(app.shows(QStringLiteral("home-foryou-action-q1-Yes"))) << app.log();
  EXPECT_TRUE(app.textContains(QStringLiteral("home-foryou-q1"), QStringLiteral("Move the dentist to Monday?")));
  app.shot(QStringLiteral("c05-question-on-home"));
  ASSERT_TRUE(app.click(QStringLiteral("home-foryou-action-q1-Yes")));
  ASSERT_TRUE(app.textContains(QStringLiteral("thread-screen"), QStringLiteral("Dr. Rao can see you on Monday."))) << app.log();
  ASSERT_EQ(calls.resolved().size(), 1);
  EXPECT_EQ(calls.resolved()[0].value("id", ""), "q1");
  EXPECT_EQ(calls.resolved()[0].value("choice", ""), "answer");
  EXPECT_EQ(calls.resolved()[0].value("answer", ""), "Yes");
  app.shot(QStringLiteral("c06-question-answered"));
  ASSERT_TRUE(app.click(QStringLiteral("thread-back")));
  EXPECT_EQ(app.askUntil(QStringLiteral("find home-foryou-q1"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));

  // "Ask Vemba to call someone" on the calls page.
  ASSERT_TRUE(openDrawerAt(app, QStringLiteral("nav-All%20Calls"))) << app.log();
  ASSERT_TRUE(app.click(QStringLiteral("nav-All%20Calls")));
  ASSERT_TRUE(app.shows(QStringLiteral("call-k1"))) << app.log();
  ASSERT_TRUE(app.click(QStringLiteral("calls-place")));
  ASSERT_TRUE(app.shows(QStringLiteral("place-call-sheet"))) << app.log();
  ASSERT_EQ(app.ask(QStringLiteral("type place-call-number 98450 12345")), QStringLiteral("ok"));
  ASSERT_EQ(app.ask(QStringLiteral("type place-call-who Chez Anna")), QStringLiteral("ok"));
  ASSERT_EQ(app.ask(QStringLiteral("type place-call-note Ask for a table for four on Friday")), QStringLiteral("ok"));
  ASSERT_TRUE(app.click(QStringLiteral("place-call-language-hi")));
  spin(300);  // the sheet has slid in
  app.shot(QStringLiteral("c07-place-call"));
  ASSERT_TRUE(app.click(QStringLiteral("place-call-go")));
  ASSERT_TRUE(app.shows(QStringLiteral("call-live"))) << app.log();
  spin(600);  // the sheet slides away
  ASSERT_EQ(calls.placed().size(), 1);
  EXPECT_EQ(calls.placed()[0], (Json{{"to", "9845012345"}, {"caller", "Chez Anna"},
                                     {"note", "Ask for a table for four on Friday"}, {"language", "hi"}}));
  EXPECT_TRUE(app.textContains(QStringLiteral("call-live"), QStringLiteral("Vemba is calling…")));

  // Its phases come as live events; each is on the page as soon as it is pushed.
  // Asked back to back (a round trip is about a millisecond), not at the driver's usual pace.
  const auto pushed = [&](const Json& changes, const QString& shown) {
    QElapsedTimer at;
    at.start();
    calls.update(placed, changes);
    bool seen = false;
    while (!seen && at.elapsed() < kReplyMs) seen = app.textOf(QStringLiteral("call-detail-screen")).contains(shown);
    const qint64 ms = at.elapsed();
    EXPECT_TRUE(seen) << shown.toStdString() << app.log();
    return ms;
  };
  pushed({{"status", "ringing"}}, QStringLiteral("Ringing…"));
  app.shot(QStringLiteral("c08-ringing"));
  const qint64 updatedMs =
      pushed({{"status", "in-progress"}, {"pendingQuestion", "Is 7 pm or 8 pm better?"}}, QStringLiteral("Is 7 pm or 8 pm better?"));
  std::printf("E2E-FIGURE call-event-to-detail-updated %lld\n", static_cast<long long>(updatedMs));
  EXPECT_TRUE(app.textContains(QStringLiteral("call-live"), QStringLiteral("Vemba is on the call")));

  // The question said on the call.
  ASSERT_EQ(app.ask(QStringLiteral("type call-answer 8 pm, please")), QStringLiteral("ok"));
  app.shot(QStringLiteral("c09-live-question"));
  ASSERT_TRUE(app.click(QStringLiteral("call-answer-send")));
  spin(kReplyMs, [&] { return !calls.answers().isEmpty(); });
  ASSERT_EQ(calls.answers().size(), 1) << app.log();
  EXPECT_EQ(calls.answers()[0], (Json{{"id", placed.toStdString()}, {"text", "8 pm, please"}}));
  EXPECT_EQ(app.askUntil(QStringLiteral("find call-pending-question"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));

  // The end, without its summary: the page fetches the call at once, then again after its wait. Meanwhile
  // the question the call left is answered and the recording is heard.
  Json summarised = calls.record(placed);
  const qsizetype fetchesBeforeEnd = fetches.size();
  Json ended = {{"status", "completed"},
                {"endedAt", isoNow().toStdString()},
                {"durationSeconds", 5},
                {"hasRecording", true},
                {"summary", nullptr},
                {"pendingQuestion", nullptr},
                {"questions", Json::array({question("pq1", "Shall I book Saturday as well?")})}};
  calls.setRecording(placed, recording);
  for (auto it = ended.begin(); it != ended.end(); ++it) summarised[it.key()] = it.value();
  summarised["summary"] = "Chez Anna has a table for four on Friday at 8 pm.";
  summaryAfter = summarised;
  calls.update(placed, ended);
  ASSERT_TRUE(app.shows(QStringLiteral("call-needs-answer"))) << app.log();
  ASSERT_TRUE(app.shows(QStringLiteral("call-waiting-note"))) << app.log();
  app.shot(QStringLiteral("c10-ended"));
  ASSERT_TRUE(app.click(QStringLiteral("call-option-0")));
  spin(kReplyMs, [&] { return calls.resolved().size() == 2; });
  ASSERT_EQ(calls.resolved().size(), 2) << app.log();
  EXPECT_EQ(calls.resolved()[1].value("id", ""), "pq1");
  EXPECT_EQ(calls.resolved()[1].value("answer", ""), "Yes");

  ASSERT_TRUE(speakers.listen());
  ASSERT_TRUE(app.click(QStringLiteral("recording-play")));
  spin(kReplyMs, [&] { return test::PulseNullSink::loudSamples(speakers.heard()) > test::PulseNullSink::kRate / 2; });
  EXPECT_GT(test::PulseNullSink::loudSamples(speakers.heard()), test::PulseNullSink::kRate / 2)
      << "heard " << speakers.heard().size() / 2 << " samples\n" << app.log();
  const QStringList playing = QDir(home.filePath(QStringLiteral("vemba-recordings"))).entryList(QDir::Files);
  EXPECT_EQ(playing.size(), 1) << "the recording is played from a file of the user's own";
  app.shot(QStringLiteral("c11-playing"));

  ASSERT_TRUE(app.textContains(QStringLiteral("call-summary"), QStringLiteral("Chez Anna has a table for four"))) << app.log();
  speakers.stopListening();
  std::printf("[e2e] the recording was heard for %d ms until the summary came\n",
              test::PulseNullSink::loudSamples(speakers.heard()) * 1000 / test::PulseNullSink::kRate);
  ASSERT_GE(fetches.size(), fetchesBeforeEnd + 2);
  const qint64 waited = fetches[fetchesBeforeEnd + 1] - fetches[fetchesBeforeEnd];
  std::printf("[e2e] summary fetched again %lld ms after the end's fetch\n", static_cast<long long>(waited));
  EXPECT_GE(waited, 4950) << "the page's own wait";
  EXPECT_LT(waited, 6500);
  app.shot(QStringLiteral("c12-summary"));

  // The recording goes, the call stays; then the call goes too, back to the list without it.
  ASSERT_TRUE(app.click(QStringLiteral("call-delete-recording")));
  ASSERT_TRUE(app.click(QStringLiteral("dialog-action")));
  EXPECT_EQ(app.askUntil(QStringLiteral("find recording-player"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));
  EXPECT_FALSE(calls.record(placed).value("hasRecording", true));
  EXPECT_EQ(QDir(home.filePath(QStringLiteral("vemba-recordings"))).entryList(QDir::Files), QStringList());
  EXPECT_TRUE(app.textContains(QStringLiteral("call-summary"), QStringLiteral("Chez Anna has a table for four")));
  app.shot(QStringLiteral("c13-recording-deleted"));
  ASSERT_TRUE(app.click(QStringLiteral("call-delete")));
  ASSERT_TRUE(app.click(QStringLiteral("dialog-action")));
  ASSERT_TRUE(app.shows(QStringLiteral("calls-screen"))) << app.log();
  EXPECT_EQ(app.askUntil(QStringLiteral("find call-") + placed, [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));
  EXPECT_TRUE(calls.record(placed).is_null());
  EXPECT_EQ(vemba.backend.requestsTo("DELETE", QStringLiteral("/v1/calls/") + placed).size(), 1);
  app.shot(QStringLiteral("c14-call-deleted"));

  // Forwarding: the number saved, the code for the phone, then "Yes, it's on".
  ASSERT_TRUE(app.click(QStringLiteral("calls-settings")));
  ASSERT_TRUE(app.shows(QStringLiteral("forward-number"))) << app.log();
  ASSERT_EQ(app.ask(QStringLiteral("type forward-number 98765 43210")), QStringLiteral("ok"));
  ASSERT_TRUE(app.click(QStringLiteral("forward-save")));
  ASSERT_TRUE(app.textContains(QStringLiteral("forward-number-text"), QStringLiteral("9876543210"))) << app.log();
  ASSERT_EQ(calls.savedNumbers().size(), 1);
  EXPECT_EQ(calls.savedNumbers()[0], (Json{{"phone", "9876543210"}}));
  app.shot(QStringLiteral("c15-number-saved"));
  ASSERT_TRUE(app.click(QStringLiteral("forward-on")));
  ASSERT_TRUE(app.shows(QStringLiteral("keypad-code"))) << app.log();
  EXPECT_TRUE(app.textContains(QStringLiteral("keypad-code-text"), QStringLiteral("**61*08047182290**25#")));
  EXPECT_EQ(app.ask(QStringLiteral("clipboard")), QStringLiteral("ok **61*08047182290**25#"));
  app.shot(QStringLiteral("c16-forward-code"));
  ASSERT_TRUE(app.click(QStringLiteral("forward-confirm")));
  ASSERT_TRUE(app.textContains(QStringLiteral("forward-status-title"), QStringLiteral("On"))) << app.log();
  EXPECT_TRUE(app.shows(QStringLiteral("forward-off")));
  EXPECT_EQ(calls.savedNumbers().size(), 1) << "the saved number is not sent again";
  app.shot(QStringLiteral("c17-forwarding-on"));

  // Signed out while yesterday's recording plays: nothing of the user stays, the recording and the
  // forwarding switch included.
  ASSERT_TRUE(openDrawerAt(app, QStringLiteral("nav-All%20Calls"))) << app.log();
  ASSERT_TRUE(app.click(QStringLiteral("nav-All%20Calls")));
  ASSERT_TRUE(app.click(QStringLiteral("call-k1")));
  ASSERT_TRUE(app.click(QStringLiteral("recording-play")));
  spin(kReplyMs, [&] { return !QDir(home.filePath(QStringLiteral("vemba-recordings"))).isEmpty(QDir::Files); });
  const std::optional<StoredSession> stored = runTask(KeyringSessionStore().load());
  ASSERT_TRUE(stored.has_value());
  const QStringList held = leftOfTheUser(home, stored->uid);
  std::printf("[e2e] of the user before signing out:\n  %s\n", qPrintable(held.join(QStringLiteral("\n  "))));
  EXPECT_TRUE(held.filter(QStringLiteral("vemba-recordings/")).size() == 1 &&
              held.filter(QStringLiteral("vemba.forwardingOn.")).size() == 1)
      << held.join(QLatin1Char('\n')).toStdString();
  app.shot(QStringLiteral("c18-playing-yesterday"));
  signOutFromTheDrawer(app, QStringLiteral("c19-signed-out"));
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  app.quit();
  std::printf("[e2e] files after sign-out:\n  %s\n", qPrintable(programFiles(home).join(QStringLiteral("\n  "))));
  EXPECT_EQ(leftOfTheUser(home, stored->uid), QStringList());
  EXPECT_EQ(openToOthers(home), QStringList());
}

// What Vemba knows, kept by the user: a memory edited, then forgotten; the world's food area opened; a
// rule added on the rules page an app link in an answer opens; an item told to today's day map.
TEST_F(EndToEnd, AUserKeepsWhatVembaKnowsAndPlansToday) {
  ScriptedVemba vemba;
  SettingsBackend settings;
  const QString memory = settings.seed(SettingsBackend::List::memories,
                                       Json{{"text", "Prefers window seats"}, {"createdAt", isoNow(-86400).toStdString()}});
  settings.serveOn(vemba.backend);
  KnowYouBackend knowYou;
  knowYou.seedUsual();
  const QDate today = QDateTime::currentDateTimeUtc().date();
  knowYou.setDay(today, KnowYouBackend::freeDay(today));
  knowYou.serveOn(vemba.backend);
  QTemporaryDir home;
  auto app = startOnHome(*emulator, vemba, home, QStringLiteral("y"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  // The profile: the summary the server has, and the memory it learned.
  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-What%20Vemba%20knows"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-What%20Vemba%20knows")));
  ASSERT_TRUE(app->textContains(QStringLiteral("know-you-summary"), QStringLiteral("like your coffee strong")))
      << app->log();
  ASSERT_TRUE(app->textContains(QStringLiteral("you-text-") + memory, QStringLiteral("Prefers window seats")));
  app->shot(QStringLiteral("y05-profile"));

  // Edited, then forgotten.
  ASSERT_TRUE(app->click(QStringLiteral("you-edit-") + memory));
  ASSERT_TRUE(app->shows(QStringLiteral("prompt-field"))) << app->log();
  ASSERT_EQ(app->ask(QStringLiteral("fill prompt-field Prefers aisle seats on long flights")), QStringLiteral("ok"));
  app->shot(QStringLiteral("y06-memory-edit"));
  ASSERT_TRUE(app->click(QStringLiteral("dialog-action")));
  ASSERT_TRUE(app->textContains(QStringLiteral("you-text-") + memory, QStringLiteral("aisle seats"))) << app->log();
  const QString at = QStringLiteral("/v1/memories/") + memory;
  ASSERT_EQ(settings.receivedTo("PATCH", at).size(), 1);
  EXPECT_EQ(settings.receivedTo("PATCH", at)[0].json(), (Json{{"text", "Prefers aisle seats on long flights"}}));
  spin(300);  // the dialog fades out
  app->shot(QStringLiteral("y07-memory-edited"));
  ASSERT_TRUE(app->click(QStringLiteral("you-forget-") + memory));
  spin(kReplyMs, [&] { return settings.items(SettingsBackend::List::memories).isEmpty(); });
  EXPECT_EQ(settings.receivedTo("DELETE", at).size(), 1);
  EXPECT_EQ(app->askUntil(QStringLiteral("find you-row-") + memory, [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));
  app->shot(QStringLiteral("y08-memory-forgotten"));

  // The world: its second tab, the food area, one unit opened.
  ASSERT_EQ(app->ask(QStringLiteral("clickat know-you-tabs 0.75 0.5")), QStringLiteral("ok"));
  ASSERT_TRUE(app->click(QStringLiteral("world-card-food"))) << app->log();
  ASSERT_TRUE(app->textContains(QStringLiteral("world-area-title"), QStringLiteral("Food"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("world-unit-0")));
  ASSERT_TRUE(app->shows(QStringLiteral("world-unit-because"))) << app->log();
  spin(300);  // the unit opens
  app->shot(QStringLiteral("y09-world-food"));
  ASSERT_TRUE(app->click(QStringLiteral("world-area-back")));
  ASSERT_TRUE(app->shows(QStringLiteral("inputs-screen"))) << app->log();

  // The rules page, opened by the app link in an answer; a rule added.
  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("drawer-conversation-c1"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("drawer-conversation-c1")));
  ASSERT_TRUE(app->shows(QStringLiteral("message-m2"))) << app->log();
  vemba.event("message.created",
              ScriptedVemba::message("m7", "assistant", "I will ask first. Change that in [your rules](vemba://rules).", 0));
  ASSERT_TRUE(app->textContains(QStringLiteral("message-m7"), QStringLiteral("your rules"))) << app->log();
  app->shot(QStringLiteral("y10-rules-link"));
  ASSERT_EQ(app->ask(QStringLiteral("clicklink message-m7>assistant-text")), QStringLiteral("ok"));
  ASSERT_TRUE(app->shows(QStringLiteral("rules-screen"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("rules-new")));
  ASSERT_TRUE(app->shows(QStringLiteral("rule-form"))) << app->log();
  ASSERT_EQ(app->ask(QStringLiteral("fill rule-action Pay a new merchant")), QStringLiteral("ok"));
  ASSERT_TRUE(app->click(QStringLiteral("rule-decision-never")));
  spin(400);  // the sheet slides in
  app->shot(QStringLiteral("y11-rule-form"));
  ASSERT_TRUE(app->click(QStringLiteral("rule-save")));
  spin(kReplyMs, [&] { return !settings.items(SettingsBackend::List::rules).isEmpty(); });
  ASSERT_EQ(settings.receivedTo("POST", QStringLiteral("/v1/rules")).size(), 1) << app->log();
  EXPECT_EQ(settings.receivedTo("POST", QStringLiteral("/v1/rules"))[0].json(),
            (Json{{"action", "Pay a new merchant"}, {"decision", "never"}}));
  ASSERT_TRUE(app->textContains(QStringLiteral("rules-screen"), QStringLiteral("Pay a new merchant"))) << app->log();
  spin(600);  // the sheet slides away
  app->shot(QStringLiteral("y12-rule-added"));

  // Today's day map: told an item, which starts a chat; back on the map, today has it.
  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-Day%20Map"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-Day%20Map")));
  ASSERT_TRUE(app->shows(QStringLiteral("day-map-empty"))) << app->log();
  app->shot(QStringLiteral("y13-day-map"));
  ASSERT_TRUE(app->click(QStringLiteral("day-map-add")));
  ASSERT_TRUE(app->shows(QStringLiteral("day-add-ask-field"))) << app->log();
  ASSERT_EQ(app->ask(QStringLiteral("type day-add-ask-field Dentist today at 5 PM")), QStringLiteral("ok"));
  spin(400);  // the sheet slides in
  app->shot(QStringLiteral("y14-add-to-day"));
  Json day = KnowYouBackend::freeDay(today);
  day["items"].push_back({{"kind", "event"},
                          {"title", "Dentist"},
                          {"start", QDateTime(today, QTime(17, 0), Qt::UTC).toString(Qt::ISODate).toStdString()},
                          {"end", QDateTime(today, QTime(17, 45), Qt::UTC).toString(Qt::ISODate).toStdString()}});
  knowYou.setDay(today, day);
  ASSERT_TRUE(app->click(QStringLiteral("day-add-ask")));
  ASSERT_TRUE(app->shows(QStringLiteral("message-f1"))) << app->log();
  const auto chats = vemba.backend.requestsTo("POST", QStringLiteral("/v1/chat"));
  ASSERT_EQ(chats.size(), 1);
  EXPECT_EQ(chats[0].json().value("text", std::string()), "Dentist today at 5 PM");
  ASSERT_TRUE(app->click(QStringLiteral("thread-back")));
  ASSERT_TRUE(openDrawerAt(*app, QStringLiteral("nav-Day%20Map"))) << app->log();
  ASSERT_TRUE(app->click(QStringLiteral("nav-Day%20Map")));
  const bool listed = app->textContains(QStringLiteral("day-timeline"), QStringLiteral("Dentist"));
  app->shot(QStringLiteral("y15-day-with-item"));
  ASSERT_TRUE(listed) << app->textOf(QStringLiteral("day-map-day")).toStdString();
}

// Mail read in the app: a Gmail link in an answer opens the mail screen (the account reads mail in the
// app); the hostile mail reaches nothing outside until "Show images", and then only its pictures; its
// attachment is saved where the user chooses.
TEST_F(EndToEnd, AUserReadsAMailInTheAppAndSavesItsAttachment) {
  ScriptedVemba vemba;
  vemba.mailView = true;
  MailBackend mail(vemba.backend);
  mail.seed();
  test::OutsideServer pictures;
  test::OutsideServer elsewhere;
  const QString id = QStringLiteral("18c2f4a9b3d7e615");
  mail.put(id, MailBackend::hostileMail(id, pictures.url(QString()), elsewhere.url(QString())));
  QTemporaryDir home;
  QProcessEnvironment env = programEnvironment(home, *emulator, vemba.backend);
  // The web engine's sandbox refuses to start as root (as CI runs).
  if (::geteuid() == 0) env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
  Program app(env);
  ASSERT_EQ(app.next(), QStringLiteral("ready")) << app.log();
  signInToHome(app, QStringLiteral("e"));
  ASSERT_FALSE(::testing::Test::HasFailure());

  ASSERT_TRUE(openDrawerAt(app, QStringLiteral("drawer-conversation-c1"))) << app.log();
  ASSERT_TRUE(app.click(QStringLiteral("drawer-conversation-c1")));
  ASSERT_TRUE(app.shows(QStringLiteral("message-m2"))) << app.log();
  vemba.event("message.created",
              ScriptedVemba::message("m7", "assistant",
                                     "The offer came by mail: [Spring offers](https://mail.google.com/mail/u/0/"
                                     "?authuser=ada%40example.com#inbox/18c2f4a9b3d7e615).",
                                     0));
  ASSERT_TRUE(app.textContains(QStringLiteral("message-m7"), QStringLiteral("Spring offers"))) << app.log();
  app.shot(QStringLiteral("e05-mail-link"));
  QElapsedTimer opening;
  opening.start();
  ASSERT_EQ(app.ask(QStringLiteral("clicklink message-m7>assistant-text")), QStringLiteral("ok"));
  ASSERT_TRUE(app.textContains(QStringLiteral("mail-subject"), QStringLiteral("Spring offers")))
      << app.log() << vemba.requested().toStdString();
  const QList<BackendRequest> reads = vemba.backend.requestsTo("GET", QStringLiteral("/v1/mail/") + id);
  ASSERT_EQ(reads.size(), 1);
  EXPECT_EQ(reads[0].query.queryItemValue(QStringLiteral("mailbox"), QUrl::FullyDecoded), QStringLiteral("ada@example.com"));
  EXPECT_FALSE(reads[0].query.hasQueryItem(QStringLiteral("images")));
  ASSERT_TRUE(app.shows(QStringLiteral("mail-show-images"))) << app.log();
  std::printf("[e2e] mail link to the mail screen: %lld ms\n", static_cast<long long>(opening.elapsed()));
  // The body is laid out by the web engine in its own processes: time to reach out, if it would.
  spin(2000);
  app.shot(QStringLiteral("e06-mail"));
  EXPECT_EQ(pictures.connections.size() + elsewhere.connections.size(), 0) << "the mail reached outside by itself";

  // Shown on request: the pictures come, nothing else does.
  ASSERT_TRUE(app.click(QStringLiteral("mail-show-images")));
  spin(kReplyMs, [&] { return !pictures.connections.isEmpty(); });
  EXPECT_FALSE(pictures.connections.isEmpty()) << app.log();
  EXPECT_EQ(vemba.backend.requestsTo("GET", QStringLiteral("/v1/mail/") + id).last().query.queryItemValue(
                QStringLiteral("images")),
            QStringLiteral("1"));
  EXPECT_EQ(app.askUntil(QStringLiteral("find mail-show-images"), [](const QString& a) { return a == QStringLiteral("none"); }),
            QStringLiteral("none"));
  spin(500);
  EXPECT_EQ(elsewhere.connections.size(), 0) << "only pictures leave, once allowed";
  app.shot(QStringLiteral("e07-mail-images"));

  // "Save as…" from the attachment's menu, into a folder the user picks in the file chooser.
  QTemporaryDir files;
  ASSERT_TRUE(app.shows(QStringLiteral("mail-file-f-pdf"))) << app.log();
  ASSERT_EQ(app.ask(QStringLiteral("postclick mail-file-f-pdf")), QStringLiteral("ok"));
  ASSERT_EQ(app.askUntil(QStringLiteral("choose Save%20as%E2%80%A6"), [](const QString& a) { return a == QStringLiteral("ok"); }),
            QStringLiteral("ok"));
  ASSERT_TRUE(app.shows(QStringLiteral("fileNameEdit"))) << app.log();
  const QString target = files.filePath(QStringLiteral("spring-report.pdf"));
  ASSERT_EQ(app.ask(QStringLiteral("fill fileNameEdit ") + target), QStringLiteral("ok"));
  app.shot(QStringLiteral("e08-save-as"));
  ASSERT_EQ(app.ask(QStringLiteral("key fileNameEdit Key_Return")), QStringLiteral("ok"));
  spin(kReplyMs, [&] { return QFile::exists(target); });
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << app.log();
  EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1.4 report"));
}

}  // namespace
}  // namespace vemba
