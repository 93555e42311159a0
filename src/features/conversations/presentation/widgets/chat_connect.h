#pragma once

#include <QString>
#include <QWidget>

#include "features/conversations/domain/message.h"

namespace vemba {

// A connect card's address opened plainly: an in-app location on the router, any other address through
// the link opener. Connected apps' own card view runs its consent flow for the other addresses.
void openConnectCardUrl(QWidget* context, const Message& message, const QString& url);

}  // namespace vemba
