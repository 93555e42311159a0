/*
 * Runs the page where the user saves a mobile number and sets up forwarding to Vemba's line. The
 * constructor builds the fixed header and a single number field; rebuild() refills the slot below
 * from forwardSetupProvider with an error or loading view, or with the number, the greeting and
 * the steps. The field block, greeting and steps are reused between rebuilds. Changes of busy_ and
 * editing_ call rebuild() directly, since only the provider is watched. The steps get a callback
 * to ready(), which may save the number through the same save() as the button.
 */
#include "features/calls/pages/call_settings_screen.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/page_refresh.h"
#include "core/widgets/error_view.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_toast.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/calls/data/forward_setup.h"
#include "features/calls/domain/forward_codes.h"
#include "features/calls/pages/greeting_preview.h"
#include "features/calls/presentation/forward_steps.h"
#include "features/calls/presentation/forward_views.h"

namespace vemba {

namespace {

// The steps reach the page through this, so a call that comes after the page is gone gives false
// and touches nothing.
QCoro::Task<bool> readyOf(QPointer<CallSettingsScreen> screen) {
  if (!screen) co_return false;
  co_return co_await screen->ready();
}

}  // namespace

CallSettingsScreen::CallSettingsScreen(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("call-settings-screen"));
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  QWidget* host = column->parentWidget();
  column->setSpacing(0);
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Call assistant"), {}, host));
  column->addWidget(verticalGap(20, host));
  column->addWidget(new PaletteText(QStringLiteral("Let Vemba answer calls for you"),
                                    {dmSans(22, 600), role(&AppPalette::ink), 1.2, 0}, host));
  column->addWidget(verticalGap(6, host));
  column->addWidget(new PaletteText(QStringLiteral("When you don't pick up, Vemba answers, finds out what they want and "
                                                   "tells you here."),
                                    {dmSans(14), role(&AppPalette::muted), 1.45, 0}, host));
  column->addWidget(verticalGap(20, host));

  // The field lives with the page: typing never loses it or its focus to a rebuild.
  fieldBlock_ = new QWidget(host);
  auto* fieldColumn = new QVBoxLayout(fieldBlock_);
  fieldColumn->setContentsMargins(0, 0, 0, 0);
  fieldColumn->setSpacing(10);
  VembaField::Options options;
  options.label = QStringLiteral("Your mobile number");
  options.hint = QStringLiteral("98765 43210");
  options.key = QStringLiteral("forward-number");
  options.onChanged = [this](const QString&) { typed(); };
  field_ = new VembaField(options, fieldBlock_);
  if (auto* edit = qobject_cast<QLineEdit*>(field_->editor())) {
    edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    edit->setAccessibleName(QStringLiteral("Your mobile number"));
  }
  fieldColumn->addWidget(field_);
  save_ = new InkPill(QStringLiteral("Save"), [this] {
    // Checked at the press as well as in typed(), so this button starts no second save while one
    // runs and passes on only a number dialable() accepts.
    if (const std::optional<QString> number = dialable(field_->text()); number && !busy_)
      fireAndLog(save(*number), QStringLiteral("forward number save"));
  }, {}, fieldBlock_);
  save_->setObjectName(QStringLiteral("forward-save"));
  save_->setAccessibleName(QStringLiteral("Save your number"));
  fieldColumn->addWidget(save_);
  // In no layout yet, so it stays hidden until rebuild() finds that a number has to be typed.
  fieldBlock_->hide();

  auto* slotHost = new QWidget(host);
  slot_ = new QVBoxLayout(slotHost);
  slot_->setContentsMargins(0, 0, 0, 0);
  slot_->setSpacing(0);
  column->addWidget(slotHost);
  column->addStretch(1);

  PageRefresh::set(this, [this] { reload(); });
  // Comes after the field and the slot are made, because rebuild() uses both.
  watcher_.rebuildNow();
  // Where the platform knows the device's number it is offered; the desktop knows none.
  QPointer<CallSettingsScreen> self(this);
  std::shared_ptr<OwnNumber> own = container.read(ownNumberProvider);
  // The lambda object is gone after this statement while its coroutine may still wait, so page and
  // reader are passed as parameters, which the coroutine keeps, and not captured.
  fireAndLog([](QPointer<CallSettingsScreen> self, std::shared_ptr<OwnNumber> own) -> QCoro::Task<> {
    const std::optional<QString> number = own ? co_await own->read() : std::nullopt;
    // Looked at after the wait: a number typed in the meantime wins over the device's own.
    if (self && number && self->field_->text().isEmpty()) self->field_->setText(*number);
  }(self, std::move(own)), QStringLiteral("own number"));
}

void CallSettingsScreen::reload() { watcher_.container().invalidate(forwardSetupProvider); }

// A dialable number in the field comes first. Otherwise the suggested one counts, but not while
// editing, when the user has asked to replace the number shown.
std::optional<QString> CallSettingsScreen::candidate() {
  if (std::optional<QString> typedNumber = dialable(field_->text())) return typedNumber;
  if (editing_) return std::nullopt;
  const AsyncValue<ForwardSetup> entry = watcher_.read(forwardSetupProvider);
  return dialable(entry.value() ? entry.value()->suggested.value_or(QString()) : QString());
}

// A saved phone is enough and leaves the field's text alone. Without one, the candidate is saved
// first and the result of that save is the answer; with neither, the user is told to add a number.
QCoro::Task<bool> CallSettingsScreen::ready() {
  const AsyncValue<ForwardSetup> entry = watcher_.read(forwardSetupProvider);
  if (entry.value() && entry.value()->phone) co_return true;
  if (const std::optional<QString> number = candidate()) co_return co_await save(*number);
  VembaToast::error(this, QStringLiteral("Add your number first."));
  co_return false;
}

QCoro::Task<bool> CallSettingsScreen::save(QString number) {
  // After the wait the page may be gone, so members are reached through this pointer once it has
  // been tested.
  QPointer<CallSettingsScreen> self(this);
  busy_ = true;
  // Shows the saving state at once: the button's text changes and it is disabled, or the number
  // line loses its change handler.
  rebuild();
  std::shared_ptr<ForwardSetupNotifier> notifier = watcher_.read(forwardSetupProvider.notifier());
  // The entry lives while the save runs, even should the page go.
  auto keep = watcher_.container().listen(forwardSetupProvider, [](const auto&) {});
  std::exception_ptr failure;
  try {
    co_await notifier->save(std::move(number));
  } catch (...) {
    failure = std::current_exception();
  }
  // Without a page the caller still learns the outcome, and there is no toast or rebuild.
  if (!self) co_return !failure;
  if (failure) {
    VembaToast::error(self, forwardNumberError(failure));
    // Cleared before the rebuild, which reads it. The field's text and editing_ stay as they were,
    // so the number can be corrected.
    self->busy_ = false;
    self->rebuild();
    co_return false;
  }
  // Emptied so that candidate() does not find the old text later; with editing_ off, the rebuild
  // shows the saved number as a line again.
  self->field_->setText(QString());
  self->editing_ = false;
  self->busy_ = false;
  self->rebuild();
  co_return true;
}

void CallSettingsScreen::typed() { save_->setEnabled(!busy_ && dialable(field_->text()).has_value()); }

void CallSettingsScreen::rebuild() {
  const AsyncValue<ForwardSetup> entry = watcher_.watch(forwardSetupProvider);
  QWidget* host = slot_->parentWidget();
  // Deleting a layout item does not delete its widget, so the passing widgets are hidden and
  // deleted here. The three lasting parts are only taken out of the layout and put back below
  // where they apply.
  while (QLayoutItem* item = slot_->takeAt(0)) {
    QWidget* w = item->widget();
    if (w && w != fieldBlock_ && w != greeting_ && w != steps_) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Clearing the pointer makes a later rebuild create the part anew instead of reusing one about
  // to be deleted.
  auto drop = [](auto& part) {
    if (part) part->deleteLater();
    part = nullptr;
  };
  if (!entry.value()) {
    fieldBlock_->hide();
    drop(greeting_);
    drop(steps_);
    if (entry.hasError()) {
      slot_->addWidget(new ErrorView(entry.error(), [this] { reload(); }, host));
    } else {
      slot_->addWidget(verticalGap(40, host));
      slot_->addWidget(new LoadingView(host));
    }
    return;
  }
  const ForwardSetup& setup = *entry.value();
  // A saved phone goes before a suggestion. A suggestion alone is shown as a line too although it
  // is not saved yet; ready() saves it when the steps need it. While editing nothing counts as
  // shown, which brings up the field.
  const std::optional<QString> shown = editing_ ? std::nullopt : (setup.phone ? setup.phone : setup.suggested);
  if (!shown) {
    // The first time, this moves the block from the page's column into the slot. A change of
    // parent hides a widget, so show() has to follow.
    fieldBlock_->setParent(host);
    slot_->addWidget(fieldBlock_);
    fieldBlock_->show();
    save_->setText(busy_ ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    typed();
  } else {
    fieldBlock_->hide();
    std::function<void()> change;
    if (!busy_)
      change = [this] {
        if (busy_) return;
        editing_ = true;
        rebuild();
        // Focus is set after the rebuild, because that is what puts the field on the page.
        field_->editor()->setFocus();
      };
    slot_->addWidget(new NumberLine(*shown, std::move(change), host));
  }
  slot_->addWidget(verticalGap(22, host));
  // Without a line there is nothing to forward to, so greeting and steps go, while the number
  // above can still be saved or changed.
  if (!setup.line) {
    drop(greeting_);
    drop(steps_);
    auto* none = new PaletteText(QStringLiteral("Vemba's line isn't set up on this server yet."),
                                 {dmSans(14), role(&AppPalette::muted), 1.45, 0}, host);
    none->setObjectName(QStringLiteral("forward-no-line"));
    slot_->addWidget(none);
    return;
  }
  const bool saved = setup.phone.has_value();
  if (greeting_) greeting_->setPhoneSaved(saved);
  else greeting_ = new GreetingPreview(watcher_.container(), saved, host);
  slot_->addWidget(greeting_);
  greeting_->show();
  slot_->addWidget(verticalGap(22, host));
  // Existing steps take the new values in place, so a refreshed setup does not replace the widget
  // the user is working with.
  if (steps_) {
    steps_->setSetup(*setup.line, setup.lastAnswered, setup.ringSeconds);
  } else {
    QPointer<CallSettingsScreen> self(this);
    steps_ = new ForwardSteps(watcher_.container(), *setup.line, [self] { return readyOf(self); }, setup.lastAnswered,
                              setup.ringSeconds, host);
  }
  slot_->addWidget(steps_);
  steps_->show();
}

}  // namespace vemba
#include "moc_call_settings_screen.cpp"
