#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/platform/web_view.h"

namespace vemba {

// What the body view does with a navigation: stays on its document, goes nowhere, or hands the
// address to the link opener.
enum class BodyNavigation { stay, refuse, handOut };

// The body's navigation rule. Only a link the user clicked (or asked to open in a window of its own)
// leaves, through the link opener; a refresh, a redirect, a form or a frame goes nowhere, so a mail
// can neither open the sender's page by itself nor tell the sender it was read.
BodyNavigation bodyNavigation(const WebNavigation& navigation, bool loaded);

// The document with its refresh directives made inert. They are refused anyway, but one that fires
// before the first paint leaves the engine's view blank.
QString withoutRefresh(const QString& document);

// The web view of one email's document (the platform's locked-down view, loaded with the first mail)
// on the paper colour. A link the user clicks goes to `onLink`, after the engine's own call returns.
class MailBodyFrame : public QWidget {
  Q_OBJECT
public:
  MailBodyFrame(QString document, bool images, QColor paper, std::function<void(QUrl)> onLink,
                QWidget* parent = nullptr);
  ~MailBodyFrame() override;

  // The key of a document: a different one gets a body view of its own.
  static QString keyOf(const QString& document);
  const QString& document() const { return document_; }
  bool loaded() const { return loaded_; }
  // The platform's view, or null when its module did not load.
  QWidget* view() const;

signals:
  void loadedChanged();

private:
  bool decide(const WebNavigation& navigation);

  QString document_;
  std::function<void(QUrl)> onLink_;
  std::unique_ptr<LockedWebView> view_;
  bool loaded_ = false;
};

}  // namespace vemba
