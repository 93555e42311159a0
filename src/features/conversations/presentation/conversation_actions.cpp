/*
 * Runs the menu of a conversation and carries out what was picked, as coroutines that wait for the
 * user without blocking the event loop. chooseConversationAction turns the ways a menu can end
 * into one optional result; showConversationActions takes that result, asks for confirmation or a
 * new title, and passes the work to the conversations notifier. Widgets can vanish during each
 * wait, so they are held through QPointer and tested again before further use.
 */
#include "features/conversations/presentation/conversation_actions.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/vemba_toast.h"
#include "features/conversations/presentation/conversations_notifier.h"

namespace vemba {

QCoro::Task<std::optional<ConversationAction>> chooseConversationAction(QWidget* context, Conversation conversation,
                                                                        std::optional<QPoint> at) {
  // Must come first: the palette and the parent window are both taken from the widget.
  if (!context) co_return std::nullopt;
  const AppPalette& p = AppPalette::of(context);
  auto* menu = new QMenu(context->window());
  menu->setObjectName(QStringLiteral("conversation-actions"));
  menu->setStyleSheet(QStringLiteral("QMenu::icon { padding-left: 14px; }"));
  QAction* title = menu->addAction(menu->fontMetrics().elidedText(conversation.displayTitle(), Qt::ElideRight, 240));
  title->setEnabled(false);
  menu->addSeparator();
  QAction* rename = menu->addAction(makeIcon(QStringLiteral("edit"), 20, p.ink), QStringLiteral("Rename"));
  rename->setObjectName(QStringLiteral("conversation-rename"));
  QAction* remove = menu->addAction(makeIcon(QStringLiteral("delete_outline"), 20, p.danger), QStringLiteral("Delete"));
  remove->setObjectName(QStringLiteral("conversation-delete"));

  // The handlers below hold copies that complete the same future. Several can fire for one menu,
  // for example a choice and then the hide, and the code relies on the first completion being the
  // one that counts.
  Completer<std::optional<ConversationAction>> chosen;
  QObject::connect(rename, &QAction::triggered, menu,
                   [chosen]() mutable { chosen.complete(ConversationAction::rename); });
  QObject::connect(remove, &QAction::triggered, menu,
                   [chosen]() mutable { chosen.complete(ConversationAction::remove); });
  // A clicked item hides the menu before it reports itself: decide once that has had its turn.
  QObject::connect(menu, &QMenu::aboutToHide, menu,
                   [chosen]() mutable { Scheduler::microtask([chosen]() mutable { chosen.complete(std::nullopt); }); });
  // The menu is a child of the window and dies with it. This ends the wait in that case, which
  // would otherwise leave the coroutine suspended.
  QObject::connect(menu, &QObject::destroyed, [chosen]() mutable { chosen.complete(std::nullopt); });
  // popup returns at once, so the choice arrives through the future and not as a return value.
  menu->popup(at.value_or(QCursor::pos()));

  // Becomes null if the window took the menu with it during the wait, which prevents a second
  // deletion.
  QPointer<QMenu> alive(menu);
  const std::optional<ConversationAction> result = co_await chosen.future();
  if (alive) alive->deleteLater();
  co_return result;
}

QCoro::Task<> showConversationActions(QWidget* context, Conversation conversation, std::function<void()> onDeleted,
                                      std::optional<QPoint> at) {
  QPointer<QWidget> screen(context);
  const std::optional<ConversationAction> action = co_await chooseConversationAction(context, conversation, at);
  // Here and after both dialogs, a missing answer and a destroyed screen end the flow the same
  // way: quietly, before anything is sent.
  if (!action || !screen) co_return;
  try {
    if (*action == ConversationAction::remove) {
      const bool sure = co_await confirm(screen, QStringLiteral("Delete"), QStringLiteral("Delete this conversation?"),
                                         QStringLiteral("Its messages are deleted for good."), true);
      if (!sure || !screen) co_return;
      auto notifier = Container::of(screen).read(conversationsProvider.notifier());
      co_await notifier->deleteConversation(conversation.id);
      // Reached only when the delete succeeded; an exception jumps to the handler below and skips
      // the callback.
      if (onDeleted && screen) onDeleted();
    } else {
      const std::optional<QString> title =
          co_await promptText(screen, conversation.title, QStringLiteral("Rename conversation"));
      if (!title || !screen) co_return;
      auto notifier = Container::of(screen).read(conversationsProvider.notifier());
      co_await notifier->rename(conversation.id, *title);
    }
  } catch (...) {
    // The failure is swallowed when the screen is gone, as there is nowhere left to show it.
    if (screen) showError(screen, std::current_exception());
  }
}

}  // namespace vemba
