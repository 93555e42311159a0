#pragma once

#include "core/utils/json.h"

namespace vemba {

// A card as full as the back end sends them: text, facts, actions, rows and a tracker (about 5 KB).
Json fullForYouCard(int i);
// The deck reply of 200 such cards (about 1 MB written out), made once.
const Json& fullForYouDeck();

}  // namespace vemba
