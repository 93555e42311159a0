#pragma once

namespace vemba {

class Container;

// What the live events "foryou.updated" and "foryou.invites" and a resync do to the For You state.
// Each touches only entries that already exist.
namespace foryou_events {
// "foryou.updated" and a resync: the deck is fetched again.
void updated(Container& container);
// "foryou.invites": the invite count is read again, and a loaded deck with home pills is fetched again.
void invites(Container& container);
}  // namespace foryou_events

}  // namespace vemba
