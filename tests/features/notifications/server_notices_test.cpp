/*
 * Checks how a notice from the server becomes a toast: first the text alone, then the whole path.
 * In the second test a notice is put into the provider, the clock is flushed so listeners run, and
 * the toast on screen is read back. The current toast is reached through static calls, so the test
 * hides it itself.
 */
#include <gtest/gtest.h>

#include "core/container/container.h"
#include "core/container/watcher.h"
#include "core/network/events_providers.h"
#include "core/widgets/vemba_toast.h"
#include "features/notifications/presentation/server_notices.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"

namespace vemba {
namespace {

TEST(ServerNotices, TextKeepsTheLinesThatAreNotBlank) {
  struct Row {
    const char* title;
    const char* body;
    std::optional<QString> text;
  };
  // Each part is trimmed and blank parts are dropped before joining, so no stray line break
  // remains. With both parts blank there is no text at all, not an empty one.
  const Row rows[] = {
      {"Maintenance", "Back at 10:00", QStringLiteral("Maintenance\nBack at 10:00")},
      {"  ", " Back at 10:00 ", QStringLiteral("Back at 10:00")},
      {"Maintenance", "", QStringLiteral("Maintenance")},
      {" ", "\n", std::nullopt},
  };
  for (const Row& row : rows)
    EXPECT_EQ(noticeToastText(AppNotice::make(QString::fromUtf8(row.title), QString::fromUtf8(row.body))), row.text)
        << row.title << "|" << row.body;
}

TEST(ServerNotices, EachNoticeIsANoticeToastAndABlankOneLeavesTheToastAlone) {
  FakeClock clock;
  test::OverlayWindow window{QSize(600, 500)};
  Container container;
  container.attachTo(&window.window);
  Watcher watcher{window.page, [] {}};
  showServerNotices(watcher, window.page);
  // Gives an empty string when no toast is up, so a missing toast fails a comparison instead of
  // crashing.
  auto toast = [] { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); };
  auto notify = [&](const char* title, const char* body) {
    container.read(noticeProvider.notifier())
        ->setState(AppNotice::make(QString::fromUtf8(title), QString::fromUtf8(body)));
    clock.flush();
  };

  notify("Maintenance", "Back at 10:00");
  ASSERT_TRUE(VembaToast::current());
  EXPECT_EQ(toast(), QStringLiteral("Maintenance \u00b7 Back at 10:00"));  // the toast's one line
  EXPECT_EQ(VembaToast::current()->property("toastKind").toString(), toString(ToastKind::notice));
  // The widget itself is remembered, because equal text would not show whether the blank notice
  // had replaced the toast with a new one.
  QWidget* shown = VembaToast::current();
  notify(" ", "");
  EXPECT_EQ(VembaToast::current(), shown);
  // The same texts again are a new notice.
  VembaToast::hide();
  notify("Maintenance", "Back at 10:00");
  EXPECT_NE(VembaToast::current(), nullptr);
  // Clears the toast before the window it was shown in is destroyed.
  VembaToast::hide();
}

}  // namespace
}  // namespace vemba
