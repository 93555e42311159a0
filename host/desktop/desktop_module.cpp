// The keyring and the URI schemes' default applications, over GLib (host/CMakeLists.txt).
#include "core/platform/desktop_module.h"

#include <QObject>

#include <qt6keychain/keychain.h>
#include <QCoro/QCoroSignal>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace vemba {

namespace {

// Leaves the secret's text empty even on success; readSecret fills it in afterwards. A refused
// access counts as noKeyring, just like a missing backend, while codes not listed here become
// failed.
SecretOutcome outcomeOf(const QKeychain::Job& job) {
  switch (job.error()) {
    case QKeychain::NoError:
      return {SecretOutcome::Kind::done, {}, {}};
    case QKeychain::EntryNotFound:
      return {SecretOutcome::Kind::notFound, {}, job.errorString()};
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::OtherError:
      return {SecretOutcome::Kind::noKeyring, {}, job.errorString()};
    default:
      return {SecretOutcome::Kind::failed, {}, job.errorString()};
  }
}

// Suspends the calling coroutine until the job signals finished. The job is a local of that
// coroutine, so auto-deletion has to be off: otherwise the job would also delete itself.
template <class Job>
QCoro::Task<> run(Job& job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);  // a secret never goes to a plain file
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
}

// Owns one reference and drops it at scope end. Don't copy it, since both copies would release the
// same reference.
struct AppInfoRef {
  GAppInfo* info = nullptr;
  ~AppInfoRef() {
    if (info) g_object_unref(info);
  }
};

// Looks first at the types the application declares, a null-terminated array that may itself be
// null, then at whether it is the current default for http or https, which catches a browser that
// declares none of them.
bool takesWebAddresses(GAppInfo* app) {
  if (const char* const* types = g_app_info_get_supported_types(app)) {
    for (const char* const* type = types; *type; ++type) {
      const QByteArray name(*type);
      if (name == "x-scheme-handler/http" || name == "x-scheme-handler/https" || name == "text/html") return true;
    }
  }
  for (const char* web : {"http", "https"}) {
    AppInfoRef browser{g_app_info_get_default_for_uri_scheme(web)};
    if (browser.info && g_app_info_equal(browser.info, app)) return true;
  }
  return false;
}

// Returns a reference the caller must release, or null. The scheme is lowercased first, so "HTTPS"
// is turned away just like "https".
GAppInfo* handlerFor(const QString& scheme) {
  const QByteArray name = scheme.toLower().toUtf8();
  if (name.isEmpty() || name == "http" || name == "https") return nullptr;
  GAppInfo* app = g_app_info_get_default_for_uri_scheme(name.constData());
  if (app && takesWebAddresses(app)) {
    // The lookup handed over a reference, and returning null leaves nobody else to release it.
    g_object_unref(app);
    return nullptr;
  }
  return app;
}

}  // namespace

class GlibDesktopModule : public QObject, public DesktopModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VembaDesktopModule_iid)
  Q_INTERFACES(vemba::DesktopModule)

public:
  QCoro::Task<SecretOutcome> readSecret(QString service, QString key) override {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    co_await run(job);
    SecretOutcome outcome = outcomeOf(job);
    if (outcome.kind == SecretOutcome::Kind::done) outcome.text = job.textData();
    co_return outcome;
  }

  QCoro::Task<SecretOutcome> writeSecret(QString service, QString key, QString text) override {
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(text);
    co_await run(job);
    co_return outcomeOf(job);
  }

  QCoro::Task<SecretOutcome> deleteSecret(QString service, QString key) override {
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    co_await run(job);
    co_return outcomeOf(job);
  }

  bool hasSchemeHandler(const QString& scheme) override {
    AppInfoRef app{handlerFor(scheme)};
    return app.info != nullptr;
  }

  bool openWithSchemeHandler(const QString& uri) override {
    const qsizetype colon = uri.indexOf(u':');
    // Covers both a missing colon (-1) and an empty scheme (0); "tel:123" gives 3, hence the
    // scheme "tel".
    if (colon <= 0) return false;
    AppInfoRef app{handlerFor(uri.left(colon))};
    if (!app.info) return false;
    const QByteArray text = uri.toUtf8();
    // The list only borrows the bytes of text, which must therefore outlive the launch;
    // g_list_free later frees the nodes alone.
    GList* uris = g_list_append(nullptr, const_cast<char*>(text.constData()));
    GError* error = nullptr;
    const gboolean started = g_app_info_launch_uris(app.info, uris, nullptr, &error);
    g_list_free(uris);
    if (error) g_error_free(error);
    return started;
  }
};

}  // namespace vemba

#include "desktop_module.moc"
