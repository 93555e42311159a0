#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>
#include <QDir>

#include "core/async/completer.h"
#include "core/container/container.h"
#include "features/tasks/domain/upi_request.h"
#include "features/tasks/presentation/upi_launcher_provider.h"
#include "features/tasks/presentation/upi_pay_block.h"
#include "support/require_peer.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

// Returns nothing for a link that is refused, so the tests that dereference the result directly
// must pass one with a payee.
std::optional<UpiRequest> read(const char* uri) { return UpiRequest::parse(Json{{"uri", uri}}); }

TEST(UpiRequestReading, TakesOnlyUpiRequestsWithAPayee) {
  struct Case {
    const char* uri;
    std::optional<QString> payee;  // none: not read
    QString name;
  };
  // The name is decoded again as long as the whole of it is well formed: "Corner%2520Store"
  // becomes "Corner%20Store" and then "Corner Store". "%2541%25zz" gives "%41%zz" after one round
  // and stops there, because "%zz" is no escape, even though "%41" is. Bytes that fail in the
  // first round, such as "%zz" or the cut-off UTF-8 in "%E0%A4", refuse the whole request. So does
  // a payee of blanks only.
  const std::vector<Case> cases{
      {"upi://pay?pa=shop@okaxis&pn=Corner%20Store&am=10", QStringLiteral("shop@okaxis"), QStringLiteral("Corner Store")},
      {"  UPI://pay?pa=a@b  ", QStringLiteral("a@b"), QString()},
      {"upi://pay?pa=a@b&pn=Corner%2520Store", QStringLiteral("a@b"), QStringLiteral("Corner Store")},
      {"upi://pay?pa=a@b&pn=Corner%252520Store", QStringLiteral("a@b"), QStringLiteral("Corner Store")},
      {"upi://pay?pa=a@b&pn=100%2525+Pure", QStringLiteral("a@b"), QStringLiteral("100% Pure")},
      {"upi://pay?pa=a@b&pn=%2541%25zz", QStringLiteral("a@b"), QStringLiteral("%41%zz")},
      {"upi://pay?pa=a@b&pn=50%25+off", QStringLiteral("a@b"), QStringLiteral("50% off")},
      {"upi://pay?pa=a@b&pn=Caf%C3%A9+Bleu", QStringLiteral("a@b"), QString::fromUtf8("Café Bleu")},
      {"upi://pay?pn=Nobody", std::nullopt, {}},
      {"upi://pay?pa=%20%20&pn=x", std::nullopt, {}},
      {"https://pay?pa=a@b", std::nullopt, {}},
      {"", std::nullopt, {}},
      {"upi://pay?pa=a@b&pn=%E0%A4", std::nullopt, {}},
      {"upi://pay?pa=a@b&pn=%zz", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const std::optional<UpiRequest> got = read(c.uri);
    ASSERT_EQ(got.has_value(), c.payee.has_value()) << c.uri;
    if (!got) continue;
    EXPECT_EQ(got->payeeAddress, *c.payee) << c.uri;
    EXPECT_EQ(got->payeeName, c.name) << c.uri;
    EXPECT_EQ(got->uri, QString::fromLatin1(c.uri).trimmed()) << c.uri;
  }
  EXPECT_FALSE(UpiRequest::parse(Json::array()));
  EXPECT_EQ(read("upi://pay?pa=a@b")->payeeLabel(), QStringLiteral("a@b"));
}

TEST(UpiRequestReading, AmountLabelsUseIndianGrouping) {
  // The last three digits form one group and those before them pairs, so 1234567.5 reads 12,34,567
  // with two decimals, .50. Zero, negative, infinite and unreadable amounts have no label.
  const std::vector<std::pair<const char*, std::optional<QString>>> cases{
      {"1234567.5", QString::fromUtf8("₹12,34,567.50")}, {"1234567.891", QString::fromUtf8("₹12,34,567.89")},
      {"999", QString::fromUtf8("₹999.00")},             {"1000", QString::fromUtf8("₹1,000.00")},
      {"12", QString::fromUtf8("₹12.00")},               {"0", std::nullopt},
      {"-5", std::nullopt},                              {"ten", std::nullopt},
      {"", std::nullopt},                                {"inf", std::nullopt},
  };
  for (const auto& [amount, label] : cases) {
    UpiRequest request{QStringLiteral("upi://pay?pa=a@b"), QStringLiteral("a@b"), QString(), QString::fromLatin1(amount)};
    EXPECT_EQ(request.amountLabel(), label) << amount;
  }
  EXPECT_EQ(UpiRequest::indianGroups(QStringLiteral("12345")), QStringLiteral("12,345"));
  EXPECT_EQ(UpiRequest::indianGroups(QStringLiteral("123")), QStringLiteral("123"));
}

TEST(UpiApps, CarryTheQueryVerbatim) {
  const UpiRequest bare = *read("upi://pay?pa=a@b");
  // Built by hand, because parsing refuses a link without a payee parameter. It shows that no
  // stray question mark is added when there is no query.
  const UpiRequest noQuery{QStringLiteral("upi://pay"), QStringLiteral("a@b"), {}, {}};
  // The escape %40 and the plus must come through as written; decoding the query and encoding it
  // again could change either.
  EXPECT_EQ(upi_apps::uriFor(UpiApp::googlePay, *read("upi://pay?pa=a%40b&pn=X+Y&am=1")),
            QStringLiteral("tez://upi/pay?pa=a%40b&pn=X+Y&am=1"));
  EXPECT_EQ(upi_apps::uriFor(UpiApp::phonePe, bare), QStringLiteral("phonepe://pay?pa=a@b"));
  const std::vector<std::pair<UpiApp, const char*>> bareUris{{UpiApp::googlePay, "tez://upi/pay"},
                                                             {UpiApp::phonePe, "phonepe://pay"},
                                                             {UpiApp::paytm, "paytmmp://upi/pay"},
                                                             {UpiApp::cred, "credpay://upi/pay"}};
  for (const auto& [app, uri] : bareUris) EXPECT_EQ(upi_apps::uriFor(app, noQuery), QString::fromLatin1(uri));
  EXPECT_EQ(upi_apps::forPlatform().size(), 4);
}

// Decodes the drawn code with zbar, a real QR reader.
TEST(UpiQrCode, DecodesBackToTheExactUri) {
  const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  REQUIRE_PEER(!zbar.isEmpty(), QStringLiteral("zbarimg (zbar-tools) is not installed"));
  const UpiRequest request = *read("upi://pay?pa=corner.store@okaxis&pn=Corner%20Store&am=1234.50&cu=INR&tn=Order%2042");
  UpiQr qr(request);
  QImage picture(116 * 4, 116 * 4, QImage::Format_RGB32);
  picture.setDevicePixelRatio(4);
  picture.fill(Qt::white);
  qr.render(&picture);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("qr.png"));
  ASSERT_TRUE(picture.save(file));
  QProcess reader;
  // With --raw, zbarimg prints the bare data without the name of the code type, so that after
  // trimming the newline the output can equal the link.
  reader.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
  ASSERT_TRUE(reader.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), request.uri);
}

class UpiPayBlockTest : public ::testing::Test {
protected:
  std::unique_ptr<Container> containerWith(UpiUriCheck probe, UpiUriCheck launch = {}) {
    std::vector<Override> overrides{upiProbeProvider.overrideWithValue(std::move(probe))};
    if (launch) overrides.push_back(upiLauncherProvider.overrideWithValue(std::move(launch)));
    return std::make_unique<Container>(std::move(overrides));
  }
  static QStringList tileNames(const QWidget& block) {
    QStringList names;
    for (auto* tile : block.findChildren<UpiAppTile*>()) names.append(tile->objectName());
    return names;
  }
};

TEST_F(UpiPayBlockTest, ShowsWhatTheProbesFindAndTheHeaderForTheAmount) {
  QStringList probed;
  // PhonePe's probe says yes, Paytm's throws and the other two say no, which leaves two tiles of
  // four.
  auto container = containerWith([&](QString uri) -> QCoro::Task<bool> {
    probed.append(uri);
    if (uri.startsWith(u"paytmmp")) throw std::runtime_error("cannot tell");
    co_return uri.startsWith(u"phonepe");
  });
  UpiPayBlock block(*container, *read("upi://pay?pa=a@b&am=12"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return block.shown().size() == 2; }));
  EXPECT_EQ(probed.size(), 4);
  EXPECT_EQ(tileNames(block), (QStringList{"upi-tile-phonePe", "upi-tile-paytm"})) << "a probe that throws keeps its app";
  EXPECT_TRUE(test::showsText(&block, QString::fromUtf8("PAY ₹12.00 WITH UPI")));
  EXPECT_TRUE(test::showsText(&block, QStringLiteral("to a@b")));
  EXPECT_TRUE(test::showsText(&block, QStringLiteral("Pay with PhonePe")));

  UpiPayBlock noAmount(*container, *read("upi://pay?pa=a@b&am=0"));
  EXPECT_TRUE(test::showsText(&noAmount, QStringLiteral("PAY WITH UPI")));
  EXPECT_TRUE(test::showsText(&noAmount, QStringLiteral("This code doesn't set an amount. Your UPI app will ask for it.")));

  // The layout turns at 290 px: from there on it is wide, and one pixel less stacks its parts and
  // so needs more height.
  noAmount.resize(290, 400);
  EXPECT_TRUE(noAmount.wide());
  noAmount.resize(289, 400);
  EXPECT_FALSE(noAmount.wide());
  EXPECT_GT(noAmount.heightForWidth(289), noAmount.heightForWidth(290)) << "narrow, the code stands above";
}

TEST_F(UpiPayBlockTest, TheTilesRowShowsAButtonWhereMoreTilesLie) {
  auto container = containerWith([](QString) -> QCoro::Task<bool> { co_return true; });
  UpiPayBlock block(*container, *read("upi://pay?pa=a@b"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return block.shown().size() == 4; }));
  block.show();
  auto shows = [&](const char* name) { return block.findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(&block); };
  // The height is set to what the width asks for, and the events are run so the row has its new
  // layout before a button is looked at.
  auto at = [&](int width) {
    block.resize(width, block.heightForWidth(width));
    QCoreApplication::processEvents();
  };
  // Four tiles take 360 px.
  at(400);
  EXPECT_FALSE(shows("upi-tiles-earlier"));
  EXPECT_FALSE(shows("upi-tiles-later"));
  at(300);
  EXPECT_FALSE(shows("upi-tiles-earlier"));
  ASSERT_TRUE(shows("upi-tiles-later"));
  block.findChild<QAbstractButton*>(QStringLiteral("upi-tiles-later"))->click();
  EXPECT_TRUE(shows("upi-tiles-earlier"));
  EXPECT_FALSE(shows("upi-tiles-later")) << "the last tile is in view";
  block.findChild<QAbstractButton*>(QStringLiteral("upi-tiles-earlier"))->click();
  EXPECT_FALSE(shows("upi-tiles-earlier"));
  EXPECT_TRUE(shows("upi-tiles-later"));
  // The keyboard reaches the hidden tiles by itself, and the row follows it.
  block.activateWindow();
  // focusWidget() is null while no window of the application is active, so the key clicks below
  // need this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&block));
  auto tiles = block.findChildren<UpiAppTile*>();
  tiles.first()->setFocus(Qt::TabFocusReason);
  for (int i = 1; i < tiles.size(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), tiles.last());
  EXPECT_TRUE(shows("upi-tiles-earlier"));
}

TEST_F(UpiPayBlockTest, NoAppsShowsTheLineAndOneLaunchAtATime) {
  auto none = containerWith([](QString) -> QCoro::Task<bool> { co_return false; });
  UpiPayBlock empty(*none, *read("upi://pay?pa=a@b"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return empty.shown().isEmpty(); }));
  EXPECT_TRUE(tileNames(empty).isEmpty());
  EXPECT_TRUE(empty.findChild<QWidget*>(QStringLiteral("upi-no-apps"))->isVisibleTo(&empty));
  EXPECT_TRUE(empty.findChild<UpiQr*>(QStringLiteral("upi-qr")));

  QStringList launched;
  // Each launch gets a fresh completer and stays pending until the test completes it, which holds
  // the block busy for as long as the checks need.
  std::optional<Completer<bool>> answer;
  auto container = containerWith([](QString) -> QCoro::Task<bool> { co_return true; },
                                 [&](QString uri) -> QCoro::Task<bool> {
                                   launched.append(uri);
                                   answer.emplace();
                                   Future<bool> f = answer->future();
                                   co_return co_await f;
                                 });
  UpiPayBlock block(*container, *read("upi://pay?pa=a@b"));
  auto tiles = block.findChildren<UpiAppTile*>();
  QTest::keyClick(tiles[1], Qt::Key_Return);
  tiles[0]->click();
  EXPECT_EQ(launched, (QStringList{"phonepe://pay?pa=a@b"})) << "two taps in a row open only the first app";
  EXPECT_TRUE(block.busy());
  // Even a launch answered with false must end the busy state and leave the tiles usable.
  answer->complete(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !block.busy(); }));
  EXPECT_TRUE(block.findChildren<UpiAppTile*>()[0]->isEnabled());
}

// The desktop's own handler: a private XDG data folder registers a script for x-scheme-handler/phonepe
// that records what it was started with.
TEST(UpiDesktopHandler, ProbesAndStartsTheRegisteredApp) {
  QTemporaryDir home;
  const QString apps = home.filePath(QStringLiteral("data/applications"));
  ASSERT_TRUE(QDir().mkpath(apps));
  ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config"))));
  const QString record = home.filePath(QStringLiteral("argument"));
  const QString script = home.filePath(QStringLiteral("phonepe-handler.sh"));
  {
    // The inner scope closes the file, which writes out its buffer before anything runs the
    // script.
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written under another name and then moved, the record appears with its content complete, so
    // the wait for its existence cannot end on a half-written file.
    file.write("#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.toUtf8() + ".part\" && mv \"" + record.toUtf8() +
               ".part\" \"" + record.toUtf8() + "\"\n");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  {
    QFile desktop(apps + QStringLiteral("/vemba-test-phonepe.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    // %u hands the link to the script as its first argument, and the MimeType line ties the entry
    // to the phonepe scheme.
    desktop.write("[Desktop Entry]\nType=Application\nName=PhonePe (test)\nExec=" + script.toUtf8() +
                  " %u\nMimeType=x-scheme-handler/phonepe;\nNoDisplay=true\n");
    QFile list(home.filePath(QStringLiteral("config/mimeapps.list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/phonepe=vemba-test-phonepe.desktop\n");
  }
  // Sets a variable for its own lifetime. The old value is taken in the initialiser list, before
  // the constructor body overwrites it, and had tells a variable that was unset from one that was
  // empty, so the destructor can restore either.
  struct Env {
    QByteArray name, before;
    bool had;
    Env(const char* n, const QString& value) : name(n), before(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
      qputenv(n, value.toUtf8());
    }
    ~Env() {
      if (had) qputenv(name.constData(), before);
      else qunsetenv(name.constData());
    }
  };
  Env data("XDG_DATA_HOME", home.filePath(QStringLiteral("data")));
  Env config("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
  // A folder that does not exist keeps out the handlers installed on the machine, which could
  // otherwise keep further tiles.
  Env dirs("XDG_DATA_DIRS", home.filePath(QStringLiteral("none")));

  // Declared after the three variables, the container and the block are destroyed before the
  // environment is restored. With no overrides, the real probe and launcher run.
  Container container;
  UpiPayBlock block(container, *read("upi://pay?pa=shop@okaxis&pn=Corner%20Store&am=99"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return block.shown().size() == 1; }));
  ASSERT_EQ(block.shown(), QList<UpiApp>{UpiApp::phonePe}) << "only the app with a handler keeps its tile";
  block.findChild<UpiAppTile*>(QStringLiteral("upi-tile-phonePe"))->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
  QFile got(record);
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(got.readAll()), QStringLiteral("phonepe://pay?pa=shop@okaxis&pn=Corner%20Store&am=99"));
}

}  // namespace
}  // namespace vemba
