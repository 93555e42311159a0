#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

#include "core/utils/json.h"

namespace vemba {

class FakeBackend;
class FakeHttpClient;

// The workspace tasks of a back-end: the newest tasks of a conversation (newest first), one task with its
// steps, cancel; a conversation can answer 404, a task read can be held. Changes made by the test are
// also written as the live frames the server would send (and pushed on the open streams of a FakeBackend
// it serves).
class WorkspaceBackend {
public:
  void serveOn(FakeHttpClient& http);
  void serveOn(FakeBackend& backend);

  // Puts a task (its "id" and "conversationId") in front of its conversation's list.
  void putTask(Json task, QList<Json> steps = {});
  // Changes fields of a task and writes its "workspace.updated" frame.
  void updateTask(const QString& id, const Json& changes);
  // Adds a step and writes its "workspace.step" frame.
  void addStep(const QString& id, const Json& step);
  void missingConversation(const QString& id) { missing_ << id; }
  void failCancels(int status) { cancelFailure_ = status; }
  void holdReads(std::chrono::milliseconds delay) { hold_ = delay; }

  int listReads() const { return listReads_; }
  int taskReads() const { return taskReads_; }
  QStringList cancels() const { return cancels_; }
  QList<QByteArray> frames() const { return frames_; }

  struct Answer {
    int status = 200;
    Json body;
    std::chrono::milliseconds hold{0};
  };
  Answer handle(const QByteArray& method, const QString& path, const QString& conversationId);

private:
  Json* task(const QString& id);
  void send(const char* type, const QString& conversationId, Json data);

  QList<Json> tasks_;  // newest first
  QMap<QString, QList<Json>> steps_;
  QStringList missing_;
  std::optional<int> cancelFailure_;
  std::chrono::milliseconds hold_{0};
  int listReads_ = 0;
  int taskReads_ = 0;
  QStringList cancels_;
  QList<QByteArray> frames_;
  int seq_ = 0;
  FakeBackend* stream_ = nullptr;
};

}  // namespace vemba
