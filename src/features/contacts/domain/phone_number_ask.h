#pragma once

#include <QString>

namespace vemba {

// Whether a question asks for a person's phone number (so the address book can answer it):
// it names a number or phone, not a booking/card/… number, and is a question or mentions contacts.
bool asksForPhoneNumber(const QString& text);

}  // namespace vemba
