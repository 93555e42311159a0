#pragma once

#include <QString>

#include <optional>

#include "core/network/event_pulse.h"

class QWidget;

namespace vemba {

class Watcher;

// What a server notice shows: its title and body that are not blank, one per line; none when both are.
std::optional<QString> noticeToastText(const AppNotice& notice);

// Shows every server notice as a notice toast in the window of `host`, while `watcher` lives.
void showServerNotices(Watcher& watcher, QWidget* host);

}  // namespace vemba
