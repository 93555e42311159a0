#pragma once

class QLayout;

namespace vemba {

// Empties `layout`: its widgets are hidden at once and deleted once the event loop turns (a press or
// paint that is still running on one of them finishes first); spacers and items go now.
void emptyLayout(QLayout* layout);

}  // namespace vemba
