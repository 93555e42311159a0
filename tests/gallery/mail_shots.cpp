// The mail screen in a 430×900 window: a mail with held-back images and attachments, the same with its
// images shown, the thread sheet, and the refusal of an account whose Gmail is not linked.

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "core/ui/modal_route.h"
#include "features/mail/presentation/mail_screen.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/web_engine.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// A banner drawn here and sent inline, as newsletters do: data: pictures show with images off too.
std::string banner() {
  // Draws the banner and returns it as a data: URL, so it can go straight into the src of an image
  // in the mail's HTML. A new QImage has undefined pixels, so the fill has to come before the
  // text.
  QImage image(560, 180, QImage::Format_RGB32);
  image.fill(QColor(0xf3, 0xe6, 0xd8));
  QPainter p(&image);
  p.setPen(QColor(0x6b, 0x3d, 0x1f));
  QFont f = p.font();
  f.setPixelSize(34);
  f.setBold(true);
  p.setFont(f);
  p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Open house · Saturday 11:00"));
  // The painter has to let go of the image before it is encoded below.
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  image.save(&buffer, "PNG");
  return "data:image/png;base64," + png.toBase64().toStdString();
}

// Builds one row for the thread reply. Every row carries the thread id "m0", and the body is only
// a placeholder, since the shots open just m1 in full.
Json mail(const char* id, const char* from, const char* subject, const char* at) {
  return Json{{"id", id},          {"threadId", "m0"},         {"mailbox", "ana@example.com"},
              {"from", from},      {"to", "Ana <ana@example.com>"}, {"subject", subject},
              {"html", "<p>…</p>"}, {"at", at}};
}

// Until the body has loaded and had time to paint (the engine draws on its own, in real time).
void waitForBody(test::RoutedWindow& w, FakeClock& clock) {
  // At most 100 rounds, each 50 ms on the fake clock and 50 ms of real waiting, so a body that
  // never loads costs about 5 s. The loop then simply ends; it does not fail the shot.
  for (int i = 0; i < 100; ++i) {
    clock.advance(50ms);
    // Looked up afresh each round, because the route may not have built the screen yet.
    auto* screen = w.window.window.findChild<MailScreen*>();
    if (screen && screen->body() && screen->body()->loaded()) break;
    QTest::qWait(50);
  }
  // Loaded does not mean painted: the engine needs real time for that, which the fake clock cannot
  // give.
  QTest::qWait(700);
  clock.advance(600ms);
}

VEMBA_SHOT(mailScreen) {
  // Without a usable web engine the whole shot ends here and saves no picture.
  if (!test::webEngineReady(nullptr)) return;
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 900));
  // The body mixes one inline picture with one https picture, and only the latter is counted in
  // remoteImages. The third attachment has no mime type, unlike the first two.
  Json m1{{"id", "m1"},
          {"threadId", "m0"},
          {"mailbox", "ana@example.com"},
          {"from", "\"Ravi Menon\" <ravi@example.org>"},
          {"to", "Ana <ana@example.com>"},
          {"cc", "Lena Park <lena@example.org>"},
          {"subject", "Flat viewing on Saturday"},
          {"html", "<img src=\"" + banner() +
                       "\"><p>Hi Ana,</p><p>The viewing is on <b>Saturday at 11:00</b>. The floor plan and the "
                       "lease draft are attached.</p><img src=\"https://img.example.org/kitchen.jpg\" width=\"260\" "
                       "height=\"120\" alt=\"Kitchen\"><p><a href=\"https://example.org/listing\">See the listing</a></p>"
                       "<p>Best,<br>Ravi</p>"},
          {"remoteImages", 1},
          {"at", "2025-06-10T16:20:00Z"},
          {"files", Json::array({Json{{"id", "f1"}, {"name", "floor-plan.pdf"}, {"mime", "application/pdf"}, {"size", 182'000}},
                                 Json{{"id", "f2"}, {"name", "lease-draft.docx"},
                                      {"mime", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
                                      {"size", 1'572'864}},
                                 Json{{"id", "f3"}, {"name", "walkthrough.mov"}, {"size", 48'000'000}}})}};
  // All replies are registered before the first navigation, so each request finds its answer.
  w.services.http->on("GET", "/v1/mail/m1", Reply::json(Json{{"mail", m1}}));
  w.services.http->on(
      "GET", "/v1/mail/m1/thread",
      Reply::json(Json{{"mails", Json::array({mail("m0", "Ravi Menon <ravi@example.org>", "Flat viewing", "2025-06-08T09:05:00Z"),
                                              mail("m2", "Ana <ana@example.com>", "Re: Flat viewing", "2025-06-09T12:40:00Z"),
                                              m1})}}));
  w.services.http->on("GET", "/v1/mail/nl",
                      Reply::json(Json{{"error", {{"code", "mail_not_linked"}, {"message", "Link Gmail to read your mail here."}}}},
                                  409));

  // The refusal comes as an error reply with no mail body, so advancing the fake clock is enough
  // and waitForBody is not needed.
  w.router->go(QStringLiteral("/mail/nl"));
  shot.clock.advance(800ms);
  shot.save(&w.window.window, QStringLiteral("mail-not-linked"));

  // The mailbox is percent-encoded in the query: %40 stands for @.
  w.router->go(QStringLiteral("/mail/m1?mailbox=ana%40example.com"));
  waitForBody(w, shot.clock);
  shot.save(&w.window.window, QStringLiteral("mail-images-note"));

  if (auto* show = w.window.window.findChild<QAbstractButton*>(QStringLiteral("mail-show-images"))) show->click();
  shot.clock.advance(100ms);
  // The body shown before the click was already loaded, so loaded() alone could end this wait at
  // once. The document must also contain the policy text that lets https pictures in.
  for (int i = 0; i < 100; ++i) {
    shot.clock.advance(50ms);
    auto* screen = w.window.window.findChild<MailScreen*>();
    if (screen && screen->body() && screen->body()->document().contains(QStringLiteral("img-src data: https:")) &&
        screen->body()->loaded())
      break;
    QTest::qWait(50);
  }
  // Real time again, for the engine to paint the new document.
  QTest::qWait(700);
  shot.save(&w.window.window, QStringLiteral("mail-images-shown"));

  if (auto* chip = w.window.window.findChild<QAbstractButton*>(QStringLiteral("mail-thread-chip"))) chip->click();
  shot.clock.advance(800ms);
  shot.save(&w.window.window, QStringLiteral("mail-thread-sheet"));
  // The sheet is closed through its route while the window still exists, and the waits below let
  // the closing finish before the window is destroyed.
  if (auto* sheet = w.window.window.findChild<QWidget*>(QStringLiteral("mail-thread-sheet")))
    if (auto* route = ModalRoute::of(sheet)) route->dismiss();
  shot.clock.advance(600ms);
  QTest::qWait(300);
}

}  // namespace
}  // namespace vemba
