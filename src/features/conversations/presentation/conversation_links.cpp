#include "features/conversations/presentation/conversation_links.h"

#include <QUrl>

namespace vemba {

QCoro::Task<> handBackTask(std::shared_ptr<ApiClient> api, QString taskId) {
  co_await api->postJson(
      QStringLiteral("/v1/tasks/") + QString::fromLatin1(QUrl::toPercentEncoding(taskId)) + QStringLiteral("/handback"),
      Json::object());
}

}  // namespace vemba
