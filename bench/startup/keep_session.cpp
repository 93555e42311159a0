#include <QCoreApplication>
#include <QTimer>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <string>

#include "core/async/fire_and_log.h"
#include "features/auth/data/account_data.h"
#include "features/auth/data/session_store.h"
#include "features/auth/domain/account_access.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/foryou/data/foryou_cache.h"
#include "features/onboarding/presentation/onboarded_provider.h"
#include "plugins/ini_preference_store.h"

// Leaves on this machine what an earlier signed-in run leaves, for the start-up benchmark's signed-in
// rounds: the session in the keyring of the session bus it runs on and its hint in the preferences, the
// account recorded as the last one signed in, first run done, the account's access as last read (active),
// and with "--deck" a kept For You deck of 30 cards and 12 pills (the home view bench's deck). The program
// measured after it runs with the same bus and folders. The back-end the session names is never reached: the
// benchmark checks that nothing goes out before the first frame.
namespace vemba {
namespace {

const QString kUid = QStringLiteral("startup-bench-user");

Json deck() {
  Json cards = Json::array();
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(i);
    cards.push_back({{"id", "c" + n},
                     {"title", "Card number " + n + " worth a look"},
                     {"body", "Something worth a look today."},
                     {"actions", Json::array({{{"id", "a"}, {"label", "Open"}}})}});
  }
  Json pills = Json::array();
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    pills.push_back({{"id", "p" + n},
                     {"label", "Suggestion " + n},
                     {"icon", "calendar"},
                     {"action", {{"type", "chat"}, {"text", "Do thing " + n}}}});
  }
  return Json{{"cards", cards}, {"pills", pills}};
}

QCoro::Task<> keep(bool withDeck) {
  KeyringSessionStore keyring;
  co_await keyring.save(StoredSession{kUid, QStringLiteral("startup-bench-refresh-token")});
  if (!keyring.usingKeyring()) throw std::runtime_error("no keyring answers on this session bus");
  PreferencesPlugin preferences;
  std::shared_ptr<PreferenceStore> store = co_await preferences.open();
  SessionHint hint(store);
  co_await hint.keep(kUid);
  // As an earlier run's account hand-over left it: without it every launch would write the preferences
  // before its first frame, which a second start does not.
  co_await store->setString(AccountData::lastAccountKey, kUid);
  co_await store->setBool(OnboardedNotifier::keyFor(kUid), true);
  co_await store->setString(AccountAccessNotifier::storageKey(kUid),
                            QString::fromStdString(AccountAccess::active().toJson().dump()));
  if (withDeck) co_await ForYouCache(store).write(kUid, deck());
}

// Ends the program with the outcome of keep().
QCoro::Task<> keepThenQuit(bool withDeck) {
  try {
    co_await keep(withDeck);
    QCoreApplication::exit(0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_keep_session: %s\n", e.what());
    QCoreApplication::exit(1);
  }
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vemba"));
  const bool withDeck = QCoreApplication::arguments().contains(QStringLiteral("--deck"));
  // Started from the event loop, so that an outcome reached at once still ends it.
  QTimer::singleShot(0, &app, [withDeck] { vemba::fireAndLog(vemba::keepThenQuit(withDeck), QStringLiteral("[bench]")); });
  return app.exec();
}
