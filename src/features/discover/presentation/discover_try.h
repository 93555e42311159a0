#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "features/discover/domain/discover_feed.h"

namespace vemba {

class Container;
class Router;

// What the try sheet closed with: run the idea one way, or connect the missing apps first.
struct DiscoverTryChoice {
  enum class Kind { run, setUpApps };
  Kind kind = Kind::run;
  DiscoverExecution execution = DiscoverExecution::once;
  bool operator==(const DiscoverTryChoice&) const = default;
};

// What the assistant will do with an idea, and the ways to run it.
class DiscoverTrySheet : public QWidget {
  Q_OBJECT
public:
  DiscoverTrySheet(const DiscoverIdea& idea, const QStringList& missing, QWidget* parent = nullptr);

private:
  void finish(DiscoverTryChoice choice);
};

QCoro::Task<std::optional<DiscoverTryChoice>> showDiscoverTrySheet(const QWidget* context, DiscoverIdea idea,
                                                                   QStringList missing);
// The whole try: the event, the sheet, then the chat, the new intent or the connectors page (pages
// through `router`; none: the chat starts and nothing opens).
QCoro::Task<> tryDiscoverIdea(QWidget* page, Container& container, Router* router, DiscoverIdea idea);
// Starts a chat with the text as its first message and opens it; the feed loads again on return.
QCoro::Task<> startDiscoverChat(QWidget* page, Container& container, Router* router, QString text);

inline const QString kCouldNotStart = QStringLiteral("Couldn't start that. Try again.");

}  // namespace vemba
