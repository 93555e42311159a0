#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace vemba::test {

// A handler for QDesktopServices::setUrlHandler: writes down every address the desktop is asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  explicit UrlRecorder(QList<QUrl>* opened) : opened_(opened) {}

public slots:
  void open(const QUrl& url) { opened_->append(url); }

private:
  QList<QUrl>* opened_;
};

}  // namespace vemba::test
