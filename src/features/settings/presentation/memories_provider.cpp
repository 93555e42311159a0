/*
 * Loads the user's memories, adds to them and fetches them again. build() and refresh() replace
 * the whole list, while add() merges the one record the server returns. add() and refresh() take a
 * build guard before their await, so a reply that comes after a rebuild leaves the new state
 * alone.
 */
#include "features/settings/presentation/memories_provider.h"

#include "core/network/api_providers.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

namespace {

const QString kMemories = QStringLiteral("/v1/memories");

QList<Memory> memoriesOf(const Json& reply) {
  QList<Memory> out;
  for (const Json& item : itemsOf(reply)) out.append(Memory::fromJson(item));
  return out;
}

}  // namespace

QCoro::Task<QList<Memory>> MemoriesNotifier::build() {
  // Watched for its changes alone: another uid runs build() again.
  ref().watch(currentUidProvider);
  auto api = ref().watch(apiClientProvider);
  Json reply = co_await api->withAbort(ref().abortSignal()).getJson(kMemories);
  co_return memoriesOf(reply);
}

QCoro::Task<Memory> MemoriesNotifier::add(QString text) {
  const auto alive = buildGuard();
  // The post is sent without the abort signal the fetches use, so a rebuild does not cancel it.
  auto api = ref().read(apiClientProvider);
  Json body{{"text", text.toStdString()}};
  Json reply = co_await api->postJson(kMemories, std::move(body));
  const Memory memory = Memory::fromJson(reply);
  // With no list loaded the memory is just returned, as a list of one would pass for the complete
  // one.
  if (alive && hasState() && state().hasValue()) {
    QList<Memory> list = *state().value();
    auto it = std::find_if(list.begin(), list.end(), [&memory](const Memory& m) { return m.id == memory.id; });
    if (it != list.end())
      *it = memory;
    else
      list.prepend(memory);
    setState(AsyncValue<QList<Memory>>::data(std::move(list)), alive);
  }
  co_return memory;
}

QCoro::Task<> MemoriesNotifier::refresh() {
  const auto alive = buildGuard();
  auto api = ref().read(apiClientProvider);
  try {
    Json reply = co_await api->withAbort(abortSignal()).getJson(kMemories);
    setState(AsyncValue<QList<Memory>>::data(memoriesOf(reply)), alive);
  } catch (...) {
    if (alive && (!hasState() || !state().hasValue())) setState(AsyncValue<QList<Memory>>::error(std::current_exception()));
  }
}

const NotifierProvider<MemoriesNotifier> memoriesProvider =
    NotifierProvider<MemoriesNotifier>("memoriesProvider").autoDispose();

}  // namespace vemba
