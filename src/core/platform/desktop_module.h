#pragma once

#include <QString>
#include <QtPlugin>

#include <QCoro/QCoroTask>

namespace vemba {

// The desktop's services over GLib, in Qt Core types only: the keyring (QtKeychain, libsecret) and the
// default applications of URI schemes (GIO). They live in a module of their own (host/desktop,
// libvemba_desktop.so) loaded at their first use, which follows the first frame: start-up neither loads
// GIO, GObject, libsecret and the libraries under them nor binds their symbols.

// What became of one keyring call.
struct SecretOutcome {
  enum class Kind {
    done,       // read, written or deleted
    notFound,   // no such entry
    noKeyring,  // none to reach, or it refused: the caller keeps the secret for this run only
    failed,
  };
  Kind kind = Kind::failed;
  QString text;   // what was read
  QString error;  // why, when not done
};

// The module's root object. The keyring's calls never fall back to a plain file.
class DesktopModule {
public:
  virtual ~DesktopModule() = default;
  virtual QCoro::Task<SecretOutcome> readSecret(QString service, QString key) = 0;
  virtual QCoro::Task<SecretOutcome> writeSecret(QString service, QString key, QString text) = 0;
  virtual QCoro::Task<SecretOutcome> deleteSecret(QString service, QString key) = 0;

  // The desktop's default application for a URI scheme (x-scheme-handler/<scheme>); one that is also a
  // web browser (it takes http or https) does not count.
  virtual bool hasSchemeHandler(const QString& scheme) = 0;
  // Starts that handler with the URI as its argument (no shell in between).
  virtual bool openWithSchemeHandler(const QString& uri) = 0;
};

// The module, loaded at the first call from `<program folder>/../<libdir>/vemba/` and kept for the rest
// of the process. Null, with `error` (if given) saying why, when it is missing or does not load.
DesktopModule* desktopModule(QString* error = nullptr);

}  // namespace vemba

#define VembaDesktopModule_iid "app.vemba.DesktopModule/1"
Q_DECLARE_INTERFACE(vemba::DesktopModule, VembaDesktopModule_iid)
