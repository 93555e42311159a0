#include "features/contacts/presentation/contact_picker.h"

#include <QPointer>
#include <QWidget>

#include "core/container/container.h"
#include "core/widgets/vemba_toast.h"

namespace vemba {

const Provider<ContactPicker> contactPickerProvider("contactPickerProvider", [](Ref&) {
  return ContactPicker([](QWidget* context) -> QCoro::Task<std::optional<PickedContact>> {
    VembaToast::show(context, QStringLiteral("Vemba can't read an address book on this computer yet. Type the name "
                                             "and number instead."));
    co_return std::nullopt;
  });
});

QCoro::Task<std::optional<PickedContact>> showContactPickerSheet(QWidget* context, Container& container) {
  QPointer<QWidget> alive(context);
  ContactPicker picker = container.read(contactPickerProvider);
  std::optional<PickedContact> picked = co_await picker(context);
  if (!alive) co_return std::nullopt;
  co_return picked;
}

}  // namespace vemba
