#pragma once

#include <QWidget>

#include "features/conversations/presentation/widgets/card_views.h"

namespace vemba {

// The task question card of a card: its chips, field and actions answering through the input's callbacks.
QWidget* taskQuestionCardFor(const CardViewInput& in);

}  // namespace vemba
