#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "core/container/container.h"

namespace vemba {

class Router;

// Home's card of the running chat's browser run: shown (through `shown`) while the run works, waits or
// stops; its open and pay go to the thread, its stop stops the task and the conversation.
QWidget* makeHomeRunCard(Container& container, const QString& conversationId, std::function<void(bool)> shown,
                         QWidget* parent);

}  // namespace vemba
