#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace vemba::test {

// A server of the outside world on a loopback port that records every connection made to it and answers
// none: whatever reaches it (a picture, a tracking pixel, a style sheet) has left the app.
struct OutsideServer {
  OutsideServer() {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) connections.append(socket);
    });
  }

  // An https address under this server.
  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
  }

  QTcpServer server;
  QList<QPointer<QTcpSocket>> connections;
};

}  // namespace vemba::test
