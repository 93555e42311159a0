/*
 * Provides the address book to the container and runs the picker as a modal sheet that answers
 * with a name and a number. A tapped row closes the route with a two-string list, which pickFrom
 * turns back into a PickedContact. The picker itself is a provided function, so replacing its
 * provider replaces the whole dialogue for showContactPickerSheet.
 */
#include "features/contacts/presentation/contact_picker.h"

#include <QPointer>
#include <QWidget>

#include "core/container/container.h"
#include "core/ui/modal_route.h"
#include "core/widgets/page_kit.h"
#include "features/contacts/data/eds_phone_contacts.h"
#include "features/contacts/presentation/contact_picker_sheet.h"

namespace vemba {

const Provider<std::shared_ptr<PhoneContacts>> phoneContactsProvider(
    "phoneContactsProvider", [](Ref&) { return std::shared_ptr<PhoneContacts>(std::make_shared<EdsPhoneContacts>()); });

const AsyncProvider<AddressBookRead> addressBookProvider =
    AsyncProvider<AddressBookRead>("addressBookProvider", [](Ref& ref) -> QCoro::Task<AddressBookRead> {
      std::shared_ptr<PhoneContacts> book = ref.watch(phoneContactsProvider);
      AddressBookRead read;
      read.access = co_await book->request();
      // Contacts are read only after access is granted; otherwise the list stays empty.
      if (read.access == ContactsAccess::granted) read.contacts = co_await book->all();
      co_return read;
    }).autoDispose();

namespace {

QCoro::Task<std::optional<PickedContact>> pickFrom(QWidget* context, std::shared_ptr<PhoneContacts> book) {
  std::function<QWidget*()> build = [book]() -> QWidget* {
    // Built without a callback, because the callback needs a pointer to the finished sheet.
    auto* sheet = new ContactPickerSheet(book, nullptr);
    QPointer<ContactPickerSheet> self(sheet);
    // The row's tap closes the sheet with the pair.
    sheet->setOnPick([self](QString name, QString number) {
      // `self` turns null once the sheet is deleted, and without a route there is nothing to
      // close.
      if (ModalRoute* route = self ? ModalRoute::of(self) : nullptr)
        route->close(QVariant(QStringList{name, number}));
    });
    return sheet;
  };
  QCoro::Task<std::optional<QVariant>> shown = showVembaSheet(context, std::move(build));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  const QStringList pair = answer->toStringList();
  // An answer that is not exactly a name and a number counts as no choice.
  if (pair.size() != 2) co_return std::nullopt;
  co_return std::optional<PickedContact>(PickedContact{pair[0], pair[1]});
}

}  // namespace

const Provider<ContactPicker> contactPickerProvider("contactPickerProvider", [](Ref& ref) {
  std::shared_ptr<PhoneContacts> book = ref.watch(phoneContactsProvider);
  return ContactPicker([book](QWidget* context) { return pickFrom(context, book); });
});

QCoro::Task<std::optional<PickedContact>> showContactPickerSheet(QWidget* context, Container& container) {
  QPointer<QWidget> alive(context);
  ContactPicker picker = container.read(contactPickerProvider);
  std::optional<PickedContact> picked = co_await picker(context);
  // The widget may have been destroyed while the sheet was open, and then the choice is dropped.
  if (!alive) co_return std::nullopt;
  co_return picked;
}

}  // namespace vemba
