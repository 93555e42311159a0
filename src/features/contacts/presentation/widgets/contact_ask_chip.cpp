#include "features/contacts/presentation/widgets/contact_ask_chip.h"

#include "features/contacts/domain/phone_number_ask.h"

namespace vemba {

ContactAskChip::ContactAskChip(const QString& conversationId, const QString& text, QWidget* parent)
    : QWidget(parent), wants_(!conversationId.isEmpty() && asksForPhoneNumber(text)) {
  setObjectName(QStringLiteral("contact-ask-chip"));
  setFixedSize(0, 0);
}

}  // namespace vemba
