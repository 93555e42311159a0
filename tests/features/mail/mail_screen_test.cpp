/*
 * Runs the mail screen in a real window, with its data from a local fake backend and its bodies in
 * the real web view, and checks what a reader sees and can press. The fixture builds the container
 * and window, and open() replaces the screen for each mail. Because loading is asynchronous, tests
 * first wait for a named widget and then look others up by object name, where a null result means
 * the widget is not shown. Sheets are looked up from the window, not from the screen. A last test
 * reads the mail view setting from a container alone, without a window.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/container/watcher.h"
#include "core/network/api_providers.h"
#include "core/platform/url_opener_provider.h"
#include "core/ui/overlay_layer.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/vemba_toast.h"
#include "features/mail/presentation/mail_screen.h"
#include "features/mail/presentation/mail_view_on_provider.h"
#include "support/fake_backend.h"
#include "support/mail_backend.h"
#include "support/require_peer.h"
#include "support/screenshots.h"
#include "support/scripted_tokens.h"
#include "support/web_engine.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

// The screen against the mail endpoints on 127.0.0.1, bodies in the real web view.
class MailScreenTest : public ::testing::Test {
protected:
  // The web engine is checked before anything is built. The overlay layer is installed and the
  // container attached before the window is shown and before a screen is made.
  void SetUp() override {
    QString why;
    REQUIRE_PEER(test::webEngineReady(&why), why);
    mail.seed();
    container = std::make_unique<Container>(std::vector<Override>{
        authTokenProvider.overrideWithValue(std::make_shared<ScriptedTokens>()),
        apiBaseUrlProvider.overrideWithValue(api.url().toString(QUrl::StripTrailingSlash)),
        gmailOpenerProvider.overrideWithValue(UrlOpener([this](QWidget*, QString address) -> QCoro::Task<bool> {
          // Records the address instead of starting a browser, and reports success to the caller.
          gmail << address;
          co_return true;
        })),
    });
    test::loadTestFonts();
    window.resize(480, 900);
    OverlayLayer::install(&window);
    container->attachTo(&window);
    window.show();
  }
  // The screen was built with a reference to the container, so it goes first. Left to the window,
  // its parent, it would be deleted only after the container was gone. Both steps also work when
  // nothing was created.
  void TearDown() override {
    delete screen;
    container.reset();
  }

  // Deletes the previous screen first, so lookups cannot find its widgets. Pointers taken from the
  // earlier screen are invalid after this call.
  MailScreen* open(const QString& id, std::optional<QString> mailbox = std::nullopt) {
    delete screen;
    screen = new MailScreen(*container, nullptr, id, std::move(mailbox), &window);
    screen->setGeometry(window.rect());
    screen->show();
    return screen;
  }
  // Until the screen shows one of these objects (a mail view, a refusal).
  bool settle(const char* name) {
    // Returns false after ten seconds without the widget. The screen deletes and builds widgets
    // while it loads, so the lookup is repeated on each poll.
    return QTest::qWaitFor([&] { return screen->findChild<QWidget*>(QString::fromUtf8(name)) != nullptr; }, 10000);
  }
  template <class W = QWidget>
  W* find(const char* name) const {
    // Null when no such widget exists or when it has another type; tests use this to check that
    // something is absent.
    return screen->findChild<W*>(QString::fromUtf8(name));
  }
  QString note() const {
    // A missing note gives an empty string, so a comparison fails with a readable message instead
    // of crashing on null.
    auto* n = find<PaletteText>("mail-body-note");
    return n ? n->text() : QString();
  }

  FakeBackend api;
  // Takes the backend by reference, so it must stay declared after it.
  MailBackend mail{api};
  QStringList gmail;
  std::unique_ptr<Container> container;
  QWidget window;
  MailScreen* screen = nullptr;
};

TEST_F(MailScreenTest, ShowImagesReloadsWithImagesWhileTheFirstVersionStays) {
  // Holds back the reply with images for 600 ms, which leaves time to see the screen between the
  // click and the new body.
  mail.imagesDelay = std::chrono::milliseconds(600);
  open(QStringLiteral("images"));
  ASSERT_TRUE(settle("mail-view"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->body() && screen->body()->loaded(); }, 15000));
  MailBodyFrame* first = screen->body();
  auto* show = find<QAbstractButton>("mail-show-images");
  ASSERT_TRUE(show);
  QTest::mouseClick(show, Qt::LeftButton);
  // The note must go at the click, before the reply; the next check shows that the old body is
  // still the one on screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !find("mail-images-note"); }, 2000));
  EXPECT_EQ(screen->body(), first);
  EXPECT_TRUE(screen->request().images);
  // The body can be null for a moment during the switch, so the wait needs a body that is both
  // present and different.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->body() != first && screen->body(); }, 10000));
  // The policy inside the document is what lets remote images load; https appears in it only for
  // the version with images.
  EXPECT_TRUE(screen->body()->document().contains(QStringLiteral("img-src data: https:;")));
  EXPECT_FALSE(find("mail-images-note"));

  // No remote images: no note.
  open(QStringLiteral("plain"));
  ASSERT_TRUE(settle("mail-view"));
  EXPECT_FALSE(find("mail-images-note"));
}

TEST_F(MailScreenTest, BodiesTheViewCannotShowGetANote) {
  struct Case {
    QString id;
    QString note;
    bool gmail;
  };
  // The first and last cases share their wording but differ in the Gmail button, so the text alone
  // does not tell which path was taken.
  const QList<Case> cases = {
      {QStringLiteral("too-large"), QStringLiteral("This email is too large to show here."), false},
      {QStringLiteral("empty"), QStringLiteral("This email has no text."), false},
      {QStringLiteral("huge"), QStringLiteral("This email is too large to show here."), true},
  };
  for (const Case& c : cases) {
    open(c.id);
    ASSERT_TRUE(settle("mail-view")) << c.id.toStdString();
    EXPECT_EQ(note(), c.note) << c.id.toStdString();
    // No web view may be created for these mails; the note takes its place.
    EXPECT_FALSE(screen->body()) << c.id.toStdString();
    EXPECT_EQ(find("mail-open-in-gmail") != nullptr, c.gmail) << c.id.toStdString();
  }
  // The screen from the last case, the huge mail, is still open here.
  EXPECT_TRUE(test::showsText(screen, QStringLiteral("Five megabytes")));
}

TEST_F(MailScreenTest, HeaderLinesFollowTheSenderAndTheMailbox) {
  open(QStringLiteral("plain"), QStringLiteral("route@example.com"));
  // Before any mail, the route's mailbox.
  EXPECT_TRUE(test::showsText(screen, QStringLiteral("route@example.com")));
  ASSERT_TRUE(settle("mail-view"));
  // The mailbox named in the reply replaces the one from the route, which only fills the gap while
  // loading.
  EXPECT_FALSE(test::showsText(screen, QStringLiteral("route@example.com")));
  EXPECT_TRUE(test::showsText(screen, QStringLiteral("ana@example.com")));
  EXPECT_EQ(find<PaletteText>("mail-subject")->text(), QStringLiteral("Quarterly numbers"));
  EXPECT_EQ(find<PaletteText>("mail-sender")->text(), QStringLiteral("Ben Okafor"));
  EXPECT_EQ(find<PaletteText>("mail-sender-address")->text(), QStringLiteral("ben@example.org"));
  EXPECT_EQ(find<PaletteText>("mail-cc")->text(), QStringLiteral("Cc Team <team@example.org>"));
  EXPECT_FALSE(find("mail-thread-chip"));

  // A name without an address: no address line; a bare address: shown once, as the name; an empty
  // mailbox: no subtitle.
  open(QStringLiteral("empty"), QStringLiteral("route@example.com"));
  // The reply's mailbox is empty here, and the screen must believe it: falling back to the route's
  // mailbox would bring the old subtitle back.
  ASSERT_TRUE(settle("mail-view"));
  EXPECT_FALSE(find("mail-sender-address"));
  EXPECT_FALSE(find("mail-cc"));
  EXPECT_FALSE(test::showsText(screen, QStringLiteral("route@example.com")));
  EXPECT_EQ(find<PaletteText>("mail-subject")->text(), QStringLiteral("(no subject)"));
  open(QStringLiteral("downloads"));
  ASSERT_TRUE(settle("mail-view"));
  EXPECT_EQ(find<PaletteText>("mail-sender")->text(), QStringLiteral("files@example.org"));
  EXPECT_FALSE(find("mail-sender-address"));
}

TEST_F(MailScreenTest, RefusalsOfferWhatCanHelp) {
  struct Case {
    QString id;
    bool retry;
    const char* button;
  };
  // Retry is offered for a failed read, a missing code and an unreadable reply. An account that is
  // not linked or an unfamiliar code gets no retry, and only the unlinked one swaps the Gmail
  // button for a link button.
  const QList<Case> cases = {
      {QStringLiteral("not-linked"), false, "mail-link-gmail"},
      {QStringLiteral("read-failed"), true, "mail-open-in-gmail"},
      {QStringLiteral("other-code"), false, "mail-open-in-gmail"},
      {QStringLiteral("no-code"), true, "mail-open-in-gmail"},
      {QStringLiteral("not-object"), true, "mail-open-in-gmail"},
      {QStringLiteral("mail-not-object"), true, "mail-open-in-gmail"},
  };
  for (const Case& c : cases) {
    open(c.id);
    ASSERT_TRUE(settle("mail-refused")) << c.id.toStdString();
    EXPECT_TRUE(find(c.button)) << c.id.toStdString();
    EXPECT_EQ(test::showsText(screen, QStringLiteral("Try again")), c.retry) << c.id.toStdString();
  }

  // "Try again" asks again; the refusal stays until the answer.
  open(QStringLiteral("read-failed"));
  ASSERT_TRUE(settle("mail-refused"));
  // Counts the requests for this mail so far. The test compares with a starting value because
  // opening the screen has already sent one.
  const auto asked = [&] { return api.requestsTo("GET", QStringLiteral("/v1/mail/read-failed")).size(); };
  const auto before = asked();
  // The button is matched by its text or its accessible name, so either way of labelling it will
  // do.
  for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
    if (b->text() == QStringLiteral("Try again") || b->accessibleName() == QStringLiteral("Try again")) b->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return asked() == before + 1; }, 5000));
  EXPECT_TRUE(find("mail-refused"));

  // "Open in Gmail": the message in Gmail's web client, its mailbox only when the route has one.
  for (const auto& [mailbox, address] :
       QList<std::pair<std::optional<QString>, QString>>{
           {std::nullopt, QStringLiteral("https://mail.google.com/mail/#all/read-failed")},
           {QStringLiteral("a+b@x.org"), QStringLiteral("https://mail.google.com/mail/?authuser=a%2Bb%40x.org#all/read-failed")}}) {
    // Cleared for each round so that the comparison below sees only this click's address.
    gmail.clear();
    open(QStringLiteral("read-failed"), mailbox);
    ASSERT_TRUE(settle("mail-open-in-gmail"));
    // The mailbox goes into the query, before the fragment, with its plus and at signs encoded.
    // The opener is a coroutine, so the address is waited for.
    find<QAbstractButton>("mail-open-in-gmail")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gmail.isEmpty(); }, 2000));
    EXPECT_EQ(gmail, QStringList{address});
  }
}

TEST_F(MailScreenTest, AttachmentChipsSayTheirSizeAndWhatTheyOffer) {
  open(QStringLiteral("images"));
  ASSERT_TRUE(settle("mail-files"));
  struct Case {
    const char* id;
    QString label;
    bool enabled;
    QStringList actions;
  };
  const QStringList both{QStringLiteral("Open"), QStringLiteral("Save as…")};
  // An executable can be saved but not opened. A file of exactly 20,971,520 bytes, shown as 20.0
  // MB, keeps both actions; a larger one loses its size label, its actions and its enabled state.
  const QList<Case> cases = {
      {"f-pdf", QStringLiteral("report.pdf · 240 KB"), true, both},
      {"f-exe", QStringLiteral("setup.exe · 5 KB"), true, {QStringLiteral("Save as…")}},
      {"f-exact", QStringLiteral("exact.pdf · 20.0 MB"), true, both},
      {"f-big", QStringLiteral("big.bin · too large"), false, {}},
  };
  for (const Case& c : cases) {
    auto* chip = screen->findChild<ChipPill*>(MailFiles::chipKey(QString::fromUtf8(c.id)));
    ASSERT_TRUE(chip) << c.id;
    EXPECT_EQ(chip->text(), c.label) << c.id;
    EXPECT_EQ(chip->isEnabled(), c.enabled) << c.id;
  }
  // A file with neither size nor type: the label is the bare name without a separator, and only
  // saving is offered because nothing says the file may be opened.
  const MailView m = *MailOpened::fromJson(Json{{"mail", Json{{"files", Json::array({Json{{"id", "u"}, {"name", "notes"}}})}}}}).mail;
  EXPECT_EQ(mailFileLabel(m.files[0]), QStringLiteral("notes"));
  EXPECT_EQ(MailFiles::actionsFor(m.files[0]), QStringList{QStringLiteral("Save as…")});
  // The same actions are checked again on records built by hand, without the backend.
  for (const Case& c : cases) {
    MailFile f;
    f.id = QString::fromUtf8(c.id);
    // The name is the part of the label before the dot separator: "report.pdf · 240 KB" gives
    // "report.pdf".
    f.name = c.label.section(QStringLiteral(" · "), 0, 0);
    f.mime = f.name.endsWith(QStringLiteral(".pdf")) ? std::optional<QString>(QStringLiteral("application/pdf"))
             : f.name.endsWith(QStringLiteral(".exe")) ? std::optional<QString>(QStringLiteral("application/x-msdownload"))
                                                       : std::nullopt;
    // The disabled case gets one byte more than the limit of 20,971,520; the others get a small
    // size that cannot affect the result.
    f.size = c.enabled ? 100 : 20'971'521;
    EXPECT_EQ(MailFiles::actionsFor(f), c.actions) << c.id;
  }
}

// A thread of ten thousand mails: the sheet has widgets only for the rows near its viewport.
TEST_F(MailScreenTest, AThreadOfTenThousandMailsShowsOnlyTheRowsInView) {
  QList<QString> ids;
  for (int i = 1; i <= 10'000; ++i) {
    const std::string id = "thread-" + std::to_string(i);
    ids.append(QString::fromStdString(id));
    // The first three mails come from the seeded data and are not overwritten; the rest need only
    // enough fields to make a row.
    if (i > 3)
      mail.put(QString::fromStdString(id), Json{{"id", id}, {"threadId", "thread-1"}, {"from", "Person <p@example.org>"},
                                                {"subject", "Re: plans"}, {"html", "<p>Hi</p>"}, {"at", "2026-03-01T10:00:00Z"}});
  }
  mail.putThread(QStringLiteral("thread-1"), ids);
  open(QStringLiteral("thread-2"));
  ASSERT_TRUE(settle("mail-thread-chip"));
  // The body finishes loading before the clock starts, so the measured time belongs to the sheet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->body() && screen->body()->loaded(); }, 15000));
  QElapsedTimer taken;
  taken.start();
  find<QAbstractButton>("mail-thread-chip")->click();
  VirtualColumn* rows = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Looked up again on each poll, since the list appears only after the thread has arrived. It
    // is not null once the wait succeeds.
    rows = window.findChild<VirtualColumn*>(QStringLiteral("mail-thread-rows"));
    return rows && rows->liveRowCount() > 0;
  }, 10000));
  (void)window.grab();
  // Grabbing the window forces a paint, so the limit covers the request, reading ten thousand
  // entries, layout and drawing.
  EXPECT_LT(taken.elapsed(), 5000);
  // The open mail is not listed: 10,000 - 1 = 9,999.
  EXPECT_EQ(rows->count(), 9'999);
  // The window is 900 pixels high, so only a small part of the rows can be in view. A row widget
  // for every mail would break this bound at once.
  EXPECT_LT(rows->liveRowCount(), 60);
  EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("mail-thread-row-thread-1")));
}

TEST_F(MailScreenTest, TheThreadSheetListsTheOtherMailsOverTheBody) {
  open(QStringLiteral("thread-2"));
  ASSERT_TRUE(settle("mail-thread-chip"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->body() && screen->body()->loaded(); }, 15000));
  find<QAbstractButton>("mail-thread-chip")->click();
  // Searches from the window because the sheet lies in the overlay above the screen, not inside
  // it.
  const auto row = [&](const char* id) { return window.findChild<QWidget*>(QStringLiteral("mail-thread-row-") + QString::fromUtf8(id)); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("thread-1") && row("thread-3"); }, 10000));
  // The mail being read is left out of its own thread list.
  EXPECT_FALSE(row("thread-2"));
  QWidget* third = row("thread-3");
  // The row must work from the keyboard alone: focus and Return choose it, which closes the sheet
  // and leaves the body in place.
  third->setFocus();
  QTest::keyClick(third, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QWidget*>(QStringLiteral("mail-thread-sheet")); }, 5000));
  EXPECT_TRUE(screen->body());
}

TEST_F(MailScreenTest, AHeaderThatFitsShowsWholeAndTheBodyStartsBelowIt) {
  window.resize(430, 900);
  // Fills the optional header lines together: a copy line, a thread chip because the thread id
  // differs from the mail id, and an images note because there are remote images.
  mail.put(QStringLiteral("long-header"), Json{{"id", "long-header"},
                                               {"threadId", "earlier"},
                                               {"from", "Ravi Menon <ravi@example.org>"},
                                               {"to", "Ana <ana@example.com>"},
                                               {"cc", "Lena Park <lena@example.org>"},
                                               {"subject", "Flat viewing on Saturday"},
                                               {"html", "<p>Hi</p>"},
                                               {"remoteImages", 2}});
  open(QStringLiteral("long-header"));
  // The header's layout once it has settled: a body switched for one with images lays out again, and a
  // loaded machine may take longer than a fixed wait.
  const auto laidOut = [&](const char* lowest) {
    // Both widgets are looked up on each call, because the note disappears during the test and a
    // kept pointer would dangle.
    auto* card = find<MailCard>("mail-card");
    const QWidget* last = find(lowest);
    if (!card || !last) return false;
    QScrollArea* top = card->top();
    // Settled means no scroll bar, content no taller than the visible area and exactly as wide,
    // and the lowest header widget ending at or above the top of the body. Its bottom edge is
    // mapped into the card's coordinates so the two can be compared.
    return !top->verticalScrollBar()->isVisible() && top->widget()->height() <= top->viewport()->height() &&
           top->widget()->width() == top->viewport()->width() &&
           last->mapTo(card, QPoint(0, last->height())).y() <= card->body()->y();
  };
  const auto fits = [&](const char* lowest) {
    // The checks below say what is off when it never settles.
    static_cast<void>(QTest::qWaitFor([&] { return laidOut(lowest); }, 5000));
    auto* card = find<MailCard>("mail-card");
    QScrollArea* top = card->top();
    EXPECT_FALSE(top->verticalScrollBar()->isVisible()) << lowest;
    EXPECT_LE(top->widget()->height(), top->viewport()->height()) << lowest;
    EXPECT_EQ(top->widget()->width(), top->viewport()->width()) << lowest;
    const QWidget* last = find(lowest);
    EXPECT_LE(last->mapTo(card, QPoint(0, last->height())).y(), card->body()->y()) << lowest;
    // The body's rounded clip hides nothing of the header above it.
    EXPECT_TRUE((card->body()->mask() - QRegion(card->body()->rect())).isEmpty()) << lowest;
  };
  ASSERT_TRUE(settle("mail-images-note"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->body() && screen->body()->loaded(); }, 15000));
  // The images note is the lowest header widget while it is shown; once it is gone, the thread
  // chip takes that place.
  fits("mail-images-note");
  // Without the note, on the same body and then on the one with images.
  find<QAbstractButton>("mail-show-images")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !find("mail-images-note"); }, 2000));
  fits("mail-thread-chip");
  // Only the policy with images contains this text; the other ends its image sources with
  // "data:;".
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->body() && screen->body()->document().contains(QStringLiteral("https:;")); }, 10000));
  fits("mail-thread-chip");
}

TEST_F(MailScreenTest, AFailedAttachmentSaysSoOnce) {
  open(QStringLiteral("downloads"));
  ASSERT_TRUE(settle("mail-files"));
  auto* files = find<MailFiles>("mail-files");
  // The id leads to an address that the opener refuses, while the name and type are those of a
  // PDF. The failure therefore comes from the address and not from the kind of file.
  MailFile local;
  local.id = QStringLiteral("d-file");
  local.name = QStringLiteral("passwd.pdf");
  local.mime = QStringLiteral("application/pdf");
  // Called directly, which skips the chip and its menu.
  files->run(local, QStringLiteral("Open"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return VembaToast::current() != nullptr; }, 5000));
  EXPECT_EQ(VembaToast::current()->accessibleName(), QStringLiteral("Couldn't open this file"));
}

TEST(MailViewOn, IsOffUntilTheAccountRecordSaysOtherwise) {
  struct Case {
    std::optional<Json> ui;
    bool on;
  };
  // Only the JSON value true turns the view on. The text "true" does not count, and neither does a
  // record without the setting.
  for (const Case& c : QList<Case>{{std::nullopt, false},
                                   {Json{{"mailView", true}}, true},
                                   {Json{{"mailView", "true"}}, false},
                                   {Json{{"mailView", false}}, false}}) {
    Json me{{"id", "u1"}};
    if (c.ui) me["ui"] = *c.ui;
    Container container({meProvider.overrideWithValue(AppUser::fromJson(me))});
    EXPECT_EQ(container.read(mailViewOnProvider), c.on);
  }
  // The account stays in its loading state because the task sleeps for an hour. Reading the
  // setting must give off at once instead of waiting.
  Container loading({meProvider.overrideWith([](Ref&) -> QCoro::Task<AppUser> {
    co_await Clock::current().sleep(std::chrono::hours(1));
    co_return AppUser{};
  })});
  EXPECT_FALSE(loading.read(mailViewOnProvider));
}

}  // namespace
}  // namespace vemba
