/*
 * Covers the invite from the server's reply to the buttons on its screen, and the stored code of
 * an invite that is still pending. The screen tests script the reply, open the screen, let the
 * fake clock run and read the code line and the buttons. The link is the part that matters:
 * without it the reply is an error, while a missing code is tolerated.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "core/utils/format_error.h"
#include "core/widgets/vemba_toast.h"
#include "features/auth/data/pending_invite.h"
#include "features/invites/data/invite_api.h"
#include "features/invites/presentation/invite_screen.h"
#include "support/fake_clock.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"
#include "support/run_task.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

TEST(InviteRecordTest, TheLinkIsRequiredAndBothFieldsAreTrimmed) {
  EXPECT_EQ(Invite::fromJson(Json{{"code", " AB12 "}, {"url", " https://vemba.app/j/AB12 "}}),
            (Invite{QStringLiteral("AB12"), QStringLiteral("https://vemba.app/j/AB12")}));
  EXPECT_EQ(Invite::fromJson(Json{{"url", "https://vemba.app/j/x"}}).code, QString());
  // The missing link, the blank one and the two replies that aren't objects end in the same
  // FormatError, so callers have one failure to handle.
  for (const Json& bad : {Json{{"code", "AB12"}}, Json{{"url", "   "}}, Json::array(), Json("x")}) {
    try {
      Invite::fromJson(bad);
      // Reached only when fromJson didn't throw; the dump tells which of the replies was let
      // through.
      ADD_FAILURE() << bad.dump();
    } catch (const FormatError& e) {
      EXPECT_STREQ(e.what(), "The invite has no link.");
    }
  }
}

TEST(PendingInviteStoreTest, AFailedPendingWriteKeepsTheRefusedCode) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  runTask(PendingInvite::markRefused(store, QStringLiteral("old1")));
  // Switched on after markRefused, whose own write has to succeed. The new code can then not be
  // stored, and the refused one must still be there: a failed save may not lose the earlier state.
  store->setFailWrites(true);
  EXPECT_THROW(runTask(PendingInvite::save(store, QStringLiteral("new1"))), PreferenceStoreError);
  EXPECT_EQ(PendingInvite::refused(store), QStringLiteral("old1"));
  EXPECT_EQ(PendingInvite::pending(store), std::nullopt);
}

struct InviteScreenFixture : ::testing::Test {
  // Kept apart from the fixture's construction, so a test can script its reply before the screen
  // asks for the invite. The page is the screen's parent and owns it, so the raw pointer isn't
  // deleted here.
  void open() {
    container = std::make_unique<Container>(services.overrides());
    container->attachTo(&window.window);
    screen = new InviteScreen(*container, window.page);
    screen->resize(window.page->size());
    screen->show();
    window.page->show();
  }
  QAbstractButton* button(const char* name) const {
    return screen->findChild<QAbstractButton*>(QString::fromLatin1(name));
  }

  FakeClock clock;
  test::SignedInServices services;
  test::OverlayWindow window{QSize(480, 720)};
  std::unique_ptr<Container> container;
  InviteScreen* screen = nullptr;
};

TEST_F(InviteScreenFixture, WhileLoadingNothingActsAndAnEmptyCodeStillGivesALink) {
  services.http->on("GET", "/v1/invite",
                    Reply::json(Json{{"code", ""}, {"url", "https://vemba.app/j/q"}}).delay(500ms));
  open();
  // Runs the work that is due but lets no time pass, so the reply, 500 ms away, is still missing
  // and both buttons stay disabled. The 600 ms below take the clock past it.
  clock.flush();
  EXPECT_EQ(screen->codeLine(), QStringLiteral("Preparing your link…"));
  EXPECT_FALSE(button("invite-copy")->isEnabled());
  EXPECT_FALSE(button("invite-share")->isEnabled());
  clock.advance(600ms);
  // An empty code gets a line of its own instead of a blank, and the buttons work because they
  // need only the link.
  EXPECT_EQ(screen->codeLine(), QStringLiteral("Your link is ready"));
  EXPECT_TRUE(button("invite-copy")->isEnabled());
  EXPECT_TRUE(button("invite-share")->isEnabled());

  button("invite-copy")->click();
  EXPECT_EQ(services.clipboard->content, QStringLiteral("https://vemba.app/j/q"));
  // The toast is reached through static calls and not through the fixture, so it is taken down
  // here before the window goes.
  VembaToast::hide();
}

TEST_F(InviteScreenFixture, SharingWithoutAShareSheetCopiesTheLinkAndSaysWhereItIs) {
  services.http->on("GET", "/v1/invite", Reply::json(Json{{"code", "AB12"}, {"url", "https://vemba.app/j/AB12"}}));
  open();
  clock.flush();
  EXPECT_EQ(screen->codeLine(), QStringLiteral("AB12"));
  button("invite-share")->click();
  clock.flush();
  EXPECT_EQ(services.clipboard->content, QStringLiteral("https://vemba.app/j/AB12"));
  ASSERT_TRUE(VembaToast::current());
  // The toast's accessible name carries its message, which tells the user that the link was copied
  // instead of shared.
  EXPECT_EQ(VembaToast::current()->accessibleName(), InviteScreen::kCopiedFallback);
  VembaToast::hide();
}

TEST_F(InviteScreenFixture, AFailedFetchShowsItsErrorWithTryAgain) {
  // The first reply arrives without an error status but lacks the link, so it fails while being
  // read. The screen shows the general message, not the text of the FormatError, and the retry
  // takes the second reply.
  services.http->on(
      "GET", "/v1/invite",
      {Reply::json(Json{{"code", "AB12"}}), Reply::json(Json{{"code", "AB12"}, {"url", "https://vemba.app/j/AB12"}})});
  open();
  clock.flush();
  EXPECT_EQ(screen->codeLine(), QStringLiteral("Something went wrong. Try again."));
  EXPECT_FALSE(button("invite-copy")->isEnabled());
  button("invite-retry")->click();
  clock.flush();
  EXPECT_EQ(screen->codeLine(), QStringLiteral("AB12"));
}

}  // namespace
}  // namespace vemba
