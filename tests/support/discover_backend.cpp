/*
 * Serves the discover feed, usage events, chat starts and memory import from state held in one
 * object, and records what is posted for a test to look at. The constructor registers the fixed
 * routes, while setFeed() adds the routes that save and unsave each idea, and ids saved through
 * them come back in the next feed. The handlers hold a raw pointer to the object, so it must
 * outlive any request to them.
 */
#include "support/discover_backend.h"

namespace vemba {

DiscoverBackend::DiscoverBackend(FakeBackend& backend) : backend_(backend) {
  backend_.on("GET", QStringLiteral("/v1/discover"), [this](const BackendRequest&) {
    Json saved = Json::array();
    for (const QString& id : saved_) saved.push_back(id.toStdString());
    Json feed{{"categories", categories_}, {"ideas", ideas_}, {"trending", Json::array()}, {"saved", saved}};
    // The key is left out when nothing is picked, so the client finds it absent rather than empty.
    if (!picked_.isEmpty()) feed["picked"] = picked_.toStdString();
    return BackendReply::json(feed);
  });
  backend_.on("POST", QStringLiteral("/v1/discover/events"), [this](const BackendRequest& request) {
    const Json body = request.json();
    if (body.is_object() && body.contains("events"))
      for (const Json& e : body["events"]) events_.append(e);
    return BackendReply::json(Json::object());
  });
  backend_.on("POST", QStringLiteral("/v1/chat"), [this](const BackendRequest& request) {
    const Json body = request.json();
    const QString text = QString::fromStdString(body.value("text", std::string()));
    chats_.append(text);
    // Counted after the append, so the first chat is "n1" and its message "sn1".
    const std::string id = "n" + std::to_string(chats_.size());
    const Json conversation{{"id", id}, {"title", ""}, {"status", "working"}, {"updatedAt", "2025-06-11T08:00:00Z"}};
    const Json message{{"id", "s" + id}, {"conversationId", id}, {"role", "user"}, {"text", text.toStdString()},
                       {"clientId", body.value("clientId", std::string())}, {"createdAt", "2025-06-11T08:00:00Z"}};
    return BackendReply::json(Json{{"conversation", conversation}, {"message", message}});
  });
  backend_.on("GET", QStringLiteral("/v1/memories/import/prompt"),
              BackendReply::json(Json{{"prompt", kPrompt.toStdString()}}));
  backend_.on("POST", QStringLiteral("/v1/memories/import/review"), [this](const BackendRequest& request) {
    reviews_.append(request.json());
    return BackendReply::json(review_);
  });
  backend_.on("POST", QStringLiteral("/v1/memories/import/save"), [this](const BackendRequest& request) {
    const Json body = request.json();
    saves_.append(body);
    Json saved = Json::array();
    // The counter runs on across saves: two facts in one save and one in the next get m1, m2 and
    // then m3.
    for (const Json& fact : body.value("facts", Json::array()))
      saved.push_back(Json{{"id", "m" + std::to_string(++memories_)}, {"text", fact.value("text", std::string())},
                           {"createdAt", "2025-06-11T08:00:00Z"}});
    return BackendReply::json(Json{{"saved", saved}});
  });
}

void DiscoverBackend::setFeed(Json categories, Json ideas, QString picked) {
  categories_ = std::move(categories);
  ideas_ = std::move(ideas);
  picked_ = std::move(picked);
  for (const Json& idea : ideas_) routeSaved(QString::fromStdString(idea.value("id", std::string())));
}

void DiscoverBackend::routeSaved(const QString& id) {
  const QString path = QStringLiteral("/v1/discover/saved/") + id;
  backend_.on("PUT", path, [this, id](const BackendRequest&) {
    // Removing first keeps an id in the list once and moves it to the front: with a, b saved, a
    // PUT for b gives b, a.
    saved_.removeAll(id);
    saved_.prepend(id);
    return BackendReply::json(Json::object());
  });
  backend_.on("DELETE", path, [this, id](const BackendRequest&) {
    saved_.removeAll(id);
    return BackendReply::status(204);
  });
}

QStringList DiscoverBackend::eventKinds() const {
  QStringList out;
  for (const Json& e : events_) out.append(QString::fromStdString(e.value("kind", std::string())));
  return out;
}

}  // namespace vemba
