/*
 * Collects the details of a call, places it and hands the result back to whoever opened the sheet.
 * Edits and language choices go through reevaluate(), which brings the chips, the error text and
 * the button in line with the fields and flags. call() sends the request and on success closes the
 * modal route with the PhoneCall in a QVariant, which showPlaceCallSheet() unpacks for its caller.
 */
#include "features/calls/pages/place_call_sheet.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/ui/modal_route.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "features/calls/data/calls_api.h"
#include "features/calls/domain/call_errors.h"
#include "features/calls/domain/forward_codes.h"

namespace vemba {

PlaceCallSheet::PlaceCallSheet(Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("place-call-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PaletteText(QStringLiteral("Ask Vemba to call someone"), {dmSans(20, 600), role(&AppPalette::ink), 1.2, 0}, this));
  column->addSpacing(6);
  column->addWidget(new PaletteText(QStringLiteral("Vemba calls as your assistant, never as you. It asks you before agreeing "
                                                   "to a time, a yes or money."),
                                    {dmSans(13), role(&AppPalette::muted), 1.45, 0}, this));
  column->addSpacing(18);

  // The three fields share this setup, so an edit in one of them updates the Call button through
  // reevaluate().
  auto field = [this](const QString& label, const QString& hint, const QString& key, int minLines, int maxLines) {
    VembaField::Options options;
    options.label = label;
    options.hint = hint;
    options.key = key;
    options.minLines = minLines;
    options.maxLines = maxLines;
    options.onChanged = [this](const QString&) { reevaluate(); };
    auto* f = new VembaField(options, this);
    f->editor()->setAccessibleName(label);
    return f;
  };
  number_ = field(QStringLiteral("Number"), QStringLiteral("98765 43210"), QStringLiteral("place-call-number"), 1, 1);
  number_->editor()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  who_ = field(QStringLiteral("Who is it"), QStringLiteral("My friend Velisa, the cook…"), QStringLiteral("place-call-who"), 1, 1);
  note_ = field(QStringLiteral("What to say or find out"), QStringLiteral("Ask if Saturday dinner at 8 still works"),
                QStringLiteral("place-call-note"), 2, 4);
  for (VembaField* f : {number_, who_, note_}) {
    column->addWidget(f);
    column->addSpacing(12);
  }
  column->addSpacing(4);
  column->addWidget(new PaletteText(QStringLiteral("Speak in"), {dmSans(13, 500), role(&AppPalette::muted), 1.3, 1}, this));
  column->addSpacing(8);
  auto* chips = new QWidget(this);
  auto* flow = new FlowLayout(chips, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (CallLanguage language : CallLanguages::all()) {
    const QString label = CallLanguages::label(language);
    auto* chip = new ChipPill(label, language == language_, [this, language] { choose(language); }, nullptr, 13, chips);
    chip->setObjectName(QStringLiteral("place-call-language-") + CallLanguages::code(language));
    chip->setAccessibleName(QStringLiteral("Speak in ") + label);
    // The chip carries its language as an int, which lets reevaluate() find the selected one by
    // comparing it with language_.
    chip->setProperty("callLanguage", int(language));
    chips_.append(chip);
    flow->addWidget(chip);
  }
  column->addWidget(chips);
  column->addSpacing(12);
  errorText_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::danger), 1.45, 0}, this);
  errorText_->setObjectName(QStringLiteral("place-call-error"));
  errorText_->hide();
  column->addWidget(errorText_);
  column->addSpacing(6);
  PillOptions pill;
  pill.icon = QStringLiteral("phone");
  go_ = new InkPill(QStringLiteral("Call"), [this] { fireAndLog(call(), QStringLiteral("place call")); }, pill, this);
  go_->setObjectName(QStringLiteral("place-call-go"));
  go_->setAccessibleName(QStringLiteral("Call"));
  column->addWidget(go_);

  // Tab follows the fields, then the chips, then Call.
  QWidget* previous = note_->editor();
  // setTabOrder() links two widgets at a time, so the chain is built pair by pair, with previous
  // holding the last widget linked.
  setTabOrder(number_->editor(), who_->editor());
  setTabOrder(who_->editor(), note_->editor());
  for (ChipPill* chip : chips_) {
    setTabOrder(previous, chip);
    previous = chip;
  }
  setTabOrder(previous, go_);
  // A QPlainTextEdit takes Tab as text by default, which would hold keyboard users in the note and
  // keep them from the chips.
  if (auto* note = qobject_cast<QPlainTextEdit*>(note_->editor())) note->setTabChangesFocus(true);
  // Sets the opening state: with the fields still empty, Call is disabled.
  reevaluate();
}

// The note is optional and does not count here.
bool PlaceCallSheet::ready() const { return dialable(number_->text()).has_value() && !who_->text().trimmed().isEmpty(); }

// Ignored while a call is being placed, so the chip shown as selected stays the language that was
// sent.
void PlaceCallSheet::choose(CallLanguage language) {
  if (calling_) return;
  language_ = language;
  reevaluate();
}

// Safe to repeat, since it only copies state into widgets. An error stays visible through later
// edits, because only the next call() clears error_.
void PlaceCallSheet::reevaluate() {
  for (ChipPill* chip : chips_) chip->setSelected(chip->property("callLanguage").toInt() == int(language_));
  errorText_->setVisible(error_.has_value());
  errorText_->setText(error_.value_or(QString()));
  go_->setText(calling_ ? QStringLiteral("Calling…") : QStringLiteral("Call"));
  go_->setEnabled(!calling_ && ready());
}

QCoro::Task<> PlaceCallSheet::call() {
  const std::optional<QString> to = dialable(number_->text());
  const QString who = who_->text().trimmed();
  // Checked here as well as through the button's enabled state, because call() is public; calling_
  // turns away a second request while the first is under way.
  if (!to || who.isEmpty() || calling_) co_return;
  calling_ = true;
  error_.reset();
  reevaluate();
  // The sheet may be destroyed during the wait. What is needed afterwards is therefore held in
  // locals, with shared ownership of the API and the analytics, and members are touched only after
  // self has been checked.
  QPointer<PlaceCallSheet> self(this);
  const CallLanguage language = language_;
  const QString note = note_->text();
  std::shared_ptr<CallsApi> api = container_.read(callsApiProvider);
  std::shared_ptr<Analytics> analytics = container_.read(analyticsProvider);
  std::exception_ptr failure;
  std::optional<PhoneCall> placed;
  try {
    placed = co_await api->place(who, language, note, *to);
  } catch (...) {
    // Kept for use below the try block, where it gives both the analytics kind and the message
    // shown.
    failure = std::current_exception();
  }
  if (placed) {
    // Tracked before the check of self, so a call that went through is counted even if the sheet
    // was closed meanwhile. The event tells whether there is a note, not what it says.
    track(*analytics, QStringLiteral("call_placed"),
          Json{{"call_id", placed->id.toStdString()},
               {"language", CallLanguages::code(language).toStdString()},
               {"has_note", !note.trimmed().isEmpty()}});
    if (!self) co_return;
    // calling_ is left true on this path, so Call stays disabled while the sheet closes.
    if (auto* route = ModalRoute::of(self)) route->close(QVariant::fromValue(*placed));
    co_return;
  }
  track(*analytics, QStringLiteral("call_place_failed"), Json{{"error", errorKind(failure).toStdString()}});
  if (!self) co_return;
  // Makes the sheet usable again; the fields are not touched, so the user can retry with what was
  // typed.
  self->calling_ = false;
  self->error_ = placeCallError(failure);
  self->reevaluate();
}

QCoro::Task<std::optional<PhoneCall>> showPlaceCallSheet(const QWidget* context) {
  Container* container = &Container::of(context);
  std::function<QWidget*()> content = [container] { return new PlaceCallSheet(*container); };
  const std::optional<QVariant> result = co_await showVembaSheet(context, content);
  // A sheet dismissed without a result, or closed with a value of another type, counts as no call.
  if (!result || !result->canConvert<PhoneCall>()) co_return std::nullopt;
  co_return result->value<PhoneCall>();
}

}  // namespace vemba
#include "moc_place_call_sheet.cpp"
