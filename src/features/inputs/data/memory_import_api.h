#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "features/inputs/domain/memory_import.h"

namespace vemba {

// The memory import calls. Neither POST is repeatable: the client never sends them twice.
class MemoryImportApi {
public:
  // Reading a long pasted answer takes the server a while.
  static constexpr std::chrono::seconds kReviewDeadline{240};

  explicit MemoryImportApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // The trimmed prompt; FormatError "The server sent no prompt." when there is none.
  QCoro::Task<QString> prompt() const;
  QCoro::Task<ImportReview> review(ImportAssistant assistant, QString text) const;
  QCoro::Task<QList<Memory>> save(ImportAssistant assistant, QList<ImportFact> facts) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<MemoryImportApi>> memoryImportApiProvider;

}  // namespace vemba
