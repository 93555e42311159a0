#include "core/platform/scheme_handlers.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QUrl>

namespace vemba {

namespace {

struct AppInfoRef {
  GAppInfo* info = nullptr;
  ~AppInfoRef() {
    if (info) g_object_unref(info);
  }
};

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

GAppInfo* handlerFor(const QString& scheme) {
  const QByteArray name = scheme.toLower().toUtf8();
  if (name.isEmpty() || name == "http" || name == "https") return nullptr;
  GAppInfo* app = g_app_info_get_default_for_uri_scheme(name.constData());
  if (app && takesWebAddresses(app)) {
    g_object_unref(app);
    return nullptr;
  }
  return app;
}

}  // namespace

bool hasSchemeHandler(const QString& scheme) {
  AppInfoRef app{handlerFor(scheme)};
  return app.info != nullptr;
}

bool openWithSchemeHandler(const QString& uri) {
  const qsizetype colon = uri.indexOf(u':');
  if (colon <= 0) return false;
  AppInfoRef app{handlerFor(uri.left(colon))};
  if (!app.info) return false;
  const QByteArray text = uri.toUtf8();
  GList* uris = g_list_append(nullptr, const_cast<char*>(text.constData()));
  GError* error = nullptr;
  const gboolean started = g_app_info_launch_uris(app.info, uris, nullptr, &error);
  g_list_free(uris);
  if (error) g_error_free(error);
  return started;
}

}  // namespace vemba
