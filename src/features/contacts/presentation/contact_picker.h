#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"

class QWidget;

namespace vemba {

struct PickedContact {
  QString name;
  QString number;
  bool operator==(const PickedContact&) const = default;
};

// Shows "Choose a contact" over the address book; nothing when dismissed. The desktop has no address
// book the app can read yet, so the built-in picker says so and picks nothing; tests and a future
// address book give their own.
using ContactPicker = std::function<QCoro::Task<std::optional<PickedContact>>(QWidget* context)>;
extern const Provider<ContactPicker> contactPickerProvider;

// Opens the container's picker over `context`; nothing once `context` is gone.
QCoro::Task<std::optional<PickedContact>> showContactPickerSheet(QWidget* context, Container& container);

}  // namespace vemba
