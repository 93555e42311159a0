#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace vemba {

// The platform's web view, for showing one HTML document the app did not write (an email's body). It
// lives in a module of its own (host/web, libvemba_web.so: Qt WebEngine and the Chromium under it) that
// the first such view loads, so that start-up neither loads nor binds any of it.

// A navigation the view is about to make.
struct WebNavigation {
  QUrl url;
  bool mainFrame = true;
  // The user clicked a link (not a refresh, a redirect, a form or a frame loading by itself).
  bool linkClicked = false;
  // A request for a window of its own, and whether the user asked for it (a click on a link to one).
  bool newWindow = false;
  bool userInitiated = false;
  // A jump within the document shown (the same address with another fragment).
  bool withinDocument = false;
};

// A view of one document, locked down: no script, plugin, storage, cookie or cache on disk, no window
// of its own, no error page, no download; nothing is fetched but the document itself and data:
// addresses, and https images once they are allowed. Its context menu offers only Copy and Copy link
// address.
class LockedWebView {
public:
  struct Setup {
    QColor background;
    bool remoteImages = false;
    // Whether the view may go there; it stays on its document otherwise.
    std::function<bool(const WebNavigation&)> navigate;
    // The document finished loading.
    std::function<void()> loaded;
  };

  // The longest data: address the engine loads; a document is loaded as one, percent-encoded.
  static constexpr qsizetype kMostAddressBytes = 2 * 1024 * 1024;
  // Whether the engine can take `html` as a document.
  static bool fits(const QString& html);

  virtual ~LockedWebView() = default;
  virtual QWidget* widget() = 0;
  // Loads an HTML text with no base address.
  virtual void setHtml(const QString& html) = 0;
};

// The module's root object.
class WebViewModule {
public:
  virtual ~WebViewModule() = default;
  virtual std::unique_ptr<LockedWebView> create(LockedWebView::Setup setup, QWidget* parent) = 0;
};

// The module, loaded at the first call from `<program folder>/../<libdir>/vemba/` and kept for the rest
// of the process. Null, with `error` (if given) saying why, when it is missing or does not load.
WebViewModule* webViewModule(QString* error = nullptr);

}  // namespace vemba

#define VembaWebViewModule_iid "app.vemba.WebViewModule/1"
Q_DECLARE_INTERFACE(vemba::WebViewModule, VembaWebViewModule_iid)
