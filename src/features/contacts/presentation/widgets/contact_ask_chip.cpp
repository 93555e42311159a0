#include "features/contacts/presentation/widgets/contact_ask_chip.h"

#include "features/contacts/domain/phone_number_ask.h"

namespace vemba {

ContactAskChip::ContactAskChip(const Message& message, QWidget* parent)
    : QWidget(parent), wants_(!message.conversationId.isEmpty() && asksForPhoneNumber(message.text)) {
  setObjectName(QStringLiteral("contact-ask-chip"));
  setFixedSize(0, 0);
}

}  // namespace vemba
