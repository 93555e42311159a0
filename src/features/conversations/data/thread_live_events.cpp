/*
 * Carries live events into the conversation list and the open threads, and registers what is
 * fetched again on a resync. Message events go to one thread, while conversation updates and
 * deletions reach the list first and then the thread. The handlers ask c.exists before they read a
 * notifier, so an event for a conversation nobody holds is dropped instead of creating state for
 * it. The registration object at the end hands these routes over during static initialisation.
 */
#include "features/conversations/data/thread_live_events.h"

#include "features/conversations/data/thread_event_decoder.h"

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/network/live_routes.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/workspace/data/workspace_task_notifier.h"

namespace vemba {

namespace {

// An absent id and an empty one both count as no conversation.
bool namedConversation(const std::optional<QString>& id) { return id && !id->isEmpty(); }

// The event is read only for a thread that is open.
void toThread(Container& c, const std::optional<QString>& id, const AppEvent& event) {
  if (!namedConversation(id) || !c.exists(threadProvider(*id))) return;
  c.read(threadProvider(*id).notifier())->applyEvent(threadEventOf(event));
}

void messageEvent(Container& c, const AppEvent& event) {
  // The id on the event itself wins, and the one in its data is used only when that is absent. An
  // id that is present but empty is not replaced, and toThread then drops the event.
  toThread(c, event.conversationId ? event.conversationId : event.data.stringOrNull("conversationId"), event);
}

// Into the list when it exists, and into its thread when that is open; a record without an id is dropped.
void conversationUpdated(Container& c, const AppEvent& event) {
  // Decoded once here and shared by the list and the thread, so this route builds its ThreadEvent
  // itself instead of going through threadEventOf.
  Conversation conversation = Conversation::fromEvent(event.data);
  if (conversation.id.isEmpty()) return;
  if (c.exists(conversationsProvider)) c.read(conversationsProvider.notifier())->upsert(conversation);
  if (!c.exists(threadProvider(conversation.id))) return;
  // Copied out first because the record is moved into the event below.
  const QString id = conversation.id;
  c.read(threadProvider(id).notifier())
      ->applyEvent(ThreadEvent(event.type, event.conversationId, std::move(conversation)));
}

}  // namespace

void addConversationRoutes(LiveRoutes& routes) {
  // One handler serves all three types; threadEventOf tells them apart by the type string.
  for (const char* type : {"message.created", "message.updated", "message.delta"})
    routes.add(LiveRoute{.type = QString::fromLatin1(type), .apply = messageEvent});
  routes.add(LiveRoute{.type = QStringLiteral("conversation.updated"), .apply = conversationUpdated, .pulseKey = "id"});
  routes.add(LiveRoute{.type = QStringLiteral("conversation.deleted"),
                       .apply =
                           [](Container& c, const AppEvent& event) {
                             // The fallback key is "id", not "conversationId" as for messages,
                             // because the data is the conversation's own. threadEventOf has no
                             // branch for this type, so the thread receives the type and
                             // conversation id without a record.
                             const QString id = event.conversationId ? *event.conversationId : event.data.string("id");
                             if (c.exists(conversationsProvider)) c.read(conversationsProvider.notifier())->remove(id);
                             toThread(c, id, event);
                           },
                       .endsConversationKey = "id"});

  // The step starts the refresh without awaiting it, so ranks order when fetches start, not when
  // they finish.
  routes.add(ResyncStep{.rank = 10, .run = [](Container& c) {
                          if (c.exists(conversationsProvider))
                            fireAndLog(c.read(conversationsProvider.notifier())->refresh(),
                                       QStringLiteral("[events] conversations refresh"));
                        }});
  routes.add(ResyncStep{.rank = 20, .run = [](Container& c) {
                          // Read when the step runs, not at registration, so the fetch follows
                          // whichever conversation is open at that moment.
                          const std::optional<QString> open = c.read(openConversationIdProvider);
                          if (namedConversation(open) && c.exists(threadProvider(*open)))
                            fireAndLog(c.read(threadProvider(*open).notifier())->refresh(),
                                       QStringLiteral("[events] thread refresh"));
                        }});
  // The open conversation's browser task, when it shows one.
  routes.add(ResyncStep{.rank = 21, .run = [](Container& c) {
                          const std::optional<QString> open = c.read(openConversationIdProvider);
                          if (namedConversation(open)) refreshHeldTaskSoon(c, *open);
                        }});
  // And its workspace task, when its row asked for one.
  routes.add(ResyncStep{.rank = 22, .run = [](Container& c) {
                          const std::optional<QString> open = c.read(openConversationIdProvider);
                          if (namedConversation(open) && c.exists(workspaceTaskProvider(*open)))
                            fireAndLog(c.read(workspaceTaskProvider(*open).notifier())->load(),
                                       QStringLiteral("[events] workspace load"));
                        }});
}

namespace {
// The constructor of this namespace-scope object receives the function, so the routes are
// registered only if this translation unit is linked into the program.
const LiveRegistration conversationRegistration(addConversationRoutes);
}  // namespace

}  // namespace vemba
