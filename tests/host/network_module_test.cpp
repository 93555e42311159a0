/*
 * Checks that the networking code, which lives in a plugin library, loads and works, and that a
 * wrong library is refused with a message. The first test gets both ends of an HTTP exchange from
 * the module: a listener on the loopback address and a session that sends to it. The callbacks
 * record what each end saw, and the test compares these records after the exchange is over.
 */
#include "core/network/network_module.h"

#include "plugins/qt_audio_recorder_plugin.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vemba {

// What the programs load: the module beside them, an HTTP exchange with its own loopback listener.
TEST(NetworkModule, TheProgramsModuleSendsToItsOwnListener) {
  QString error;
  NetworkModule* module = networkModule(&error);
  ASSERT_NE(module, nullptr) << error.toStdString();

  // The callbacks write to this list and to the variables below by reference, so these are
  // declared before the listener and the session and outlive them.
  QList<QByteArray> asked;
  std::unique_ptr<LoopbackListener> listener = module->listenOnLoopback(
      [&](const QByteArray& received) -> std::optional<QByteArray> {
        asked.append(received);
        // A blank line ends the request head. Until it has arrived, nullopt leaves the request
        // unanswered and the handler is asked again.
        if (!received.contains("\r\n\r\n")) return std::nullopt;
        return QByteArray("HTTP/1.1 201 Created\r\nContent-Length: 5\r\nX-Seen: yes\r\nConnection: close\r\n\r\nhello");
      },
      error);
  ASSERT_NE(listener, nullptr) << error.toStdString();
  ASSERT_GT(listener->port(), 0);

  int status = 0;
  HttpHeaders headers;
  QByteArray body;
  std::optional<QString> failure;
  bool finished = false;
  QObject context;
  std::unique_ptr<HttpSession> session = module->newHttpSession();
  session->send(QUrl(QStringLiteral("http://127.0.0.1:%1/?state=s").arg(listener->port())), "GET", {{"X-Asked", "1"}},
                {}, &context,
                HttpSession::Events{
                    .head =
                        [&](int s, HttpHeaders h) {
                          status = s;
                          headers = std::move(h);
                        },
                    .body = [&](QByteArray chunk) { body += chunk; },
                    .finished = [&] { finished = true; },
                    .failed = [&](TransportErrorKind, const QString& message) { failure = message; },
                });
  // Waiting this way keeps events running so that the exchange can proceed. A failure ends the
  // wait too, so it is reported at once and not after ten seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished || failure; }, 10000));
  EXPECT_EQ(failure, std::nullopt);
  EXPECT_EQ(status, 201);
  // Sent as X-Seen and looked up in lower case: header names must match whatever their case.
  EXPECT_EQ(headerValue(headers, "x-seen"), "yes");
  EXPECT_EQ(body, "hello");
  ASSERT_FALSE(asked.isEmpty());
  // The last call is the one that saw the complete head, so it must hold the request from its
  // first line on.
  EXPECT_TRUE(asked.last().startsWith("GET /?state=s HTTP/1.1\r\n"));
  EXPECT_TRUE(asked.last().contains("X-Asked: 1\r\n"));
}

// Anything else at the module's place is a clear error, not a crash.
TEST(NetworkModule, AFileThatIsNotTheModuleIsAnError) {
  QTemporaryDir dir;
  QFile junk(dir.filePath(QStringLiteral("libjunk.so")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not an ELF file");
  junk.close();
  // Each case fails at a different point: no file, no loadable library, a library without plugin
  // data, and a genuine plugin that offers something else.
  const struct {
    const char* what;
    QString file;
  } cases[] = {
      {"missing", dir.filePath(QStringLiteral("libvemba_net.so"))},
      {"not a module", junk.fileName()},
      {"a library that is no Qt plugin", QStringLiteral(VEMBA_NOT_A_MODULE)},
      {"another of our modules", QtAudioRecorderPlugin::moduleFile()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_EQ(loadNetworkModule(c.file, error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("the network module did not load: "))) << error.toStdString();
  }
}

}  // namespace vemba
