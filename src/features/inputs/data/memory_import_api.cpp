/*
 * Calls the memory import endpoints under one base path and turns their replies into a prompt, a
 * review or a list of saved memories. Each call holds its own reference to the client while it is
 * suspended. Exceptions are not caught here, so they reach whoever awaits the task.
 */
#include "features/inputs/data/memory_import_api.h"

#include "core/utils/format_error.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

const QString kImport = QStringLiteral("/v1/memories/import");

}  // namespace

QCoro::Task<QString> MemoryImportApi::prompt() const {
  auto api = api_;
  Json reply = co_await api->getJson(kImport + QStringLiteral("/prompt"));
  // A reply that is not an object and a prompt of spaces only both end up empty here, so the
  // single check below covers both.
  const QString prompt = reply.is_object() ? readString(reply, "prompt").trimmed() : QString();
  if (prompt.isEmpty()) throw FormatError("The server sent no prompt.");
  co_return prompt;
}

QCoro::Task<ImportReview> MemoryImportApi::review(ImportAssistant assistant, QString text) const {
  auto api = api_;
  Json body{{"source", assistant.id.toStdString()}, {"text", text.trimmed().toStdString()}};
  const ApiClient::Deadline deadline = kReviewDeadline;
  Json reply = co_await api->postJson(kImport + QStringLiteral("/review"), std::move(body), deadline);
  co_return ImportReview::fromJson(asJson(reply));
}

QCoro::Task<QList<Memory>> MemoryImportApi::save(ImportAssistant assistant, QList<ImportFact> facts) const {
  auto api = api_;
  Json list = Json::array();
  for (const ImportFact& f : facts) {
    Json fact{{"text", f.text.toStdString()}};
    // The key is left out altogether for a fact that replaces nothing.
    if (f.replaces) fact["replaces"] = f.replaces->toStdString();
    list.push_back(std::move(fact));
  }
  Json body{{"source", assistant.id.toStdString()}, {"facts", std::move(list)}};
  Json reply = co_await api->postJson(kImport + QStringLiteral("/save"), std::move(body));
  QList<Memory> saved;
  // Entries without an id are dropped, so the list can be shorter than the facts sent.
  // ContextImportNotifier::save takes its saved count from this size.
  for (const Json& m : asJsonList(reply.is_object() ? reply.value("saved", Json()) : Json()))
    if (!readString(m, "id").isEmpty()) saved.append(Memory::fromJson(m));
  co_return saved;
}

const Provider<std::shared_ptr<MemoryImportApi>> memoryImportApiProvider = Provider<std::shared_ptr<MemoryImportApi>>(
    "memoryImportApiProvider",
    [](Ref& ref) { return std::make_shared<MemoryImportApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
