/*
 * Turns notices published by noticeProvider into toasts: the listener drops empty values,
 * noticeToastText() makes the text, and a notice without text shows nothing.
 */
#include "features/notifications/presentation/server_notices.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "core/container/watcher.h"
#include "core/network/events_providers.h"
#include "core/widgets/vemba_toast.h"

namespace vemba {

std::optional<QString> noticeToastText(const AppNotice& notice) {
  QStringList parts;
  // Trimming comes before the test, so a title of spaces with the body " Hi " gives "Hi", with no
  // line break before it.
  for (const QString& part : {notice.title.trimmed(), notice.body.trimmed()})
    if (!part.isEmpty()) parts.append(part);
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QLatin1Char('\n'));
}

void showServerNotices(Watcher& watcher, QWidget* host) {
  watcher.listen(noticeProvider, [host = QPointer<QWidget>(host)](const std::optional<AppNotice>& notice) {
    // The listener may outlive the host; the QPointer then reads null.
    if (!host || !notice) return;
    // A blank notice leaves a toast already on screen alone.
    if (const std::optional<QString> text = noticeToastText(*notice)) VembaToast::show(host, *text, ToastKind::notice);
  });
}

}  // namespace vemba
