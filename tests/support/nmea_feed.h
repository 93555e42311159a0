#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace vemba::test {

// A GPS receiver on a loopback socket, as Qt's NMEA position plugin reads one ("socket://…"): each
// source the plugin makes is a connection of its own, and the feed writes sentences to the one asked.
struct NmeaFeed {
  NmeaFeed() {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) peers.append(socket);
    });
  }

  // The value of the plugin's "nmea.source" parameter.
  QString address() const { return QStringLiteral("socket://127.0.0.1:%1").arg(server.serverPort()); }

  // Two epochs of a receiver in Indiranagar (12.9716, 77.6412): the reader hands on an epoch when the
  // next one starts.
  void sendFix(qsizetype peer) {
    for (const char* sentence : {"GPRMC,101500.00,A,1258.296,N,07738.472,E,0.0,0.0,110625,,,A",
                                 "GPGGA,101500.00,1258.296,N,07738.472,E,1,08,0.9,920.0,M,-86.0,M,,",
                                 "GPRMC,101501.00,A,1258.296,N,07738.472,E,0.0,0.0,110625,,,A"})
      peers[peer]->write(line(sentence));
    peers[peer]->flush();
  }

  static QByteArray line(const char* body) {
    quint8 sum = 0;
    for (const char* c = body; *c; ++c) sum ^= quint8(*c);
    return '$' + QByteArray(body) + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
  }

  QTcpServer server;
  QList<QPointer<QTcpSocket>> peers;
};

}  // namespace vemba::test
