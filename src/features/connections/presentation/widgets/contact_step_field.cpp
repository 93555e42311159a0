/*
 * Turns a typed description or an address-book choice into one line of text for onAnswer_. A
 * description goes through told() to reading(), which asks the service to parse it; a choice goes
 * through pick() to picking(), which waits for a sheet. busy() joins the caller's flag with
 * telling_, and sync() carries the result to both controls, so it has to follow every change of
 * telling_. Both coroutines hold a QPointer and check it after their await, since the widget may
 * be gone by then.
 */
#include "features/connections/presentation/widgets/contact_step_field.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/utils/json_helpers.h"
#include "core/widgets/outline_pill.h"
#include "features/connections/data/connections_api.h"
#include "features/connections/presentation/widgets/connection_widgets.h"
#include "features/connections/presentation/widgets/form_parts.h"
#include "features/contacts/domain/phone_contacts.h"
#include "features/contacts/presentation/contact_picker.h"

namespace vemba {

ContactStepField::ContactStepField(bool busy, std::function<void(QString)> onAnswer, QWidget* parent,
                                   Container* container)
    : QWidget(parent), busy_(busy), container_(container), onAnswer_(std::move(onAnswer)) {
  setObjectName(QStringLiteral("contact-step-field"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(fieldLabel(QStringLiteral("Tell Vemba"), this));
  box_ = new TellVembaBox(!busy_, this, container_);
  connect(box_, &TellVembaBox::sent, this, [this](const QString& text) { told(text); });
  column->addWidget(box_);
  column->addWidget(orDivider(this));
  PillOptions people;
  people.icon = QStringLiteral("people");
  auto* pick = new OutlinePill(QStringLiteral("Choose a phone contact"), [this] { this->pick(); }, people, this);
  pick->setObjectName(QStringLiteral("contact-step-pick"));
  pick_ = pick;
  column->addWidget(pick);
  sync();
}

// Looked up at the time of use, because the parent chain may not be complete during construction.
Container* ContactStepField::container() const { return container_ ? container_ : Container::find(this); }

void ContactStepField::sync() {
  box_->setEnabledFlag(!busy());
  pick_->setEnabled(!busy());
}

void ContactStepField::told(const QString& text) {
  if (text.trimmed().size() <= 2 || busy()) return;
  // Set before the coroutine starts, so a second send or a pick is turned away while the
  // description is being read.
  telling_ = true;
  sync();
  fireAndLog(reading(text.trimmed()), QStringLiteral("[contacts] describe"));
}

QCoro::Task<> ContactStepField::reading(QString text) {
  QPointer<ContactStepField> self(this);
  // The typed words are the default answer and stay so unless a phone number is found.
  QString answer = text;
  try {
    Container* container = this->container();
    // Thrown into the catch below, so a missing container also ends with the typed words as the
    // answer.
    if (!container) throw std::runtime_error("no container");
    std::shared_ptr<ConnectionsApi> api = container->read(connectionsApiProvider);
    QCoro::Task<Json> parsing = api->parse(text);
    const Json reply = co_await std::move(parsing);
    const QString phone = readString(reply, "phone").trimmed();
    // A name without a number is not enough to replace the text; the question asks for a number.
    if (!phone.isEmpty()) answer = contactLine(readString(reply, "name").trimmed(), phone);
  } catch (...) {
    // A description the service could not read still answers the question, as typed.
  }
  if (!self) co_return;
  // Cleared before the callback, so code called from there finds the field ready for use again.
  self->telling_ = false;
  self->sync();
  if (self->onAnswer_) self->onAnswer_(answer);
}

void ContactStepField::pick() {
  if (busy()) return;
  fireAndLog(picking(), QStringLiteral("[contacts] pick"));
}

QCoro::Task<> ContactStepField::picking() {
  QPointer<ContactStepField> self(this);
  Container* container = this->container();
  if (!container) co_return;
  QCoro::Task<std::optional<PickedContact>> choosing = showContactPickerSheet(this, *container);
  const std::optional<PickedContact> picked = co_await std::move(choosing);
  // Dismissing the sheet leaves the question unanswered, unlike a failed reading, which still
  // sends the typed text.
  if (!self || !picked) co_return;
  if (self->onAnswer_) self->onAnswer_(contactLine(picked->name, picked->number));
}

}  // namespace vemba
#include "moc_contact_step_field.cpp"
