#include <QApplication>
#include <QAuthenticator>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWindow>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "core/platform/web_view.h"

// Qt Gui's own (not in its public headers): the context every GL context in the process shares with.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace vemba {
namespace {

bool documentAddress(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == QLatin1String("data") || url.toString() == QLatin1String("about:blank");
}

bool remoteImage(const QWebEngineUrlRequestInfo& info) {
  return info.requestUrl().scheme() == QLatin1String("https") &&
         info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage;
}

// The profile's wall: whatever a page allows, nothing but the document, data: and https images leaves.
class ProfileWall : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!documentAddress(info.requestUrl()) && !remoteImage(info)) info.block(true);
  }
};

// One page's rule: https images only once they are allowed.
class PageWall : public QWebEngineUrlRequestInterceptor {
public:
  PageWall(bool images, QObject* parent) : QWebEngineUrlRequestInterceptor(parent), images_(images) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!documentAddress(info.requestUrl()) && !(images_ && remoteImage(info))) info.block(true);
  }

private:
  bool images_;
};

// The one profile of these views: off the record (nothing on disk), no cookies at all, no cache, no
// downloads, no spelling service.
QWebEngineProfile* lockedProfile() {
  static QPointer<QWebEngineProfile> profile;
  if (profile) return profile;
  profile = new QWebEngineProfile(qApp);
  profile->setHttpCacheType(QWebEngineProfile::NoCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->setSpellCheckEnabled(false);
  profile->cookieStore()->setCookieFilter([](const QWebEngineCookieStore::FilterRequest&) { return false; });
  profile->setUrlRequestInterceptor(new ProfileWall(profile));
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  return profile;
}

void lockSettings(QWebEngineSettings* s) {
  using S = QWebEngineSettings;
  for (const S::WebAttribute off :
       {S::JavascriptEnabled, S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard, S::JavascriptCanPaste,
        S::PluginsEnabled, S::LocalContentCanAccessRemoteUrls, S::LocalContentCanAccessFileUrls, S::LocalStorageEnabled,
        S::DnsPrefetchEnabled, S::HyperlinkAuditingEnabled, S::ErrorPageEnabled, S::AutoLoadIconsForPage,
        S::TouchIconsEnabled, S::FocusOnNavigationEnabled, S::PdfViewerEnabled, S::NavigateOnDropEnabled,
        S::WebGLEnabled, S::Accelerated2dCanvasEnabled, S::AllowRunningInsecureContent,
        S::AllowGeolocationOnInsecureOrigins, S::ScreenCaptureEnabled, S::FullScreenSupportEnabled,
        S::AllowWindowActivationFromJavaScript, S::SpatialNavigationEnabled})
    s->setAttribute(off, false);
  s->setAttribute(S::WebRTCPublicInterfacesOnly, true);
  s->setAttribute(S::PlaybackRequiresUserGesture, true);
  s->setUnknownUrlSchemePolicy(S::DisallowUnknownUrlSchemes);
}

class LockedPage : public QWebEnginePage {
public:
  LockedPage(const LockedWebView::Setup& setup, QObject* parent)
      : QWebEnginePage(lockedProfile(), parent), navigate_(setup.navigate) {
    lockSettings(settings());
    setUrlRequestInterceptor(new PageWall(setup.remoteImages, this));
    setBackgroundColor(setup.background);
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
      // Never opened here: the owner may hand a link the user clicked to the desktop.
      WebNavigation n;
      n.url = request.requestedUrl();
      n.newWindow = true;
      n.userInitiated = request.isUserInitiated();
      ask(n);
    });
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
      setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::authenticationRequired, this, [](const QUrl&, QAuthenticator* auth) { *auth = {}; });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* auth, const QString&) { *auth = {}; });
  }

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    WebNavigation n;
    n.url = url;
    n.mainFrame = isMainFrame;
    n.linkClicked = type == NavigationTypeLinkClicked;
    n.withinDocument = url.hasFragment() && !this->url().isEmpty() &&
                       url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment);
    return ask(n);
  }
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
  // A sender's page says nothing in the app's log (the policy's refusals among it).
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
  bool ask(const WebNavigation& n) { return navigate_ && navigate_(n); }
  std::function<bool(const WebNavigation&)> navigate_;
};

class LockedView : public QWebEngineView {
public:
  using QWebEngineView::QWebEngineView;

protected:
  // Only copying: no reload, back, view source, save or inspect.
  void contextMenuEvent(QContextMenuEvent* event) override {
    QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (!request) return;
    QMenu menu(this);
    if (!request->selectedText().isEmpty()) {
      QAction* copy = menu.addAction(QStringLiteral("Copy"));
      connect(copy, &QAction::triggered, this, [this] { page()->triggerAction(QWebEnginePage::Copy); });
    }
    if (request->linkUrl().isValid() && !request->linkUrl().isEmpty()) {
      const QString link = request->linkUrl().toString();
      QAction* copyLink = menu.addAction(QStringLiteral("Copy link address"));
      connect(copyLink, &QAction::triggered, this, [link] { QApplication::clipboard()->setText(link); });
    }
    if (!menu.isEmpty()) menu.exec(event->globalPos());
  }
};

class QtLockedWebView : public LockedWebView {
public:
  QtLockedWebView(Setup setup, QWidget* parent) : view_(new LockedView(parent)) {
    view_->setObjectName(QStringLiteral("locked-web-view"));
    view_->setAcceptDrops(false);
    page_ = new LockedPage(setup, view_);
    view_->setPage(page_);
    QObject::connect(page_, &QWebEnginePage::loadFinished, view_, [loaded = std::move(setup.loaded)](bool ok) {
      if (ok && loaded) loaded();
    });
  }
  ~QtLockedWebView() override { delete view_.data(); }

  QWidget* widget() override { return view_; }
  void setHtml(const QString& html) override {
    if (page_) page_->setHtml(html);
  }

private:
  QPointer<LockedView> view_;
  QPointer<LockedPage> page_;
};

class QtWebViewModule : public QObject, public WebViewModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VembaWebViewModule_iid)
  Q_INTERFACES(vemba::WebViewModule)

public:
  std::unique_ptr<LockedWebView> create(LockedWebView::Setup setup, QWidget* parent) override {
    startEngine();
    return std::make_unique<QtLockedWebView>(std::move(setup), parent);
  }

private:
  // The engine starts after the window, without the shared GL context Qt WebEngine would need for the
  // GPU: a still document draws in software (Chromium's and Qt Quick's), which also keeps the GPU
  // process out.
  static void startEngine() {
    static const bool started = [] {
      QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
      if (!flags.contains("--disable-gpu")) flags += " --disable-gpu";
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
      QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
      // The engine reads the shared context's format as it starts, which Qt makes only for a program
      // that asked before its application existed. Never made current: nothing here draws with GL.
      // Kept to the very end: deleted with the application, it would outlive the platform it belongs to.
      if (!qt_gl_global_share_context()) qt_gl_set_global_share_context(new QOpenGLContext());
      return true;
    }();
    Q_UNUSED(started);
  }
};

}  // namespace
}  // namespace vemba

#include "qt_web_view_module.moc"
