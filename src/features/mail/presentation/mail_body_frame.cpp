/*
 * Shows one email's HTML document in the platform's locked web view and rules on every navigation
 * that view reports. The constructor builds the view, installs the callbacks and then loads the
 * document; later navigations reach decide(), which applies bodyNavigation() and passes user links
 * on to the link callback. Without a web view module a note takes the view's place.
 */
#include "features/mail/presentation/mail_body_frame.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/utils/debug_log.h"
#include "core/widgets/quiet_note.h"

namespace vemba {

// The order of the tests matters. The blank page is let through first, new windows are judged
// before frames, and a jump within the document is allowed before the click test, which would
// otherwise send an anchor link to the link opener.
BodyNavigation bodyNavigation(const WebNavigation& n, bool loaded) {
  const QString address = n.url.toString();
  if (address == QLatin1String("about:blank") || address.startsWith(QLatin1String("about:blank#")))
    return BodyNavigation::stay;
  if (n.newWindow) return n.userInitiated ? BodyNavigation::handOut : BodyNavigation::refuse;
  if (!n.mainFrame) return BodyNavigation::refuse;
  if (n.withinDocument) return BodyNavigation::stay;
  // A data: address counts as the document's own load only until the first load is done; after
  // that it is refused, or handed out if clicked.
  if (!loaded && n.url.scheme() == QLatin1String("data") && !n.linkClicked) return BodyNavigation::stay;
  return n.linkClicked ? BodyNavigation::handOut : BodyNavigation::refuse;
}

QString withoutRefresh(const QString& document) {
  static const QRegularExpression refresh(QStringLiteral("(<meta\\b[^>]*?)\\bhttp-equiv(\\s*=\\s*[\"']?\\s*refresh)"),
                                          QRegularExpression::CaseInsensitiveOption);
  QString out = document;
  // Renames the attribute and leaves the rest of the tag, so http-equiv="refresh" becomes
  // data-refused-equiv="refresh", which has no meaning to the engine.
  out.replace(refresh, QStringLiteral("\\1data-refused-equiv\\2"));
  return out;
}

MailBodyFrame::MailBodyFrame(QString document, bool images, QColor paper, std::function<void(QUrl)> onLink,
                             QWidget* parent)
    : QWidget(parent), document_(std::move(document)), onLink_(std::move(onLink)) {
  setObjectName(QStringLiteral("mail-body-") + keyOf(document_));
  setAccessibleName(QStringLiteral("Email body"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, paper);
  setPalette(p);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  QString error;
  WebViewModule* module = webViewModule(&error);
  if (!module) {
    debugLog(QStringLiteral("[mail] ") + error);
    column->addWidget(new QuietNote(QStringLiteral("This email can't be shown here."), Qt::AlignCenter, this));
    return;
  }
  QPointer<MailBodyFrame> self(this);
  LockedWebView::Setup setup;
  setup.background = paper;
  setup.remoteImages = images;
  // Once the frame is gone, self is null and the answer is no.
  setup.navigate = [self](const WebNavigation& n) { return self && self->decide(n); };
  setup.loaded = [self] {
    // Later load reports are ignored, so loadedChanged() is emitted at most once per frame.
    if (!self || self->loaded_) return;
    self->loaded_ = true;
    emit self->loadedChanged();
  };
  view_ = module->create(std::move(setup), this);
  QWidget* shown = view_->widget();
  shown->setAccessibleName(QStringLiteral("Email body"));
  column->addWidget(shown);
  setFocusProxy(shown);
  // Loaded last, with the callbacks in place. document_ keeps the text without this change,
  // because keyOf() and the screen's comparison work on the document as it was given.
  view_->setHtml(withoutRefresh(document_));
}

MailBodyFrame::~MailBodyFrame() = default;

QString MailBodyFrame::keyOf(const QString& document) {
  return QString::fromLatin1(QCryptographicHash::hash(document.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QWidget* MailBodyFrame::view() const { return view_ ? view_->widget() : nullptr; }

bool MailBodyFrame::decide(const WebNavigation& n) {
  switch (bodyNavigation(n, loaded_)) {
    case BodyNavigation::stay: return true;
    case BodyNavigation::refuse: return false;
    case BodyNavigation::handOut: break;
  }
  // Outside the engine's call: opening a link may close this screen and its view with it.
  QMetaObject::invokeMethod(
      this, [this, url = n.url] { if (onLink_) onLink_(url); }, Qt::QueuedConnection);
  return false;
}

}  // namespace vemba
#include "moc_mail_body_frame.cpp"
