#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/platform/url_launcher.h"
#include "features/calls/domain/forward_setup.h"

namespace vemba {

// The set-up of the signed-in user (GET "/v1/calls/inbound/number"; a 404 is the empty set-up), loaded
// again for another user.
class ForwardSetupNotifier : public AsyncNotifier<ForwardSetup> {
public:
  QCoro::Task<ForwardSetup> build() override;
  // Saves the user's own number ("call_forward_number_saved"); the set-up then holds the number the
  // server answered. A failure is raised and changes nothing.
  QCoro::Task<> save(QString phone);
};
extern const NotifierProvider<ForwardSetupNotifier> forwardSetupProvider;

// Whether the user last confirmed forwarding as on, kept per user under "vemba.forwardingOn." + uid;
// none until the first confirmation, without a signed-in user or without a preference store.
class ForwardingSwitch : public Notifier<std::optional<bool>> {
public:
  static QString storageKey(const QString& uid) { return QStringLiteral("vemba.forwardingOn.") + uid; }
  std::optional<bool> build() override;
  // Sets the value and stores it (a failed write is logged; the value stays for this run).
  void set(bool on);

private:
  std::optional<QString> uid_;
};
extern const NotifierProvider<ForwardingSwitch> forwardingOnProvider;

// What a dial request came to; with either the user still dials the code by hand.
enum class DialResult { tried, unsupported };

// Hands a network code to a dialler.
class ForwardDialer {
public:
  virtual ~ForwardDialer() = default;
  // Whether a dial request can reach a dialler at all.
  virtual QCoro::Task<bool> canDial() = 0;
  virtual QCoro::Task<DialResult> dial(QString code) = 0;
};

// The desktop's dialler: the application registered for "tel:" links (a phone-link app), given
// "tel:" + the code with "#" written "%23"; unsupported without one.
class PlatformForwardDialer : public ForwardDialer {
public:
  // No launcher: no dialler.
  explicit PlatformForwardDialer(std::shared_ptr<UrlLauncher> launcher) : launcher_(std::move(launcher)) {}
  QCoro::Task<bool> canDial() override;
  QCoro::Task<DialResult> dial(QString code) override;
  static QUrl telUrl(const QString& code);

private:
  std::shared_ptr<UrlLauncher> launcher_;
};
extern const Provider<std::shared_ptr<ForwardDialer>> forwardDialerProvider;

// The device's own phone number, where a platform knows it.
class OwnNumber {
public:
  virtual ~OwnNumber() = default;
  virtual QCoro::Task<std::optional<QString>> read() = 0;
};

// A desktop knows no number of its own.
class PlatformOwnNumber : public OwnNumber {
public:
  QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
};
extern const Provider<std::shared_ptr<OwnNumber>> ownNumberProvider;

}  // namespace vemba
