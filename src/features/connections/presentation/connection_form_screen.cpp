/*
 * Builds the page for adding or editing a connection, from loading it to validating, saving or
 * merging it. The form's state sits in three places: `base_` holds the choices made with switches
 * and dropdowns, three strings hold name and numbers, and `prefs_` holds the preference texts;
 * `draft()` lays the texts over `base_`. A choice travels as a signal to `set()`, which updates
 * `base_`, and `showBase()` pushes the result back into the widgets. Server work goes through
 * `run()`, which admits one action at a time. Coroutines hold the form through a QPointer and test
 * it after waiting, because the page can close meanwhile.
 */
#include "features/connections/presentation/connection_form_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/error_view.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/go_back.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/auth/presentation/widgets/text_button.h"
#include "features/connections/domain/connection_rules.h"
#include "features/connections/presentation/connections_notifier.h"
#include "features/connections/presentation/page_actions.h"
#include "features/connections/presentation/widgets/connection_widgets.h"
#include "features/connections/presentation/widgets/form_parts.h"
#include "features/contacts/presentation/contact_picker.h"

namespace vemba {

namespace {

// Milliseconds for the plus in the preferences header to turn into a close mark or back.
constexpr int kTurnMs = 180;

// The section's header: its title and a plus that turns into a close mark while open.
class PreferencesHeader : public QAbstractButton {
  Q_OBJECT  // a class of its own for assistive technology: Qt's button interface would stand in for it
public:
  // The header only borrows the animation: ConnectionPreferences creates it and runs it from
  // setOpen(). Each change of its value asks for a repaint, which is what makes the mark move.
  PreferencesHeader(AnimationController* turn, QWidget* parent) : QAbstractButton(parent), turn_(turn) {
    setObjectName(QStringLiteral("connection-preferences"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 12);
    setMinimumHeight(40);
    connect(turn_, &AnimationController::valueChanged, this, [this] { update(); });
  }
  QSize sizeHint() const override { return QSize(240, 40); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    painter.setFont(dmSans(14, 500));
    painter.setPen(p.ink);
    // The text area ends 36 pixels before the right edge to stay clear of the turning icon. The 22
    // pixel square is centred 16 from the edge, and at 45 degrees its half diagonal is about 15.6,
    // so it reaches roughly 32 pixels in.
    painter.drawText(rect().adjusted(2, 0, -36, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Preferences & private notes"));
    painter.save();
    // Moving the origin to the icon's centre first makes the rotation spin the mark in place. With
    // curved() at 0 it is a plus, at 0.5 it stands at 22.5 degrees, and at 1 the 45 degrees make
    // it a cross.
    painter.translate(width() - 16, height() / 2.0);
    painter.rotate(45.0 * turn_->curved());
    drawIcon(painter, QRectF(-11, -11, 22, 22), QStringLiteral("add"), p.ink);
    painter.restore();
  }

private:
  AnimationController* turn_;
};

QString fieldName(const QString& label) { return label; }

}  // namespace

// --- PreferenceTexts ---

void PreferenceTexts::fill(const ConnectionDraft& d) {
  // Takes exactly the fields that into() writes back. A preference text added to one of them has
  // to be added to the other, or it is lost between loading and saving.
  role = d.role;
  services = d.services;
  instructions = d.instructions;
  language = d.language;
  address = d.address;
  location = d.location;
  contactPerson = d.contactPerson;
  hours = d.hours;
  contactTimes = d.contactTimes;
}

// Overwrites only the typed preference texts, blanks included, and leaves the rest of `d` alone,
// so the caller starts from a draft that already carries kind, category, channel and quiet hours.
void PreferenceTexts::into(ConnectionDraft& d) const {
  d.role = role;
  d.services = services;
  d.instructions = instructions;
  d.language = language;
  d.address = address;
  d.location = location;
  d.contactPerson = contactPerson;
  d.hours = hours;
  d.contactTimes = contactTimes;
}

// --- ConnectionPreferences ---

ConnectionPreferences::ConnectionPreferences(PreferenceTexts* texts, bool initiallyOpen, QWidget* parent)
    : QWidget(parent), texts_(texts), open_(initiallyOpen), turn_(new AnimationController(Duration(kTurnMs), this)) {
  // The section edits the caller's PreferenceTexts through the pointer, while channel, quiet hours
  // and opt-out leave as signals. Those three are shown only when the owner answers with
  // showValues(), so the owner stays the one place that holds them.
  auto* card = new FormCard(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  QVBoxLayout* column = card->column();
  auto* header = new PreferencesHeader(turn_, card);
  setAccessibleRole(header, QAccessible::Button, QStringLiteral("Preferences & private notes"));
  connect(header, &QAbstractButton::clicked, this, [this] { setOpen(!open_); });
  header_ = header;
  column->addWidget(header);

  fields_ = new QWidget(card);
  fieldColumn_ = new QVBoxLayout(fields_);
  fieldColumn_->setContentsMargins(0, 0, 0, 0);
  fieldColumn_->setSpacing(6);
  addField(QStringLiteral("Role or relationship"), &texts_->role, QStringLiteral("connection-role"), 1);
  addField(QStringLiteral("Services or responsibilities"), &texts_->services, QStringLiteral("connection-services"), 1);
  addField(QStringLiteral("Standing instructions (private)"), &texts_->instructions,
           QStringLiteral("connection-instructions"), 3);
  addField(QStringLiteral("Preferred language"), &texts_->language, QStringLiteral("connection-language"), 1);
  // Remembers where the business fields begin so the loop below can collect them by position. Four
  // fields come before, so this is 4; after the next four the count is 8, and items 4 to 7 go into
  // `businessOnly_`. A field that should show for both kinds belongs outside this stretch, as the
  // contact times do.
  const int firstBusiness = fieldColumn_->count();
  addField(QStringLiteral("Address"), &texts_->address, QStringLiteral("connection-address"), 2);
  addField(QStringLiteral("Location or directions"), &texts_->location, QStringLiteral("connection-location"), 1);
  addField(QStringLiteral("Preferred business contact"), &texts_->contactPerson,
           QStringLiteral("connection-contact-person"), 1);
  addField(QStringLiteral("Operating hours"), &texts_->hours, QStringLiteral("connection-hours"), 1);
  for (int i = firstBusiness; i < fieldColumn_->count(); ++i) businessOnly_.append(fieldColumn_->itemAt(i)->widget());
  addField(QStringLiteral("Preferred contact times"), &texts_->contactTimes, QStringLiteral("connection-contact-times"), 1);

  fieldColumn_->addWidget(fieldLabel(QStringLiteral("Preferred communication"), fields_));
  channel_ = new PillDropdown(fields_);
  channel_->setObjectName(QStringLiteral("connection-channel"));
  channel_->setAccessibleName(QStringLiteral("Preferred communication"));
  QStringList channels;
  for (ConnectionChannel c : ConnectionChannels::all) channels.append(ConnectionChannels::label(c));
  // The first channel is only a starting selection; showValues() puts in the draft's own. The list
  // of channels must not be empty, since first() needs an element.
  channel_->setItems(channels, channels.first());
  // The dropdown reports the label that was picked, so the channel is found by comparing labels.
  // Labels have to be distinct: the loop does not stop at a match and would emit once for each
  // channel sharing the text.
  connect(channel_, &PillDropdown::picked, this, [this](const QString& label) {
    for (ConnectionChannel c : ConnectionChannels::all)
      if (ConnectionChannels::label(c) == label) emit channelChosen(c);
  });
  fieldColumn_->addWidget(channel_);

  fieldColumn_->addWidget(fieldLabel(QStringLiteral("Quiet hours (your local time)"), fields_));
  auto* times = new QHBoxLayout;
  times->setSpacing(12);
  // Builds one captioned time field and stores it through the reference, so `start_` and `end_`
  // are set by the two calls below. `start` is copied into the click handler, which outlives this
  // helper.
  auto timeColumn = [this, times](const QString& caption, TimeField*& field, const QString& key, bool start) {
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(new PaletteText(caption, {dmSans(12), role(&AppPalette::muted)}, fields_));
    field = new TimeField(QString(), fields_);
    field->setObjectName(key);
    connect(field, &QAbstractButton::clicked, this, [this, start] { fireAndLog(pick(start), QStringLiteral("quiet hours")); });
    col->addWidget(field);
    times->addLayout(col, 1);
  };
  timeColumn(QStringLiteral("From"), start_, QStringLiteral("connection-quiet-start"), true);
  timeColumn(QStringLiteral("Until"), end_, QStringLiteral("connection-quiet-end"), false);
  fieldColumn_->addLayout(times);
  // Two empty strings mean no quiet hours. The owner stores them and calls showValues(), which
  // empties both time fields and hides this button.
  clear_ = new TextButton(QStringLiteral("Clear quiet hours"), role(&AppPalette::ink), 13,
                          [this] { emit quietChosen(QString(), QString()); }, fields_);
  clear_->setObjectName(QStringLiteral("connection-quiet-clear"));
  fieldColumn_->addWidget(clear_, 0, Qt::AlignRight);
  optedOut_ = new CheckRow(QStringLiteral("Opted out of communication"), false, fields_);
  optedOut_->setObjectName(QStringLiteral("connection-opted-out"));
  connect(optedOut_, &QAbstractButton::toggled, this, [this](bool on) { emit optedOutChosen(on); });
  fieldColumn_->addWidget(optedOut_);
  column->addWidget(fields_);

  // The first state is set directly, with no animation: a section that starts open shows its
  // fields and a finished cross at once.
  fields_->setVisible(open_);
  turn_->setValue(open_ ? 1 : 0);
}

// Adds a captioned text box bound to `text`: the box is filled from the string once, here, and
// each change is written back through the pointer. The string must therefore outlive the box, and
// changing it elsewhere does not update the box; ConnectionForm rebuilds the whole section for
// that.
VembaField* ConnectionPreferences::addField(const QString& label, QString* text, const QString& key, int lines) {
  auto* box = new QWidget(fields_);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  col->addWidget(fieldLabel(label, box));
  VembaField::Options o;
  o.key = key;
  // `lines` gives the height range: 1 stays at one line, 2 stays at two, and 3 starts at three and
  // may grow to four.
  o.minLines = qMin(lines, 3);
  o.maxLines = lines == 3 ? 4 : lines;
  o.onChanged = [text](const QString& t) { *text = t; };
  auto* field = new VembaField(o, box);
  field->setText(*text);
  field->editor()->setAccessibleName(fieldName(label));
  col->addWidget(field);
  fieldColumn_->addWidget(box);
  return field;
}

QWidget* ConnectionPreferences::clearQuietButton() const { return clear_; }

// Fields appear or vanish at once, while the mark in the header takes its time to turn. A call
// with the current state returns early and so does not restart the animation.
void ConnectionPreferences::setOpen(bool open) {
  if (open == open_) return;
  open_ = open;
  fields_->setVisible(open);
  if (open)
    turn_->forward();
  else
    turn_->reverse();
}

// Brings the choices in line with the owner's draft. Text boxes keep what they hold, so this can
// run while the user is typing in one of them.
void ConnectionPreferences::showValues(bool business, ConnectionChannel channel, const QString& quietStart,
                                       const QString& quietEnd, bool optedOut) {
  // Hiding the business fields does not empty them: their texts stay in PreferenceTexts and come
  // back when the kind is switched to business again.
  for (QWidget* w : businessOnly_) w->setVisible(business);
  channel_->setItems([] {
    QStringList all;
    for (ConnectionChannel c : ConnectionChannels::all) all.append(ConnectionChannels::label(c));
    return all;
  }(), ConnectionChannels::label(channel));
  // Kept because pick() changes one end of the quiet hours and has to send the other along
  // unchanged.
  quietStart_ = quietStart;
  quietEnd_ = quietEnd;
  start_->setValue(quietStart);
  end_->setValue(quietEnd);
  // One end alone is enough to offer clearing, so a half-filled range can be removed too.
  clear_->setVisible(!quietStart.isEmpty() || !quietEnd.isEmpty());
  optedOut_->setValue(optedOut);
}

// Asks for one end of the quiet hours and emits both. If the start is picked as 23:15, the signal
// carries that time and the stored end, even when that end is still empty. Cancelling emits
// nothing.
QCoro::Task<> ConnectionPreferences::pick(bool start) {
  QPointer<ConnectionPreferences> alive(this);
  const std::optional<QTime> stored = parseHhmm(start ? quietStart_ : quietEnd_);
  // With no stored time that parses, the picker opens at 22:00 for the start and 07:00 for the
  // end. These are only suggestions; nothing is stored until a time is picked.
  const QTime from = stored.value_or(start ? QTime(22, 0) : QTime(7, 0));
  const std::optional<QTime> picked = co_await pickTime(this, from);
  // The section may have been replaced or closed while the picker was open, so no member is
  // touched before this test.
  if (!picked || !alive) co_return;
  if (start)
    emit quietChosen(hhmm(*picked), quietEnd_);
  else
    emit quietChosen(quietStart_, hhmm(*picked));
}

// --- ConnectionForm ---

ConnectionForm::ConnectionForm(Container& container, Router* router, std::optional<Connection> edited,
                               QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { showBase(); }, &container), editing_(std::move(edited)) {
  // An `edited` connection makes this an edit form; without one it adds a new connection. That
  // choice is fixed for the form's life and decides the titles, the "Tell Vemba" card, the
  // duplicate pills and what save() does.
  setObjectName(QStringLiteral("connection-form"));
  base_ = editing_ ? editing_->draft : ConnectionDraft();
  name_ = base_.name;
  phone_ = base_.phone;
  whatsapp_ = base_.whatsapp;
  // Has to happen before rebuildPreferences() below, because the preference boxes copy these texts
  // when they are created.
  prefs_.fill(base_);
  const bool editing = editing_.has_value();
  // Both titles use the stored name, so they do not follow what is typed in the name box.
  const QString storedName = editing ? editing_->draft.name : QString();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  PageHeaderOptions header;
  column->addWidget(new PageHeader(PageHeaderVariant::back,
                                   editing ? storedName : QStringLiteral("Trusted People and Places"), header, this));
  column->addWidget(verticalGap(18, this));
  const TextStyle title = pageTitleStyle(this, 26);
  column->addWidget(new PaletteText(editing ? QStringLiteral("Edit ") + storedName : QStringLiteral("Add a person or place"),
                                    {title.font(), role(&AppPalette::ink), title.height.value_or(1.15), 2}, this));
  // `tell_` and `pick_` are created only when adding, which is why setBusy() tests them before
  // use.
  if (!editing) {
    column->addWidget(verticalGap(8, this));
    column->addWidget(new PaletteText(QStringLiteral("Only a name and number are needed. Add the rest any time."),
                                      {dmSans(14), role(&AppPalette::muted), 1.4, 0}, this));
    column->addWidget(verticalGap(18, this));
    auto* tellCard = new FormCard(this);
    tellCard->column()->addWidget(fieldLabel(QStringLiteral("Tell Vemba"), tellCard));
    tell_ = new TellVembaBox(true, tellCard);
    connect(tell_, &TellVembaBox::sent, this, [this](const QString& text) { tellVemba(text); });
    tellCard->column()->addWidget(tell_);
    tellCard->column()->addWidget(orDivider(tellCard));
    PillOptions people;
    people.icon = QStringLiteral("people");
    auto* pick = new OutlinePill(QStringLiteral("Choose a phone contact"), [this] { pickContact(); }, people, tellCard);
    pick->setObjectName(QStringLiteral("connection-pick-contact"));
    pick_ = pick;
    tellCard->column()->addWidget(pick);
    column->addWidget(tellCard);
  }
  column->addWidget(verticalGap(16, this));

  auto* main = new FormCard(this);
  // Index 0 is a person and 1 a business or place; the handler below and showBase() rely on the
  // same order.
  kind_ = new TwoWaySwitch({QStringLiteral("Person"), QStringLiteral("Business / Place")}, base_.isBusiness() ? 1 : 0,
                           main);
  connect(kind_, &TwoWaySwitch::chosen, this, [this](int index) {
    set([index](ConnectionDraft& d) { d.kind = index == 1 ? ConnectionKind::business : ConnectionKind::person; });
  });
  main->column()->addWidget(kind_);
  // The hint is left empty here because showBase() sets an example that depends on the kind.
  nameField_ = field(QStringLiteral("Name"), &name_, QStringLiteral("connection-name"), QString());
  phoneField_ = field(QStringLiteral("Phone number"), &phone_, QStringLiteral("connection-phone"),
                      QStringLiteral("+91 98765 43210"));
  whatsappField_ = field(QStringLiteral("WhatsApp (if different)"), &whatsapp_, QStringLiteral("connection-whatsapp"),
                         QStringLiteral("Optional"));
  for (VembaField* f : {nameField_, phoneField_, whatsappField_}) main->column()->addWidget(f);
  main->column()->addWidget(fieldLabel(QStringLiteral("Category"), main));
  category_ = new PillDropdown(main);
  category_->setObjectName(QStringLiteral("connection-category"));
  category_->setAccessibleName(QStringLiteral("Category"));
  connect(category_, &PillDropdown::picked, this, [this](const QString& c) {
    set([c](ConnectionDraft& d) { d.category = c; });
  });
  main->column()->addWidget(category_);
  auto* newCategory = new QHBoxLayout;
  newCategory->setSpacing(8);
  VembaField::Options o;
  o.hint = QStringLiteral("Or create a new category");
  o.key = QStringLiteral("connection-new-category");
  // The plus is available only while no action runs and the text has more than blanks. setBusy()
  // repeats this condition, so the two must change together.
  o.onChanged = [this](const QString& t) {
    newCategory_ = t;
    addCategory_->setEnabled(!busy_ && !t.trimmed().isEmpty());
  };
  // Enter skips the plus and its enabled state, so addCategory() checks for blank text and a
  // running action itself.
  o.onSubmitted = [this](const QString&) { addCategory(); };
  newCategoryField_ = new VembaField(o, main);
  newCategoryField_->editor()->setAccessibleName(QStringLiteral("New category"));
  addCategory_ = new IconTap(QStringLiteral("add"), QStringLiteral("Add category"), [this] { addCategory(); }, main);
  addCategory_->setObjectName(QStringLiteral("connection-add-category"));
  addCategory_->setEnabled(false);
  newCategory->addWidget(newCategoryField_, 1);
  newCategory->addWidget(addCategory_, 0, Qt::AlignVCenter);
  main->column()->addLayout(newCategory);
  column->addWidget(main);
  column->addWidget(verticalGap(16, this));

  // A layout of its own holds the preferences, so that a section rebuilt later lands in the same
  // place in the column instead of at its end.
  preferencesSlot_ = new QVBoxLayout;
  preferencesSlot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(preferencesSlot_);
  rebuildPreferences();

  notice_ = new QWidget(this);
  noticeColumn_ = new QVBoxLayout(notice_);
  noticeColumn_->setContentsMargins(0, 16, 0, 0);
  column->addWidget(notice_);
  problemLine_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::danger), 1.4, 0}, this);
  problemLine_->setObjectName(QStringLiteral("connection-problem"));
  column->addWidget(verticalGap(12, this));
  column->addWidget(problemLine_);
  column->addWidget(verticalGap(12, this));
  column->addWidget(new QuietNote(
      QStringLiteral("Notes and instructions are private. Vemba never puts them in a message to them."),
      Qt::AlignHCenter, this));
  column->addWidget(verticalGap(16, this));
  PillOptions savePill;
  savePill.icon = QStringLiteral("save");
  save_ = new InkPill(editing ? QStringLiteral("Save changes") : QStringLiteral("Save connection"), [this] { save(); },
                      savePill, this);
  save_->setObjectName(QStringLiteral("connection-save"));
  column->addWidget(save_);
  // Nothing is wrong yet, so this hides the duplicate notice and the problem line. The watcher's
  // first run then calls showBase(), which uses the category, kind and name widgets, so it has to
  // come after they are all built.
  showExtras();
  watcher_.rebuildNow();
}

// Creates one of the three main boxes, bound to a string member of the form in the same way as the
// preference boxes.
VembaField* ConnectionForm::field(const QString& label, QString* text, const QString& key, const QString& hint) {
  VembaField::Options o;
  o.label = label;
  o.hint = hint;
  o.key = key;
  o.onChanged = [this, text](const QString& t) {
    *text = t;
    // A duplicate notice speaks about the values as they were at the last save, so any edit to
    // name, phone or WhatsApp removes it. The next save() searches again. A problem message stays
    // until then.
    if (!duplicates_.isEmpty()) {
      duplicates_.clear();
      showExtras();
    }
  };
  auto* f = new VembaField(o, this);
  f->setText(*text);
  f->editor()->setAccessibleName(label);
  return f;
}

// The complete draft as the user sees it. `base_` alone can be behind on text, because typing
// updates only the strings; read the draft through here before sending or checking it.
ConnectionDraft ConnectionForm::draft() const {
  ConnectionDraft d = base_;
  d.name = name_;
  d.phone = phone_;
  d.whatsapp = whatsapp_;
  prefs_.into(d);
  return d;
}

// Applies one choice. Starting from draft() folds the typed texts in first: after typing "Core
// Pilates" and switching to business, `base_` holds both the name and the new kind.
void ConnectionForm::set(const std::function<void(ConnectionDraft&)>& change) {
  ConnectionDraft next = draft();
  change(next);
  base_ = next;
  showBase();
}

// What shows the fields without a text box, from `base_` and the categories.
void ConnectionForm::showBase() {
  // Watching the provider, not just reading it, brings the form back here when the categories
  // change.
  const QStringList categories = watcher_.watch(connectionCategoriesProvider);
  QStringList items = categories;
  // The draft's category can be absent from the list, for example just after it was created and
  // before the list has caught up. It is then appended, so categories A and B with a draft in C
  // show A, B, C with C selected.
  if (!items.contains(base_.category)) items.append(base_.category);
  category_->setItems(items, base_.category);
  kind_->setSelected(base_.isBusiness() ? 1 : 0);
  nameField_->editor()->setProperty("placeholderText", base_.isBusiness() ? QStringLiteral("e.g. Core Pilates")
                                                                          : QStringLiteral("e.g. Ravona"));
  if (preferences_)
    preferences_->showValues(base_.isBusiness(), base_.channel, base_.quietStart, base_.quietEnd, base_.optedOut);
}

// Replaces the section with one whose boxes are read afresh from `prefs_`. Whoever changes the
// texts has to call `prefs_.fill()` before this.
void ConnectionForm::rebuildPreferences() {
  if (preferences_) {
    preferences_->hide();
    preferences_->setParent(nullptr);
    // Deletion is deferred, so the old section stays valid until control returns to the event
    // loop, even if one of its own handlers is still on the call stack.
    preferences_->deleteLater();
  }
  // Starts open when editing, and after "Tell Vemba" has filled the form so that the user sees
  // what was added. An untouched new form starts closed.
  preferences_ = new ConnectionPreferences(&prefs_, editing_.has_value() || refills_ > 0, this);
  // The number follows the refills: "preferences-0" at first, "preferences-1" after the first
  // parsed description.
  preferences_->setObjectName(QStringLiteral("preferences-%1").arg(refills_));
  connect(preferences_, &ConnectionPreferences::channelChosen, this,
          [this](ConnectionChannel c) { set([c](ConnectionDraft& d) { d.channel = c; }); });
  connect(preferences_, &ConnectionPreferences::quietChosen, this, [this](const QString& s, const QString& e) {
    set([s, e](ConnectionDraft& d) {
      d.quietStart = s;
      d.quietEnd = e;
    });
  });
  connect(preferences_, &ConnectionPreferences::optedOutChosen, this,
          [this](bool v) { set([v](ConnectionDraft& d) { d.optedOut = v; }); });
  preferencesSlot_->addWidget(preferences_);
  // A fresh section knows nothing of the kind, channel, quiet hours or opt-out, so they are handed
  // over at once.
  preferences_->showValues(base_.isBusiness(), base_.channel, base_.quietStart, base_.quietEnd, base_.optedOut);
}

// Redraws the problem line and the duplicate notice from `problem_` and `duplicates_`. Code that
// changes either member calls this afterwards, as nothing watches them.
void ConnectionForm::showExtras() {
  clearLayout(noticeColumn_);
  notice_->setVisible(!duplicates_.isEmpty());
  problemLine_->setText(problem_.value_or(QString()));
  problemLine_->setVisible(problem_.has_value());
  if (duplicates_.isEmpty()) return;
  auto* box = new RoundedBox(roleWithAlpha(&AppPalette::orange, 0.14), 18, notice_);
  box->setObjectName(QStringLiteral("connection-duplicates"));
  auto* inside = new QVBoxLayout(box);
  inside->setContentsMargins(14, 14, 14, 14);
  inside->setSpacing(10);
  QStringList names;
  for (const Connection& c : duplicates_) names.append(c.draft.name);
  inside->addWidget(new PaletteText(QStringLiteral("This number is also saved for ") + names.join(QStringLiteral(", ")) +
                                        QStringLiteral(". Nothing has been merged."),
                                    {dmSans(14), role(&AppPalette::ink), 1.4, 0}, box));
  auto* pills = new FlowLayout;
  PillOptions small;
  small.expand = false;
  small.height = 36;
  small.fontSize = 13;
  small.padding = QMargins(14, 0, 14, 0);
  // Saving with `true` skips only the stop for duplicates; the draft is still validated.
  auto* keep = new OutlinePill(QStringLiteral("Keep both"), [this] { save(true); }, small, box);
  keep->setObjectName(QStringLiteral("connection-keep-both"));
  // The pills are created anew on each redraw, which can happen inside a running action, as at the
  // end of tellVemba(). They therefore take the current busy state here, and setBusy() updates
  // them later.
  keep->setEnabled(!busy_);
  pills->addWidget(keep);
  for (const Connection& d : duplicates_) {
    PillOptions o = small;
    QAbstractButton* pill = nullptr;
    // An edited connection already exists and can be merged into the other one. A new one has
    // nothing stored to merge, so it offers to open the existing entry.
    if (editing_) {
      o.icon = QStringLiteral("merge");
      pill = new OutlinePill(QStringLiteral("Merge into ") + d.draft.name, [this, d] { mergeInto(d); }, o, box);
      pill->setObjectName(QStringLiteral("connection-merge-") + d.id);
    } else {
      const QString id = d.id;
      pill = new OutlinePill(QStringLiteral("Open ") + d.draft.name, [this, id] {
        if (Router* router = router_.data()) {
          // The form leaves the stack before the connection is pushed, so going back from there
          // does not return to this form.
          router->pop();
          fireAndLog(router->push(AppRoutes::connection(id)), QStringLiteral("open duplicate"));
        }
      }, o, box);
      pill->setObjectName(QStringLiteral("connection-open-") + d.id);
    }
    pill->setEnabled(!busy_);
    pills->addWidget(pill);
  }
  inside->addLayout(pills);
  noticeColumn_->addWidget(box);
}

// Locks what could start a second action or change the category. The text boxes stay editable;
// save() has taken its copy of the draft by then.
void ConnectionForm::setBusy(bool busy) {
  busy_ = busy;
  save_->setEnabled(!busy);
  save_->setText(busy ? QStringLiteral("Saving…") : editing_ ? QStringLiteral("Save changes")
                                                               : QStringLiteral("Save connection"));
  if (pick_) pick_->setEnabled(!busy);
  if (tell_) tell_->setEnabledFlag(!busy);
  category_->setEnabled(!busy);
  addCategory_->setEnabled(!busy && !newCategory_.trimmed().isEmpty());
  // The notice's pills have no members of their own, so they are looked up among its children.
  for (QAbstractButton* b : notice_->findChildren<QAbstractButton*>()) b->setEnabled(!busy);
}

// Updates the main strings and their boxes, but for the preferences only the texts. Their boxes
// show the new values after rebuildPreferences().
void ConnectionForm::fill(const ConnectionDraft& d) {
  name_ = d.name;
  phone_ = d.phone;
  whatsapp_ = d.whatsapp;
  nameField_->setText(d.name);
  phoneField_->setText(d.phone);
  whatsappField_->setText(d.whatsapp);
  prefs_.fill(d);
}

// The shared gate for server work: a call during another action is dropped, not queued. The busy
// flag that closes the gate is set through the callback given to runPageAction().
void ConnectionForm::run(std::function<QCoro::Task<>()> action) {
  if (busy_) return;
  fireAndLog(runPageAction(this, [this](bool busy) { setBusy(busy); }, std::move(action)), QStringLiteral("connection form"));
}

// Checks in order: a draft with a problem stops here and shows it, then a shared number stops
// unless `keepBoth` is set, and only then is anything sent.
void ConnectionForm::save(bool keepBoth) {
  if (busy_) return;
  const ConnectionDraft d = draft();
  if (auto problem = draftProblem(d)) {
    problem_ = problem;
    showExtras();
    return;
  }
  const AsyncValue<ConnectionList> list = watcher_.read(connectionsProvider);
  // While the list has no value there is nothing to compare with, so no duplicates are found and
  // the save goes on.
  const QList<Connection> all = list.hasValue() ? list.value()->items : QList<Connection>();
  // When editing, the connection's own id is left out, otherwise it would be reported as a
  // duplicate of itself.
  const std::optional<QString> except = editing_ ? std::optional<QString>(editing_->id) : std::nullopt;
  const QList<Connection> duplicates = duplicatesOf(d, all, except);
  if (!duplicates.isEmpty() && !keepBoth) {
    duplicates_ = duplicates;
    problem_.reset();
    showExtras();
    return;
  }
  problem_.reset();
  showExtras();
  auto notifier = watcher_.read(connectionsProvider.notifier());
  QPointer<ConnectionForm> alive(this);
  if (!editing_) {
    run([notifier, d, alive]() -> QCoro::Task<> {
      const Connection added = co_await notifier->add(d);
      // The connection has been added by now whether or not the form is still open; only the
      // navigation depends on the form.
      if (!alive) co_return;
      if (Router* router = alive->router_.data()) {
        router->pop();
        fireAndLog(router->push(AppRoutes::connection(added.id)), QStringLiteral("open new connection"));
      }
    });
    return;
  }
  const QString id = editing_->id;
  // Taken directly, not through the form, so the detail can be refreshed after the form has
  // closed.
  Container* container = &watcher_.container();
  run([notifier, d, id, alive, container]() -> QCoro::Task<> {
    co_await notifier->edit(id, d);
    // Refreshes the detail only if the container already has it; with no such entry there is
    // nothing stale to renew.
    if (container->exists(connectionDetailProvider(id)))
      co_await container->read(connectionDetailProvider(id).notifier())->refresh();
    if (alive) goBack(alive, AppRoutes::connection(id));
  });
}

// Folds the edited connection into `target`. The question is asked outside run(), so the form is
// not marked busy while the dialog is open; run() tests for another action again once the answer
// is in.
void ConnectionForm::mergeInto(const Connection& target) {
  if (!editing_ || busy_) return;
  const QString editedName = editing_->draft.name;
  const QString editedId = editing_->id;
  QPointer<ConnectionForm> alive(this);
  auto notifier = watcher_.read(connectionsProvider.notifier());
  std::function<QCoro::Task<>()> ask = [alive, target, editedName, editedId, notifier]() -> QCoro::Task<> {
    const bool yes = co_await confirm(
        alive, QStringLiteral("Merge"), QStringLiteral("Merge into ") + target.draft.name + u'?',
        target.draft.name + QStringLiteral("'s details win; anything only ") + editedName +
            QStringLiteral(" has is kept, and its activity and routines move over."));
    if (!yes || !alive) co_return;
    const ConnectionDraft d = alive->draft();
    const QString targetId = target.id;
    alive->run([notifier, d, editedId, targetId, alive]() -> QCoro::Task<> {
      // The form's edits are stored first so that the merge works with what the user sees, not
      // with the older record. If the edit throws, the merge is not reached.
      co_await notifier->edit(editedId, d);
      co_await notifier->merge(targetId, editedId);
      if (alive)
        if (Router* router = alive->router_.data()) router->go(AppRoutes::connection(targetId));
    });
  };
  // A coroutine lambda reads its captures from the lambda object, not from its own frame. `ask` is
  // a local that ends with this function, so it has to be kept until the coroutine is done.
  fireAndLog(keptWhileRunning(ask), QStringLiteral("merge"));
}

// Creates the category and then selects it for this draft. Surrounding blanks are dropped, and a
// blank name does nothing.
void ConnectionForm::addCategory() {
  const QString name = newCategory_.trimmed();
  if (name.isEmpty() || busy_) return;
  auto notifier = watcher_.read(connectionsProvider.notifier());
  QPointer<ConnectionForm> alive(this);
  run([notifier, name, alive]() -> QCoro::Task<> {
    co_await notifier->addCategory(name);
    if (!alive) co_return;
    // Reached only after the category was added, so a failed attempt leaves the typed name in
    // place for another try.
    alive->newCategory_.clear();
    alive->newCategoryField_->setText(QString());
    alive->set([name](ConnectionDraft& d) { d.category = name; });
  });
}

// Fills the form from a chosen phone contact. Nothing is saved here, and a cancelled sheet changes
// nothing.
void ConnectionForm::pickContact() {
  if (busy_) return;
  QPointer<ConnectionForm> alive(this);
  Container* container = &watcher_.container();
  std::function<QCoro::Task<>()> pick = [alive, container]() -> QCoro::Task<> {
    const std::optional<PickedContact> picked = co_await showContactPickerSheet(alive, *container);
    if (!picked || !alive) co_return;
    // A typed name is kept, while the number is replaced in any case, since the number is what the
    // user went to the contacts for.
    if (alive->name_.trimmed().isEmpty()) alive->nameField_->setText(picked->name);
    alive->phoneField_->setText(picked->number);
  };
  fireAndLog(keptWhileRunning(pick), QStringLiteral("pick contact"));
}

// Has a free description parsed and merges the result into the form without saving it. Text under
// three characters after trimming is ignored: "ab" does nothing, "abc" is sent.
void ConnectionForm::tellVemba(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.size() < 3 || busy_) return;
  auto api = watcher_.read(connectionsApiProvider);
  QPointer<ConnectionForm> alive(this);
  run([api, trimmed, alive]() -> QCoro::Task<> {
    const Json reply = co_await api->parse(trimmed);
    if (!alive) co_return;
    ConnectionForm& form = *alive;
    const ConnectionDraft parsed = ConnectionDraft::fromParsed(reply, form.base_.category);
    // The draft is read after the reply, so whatever was typed during the wait counts as the
    // user's own input and is protected by the rules below.
    ConnectionDraft merged = form.draft();
    // The kind moves only towards business. A reply that says person does not undo a business
    // choice already made in the form.
    if (parsed.kind == ConnectionKind::business) merged.kind = ConnectionKind::business;
    // What the user wrote wins; a parsed value goes only into a blank field. With the name "Core
    // Pilates" typed and the phone empty, a reply holding both changes only the phone.
    auto keep = [](QString& mine, const QString& theirs) {
      if (mine.trimmed().isEmpty()) mine = theirs;
    };
    keep(merged.name, parsed.name);
    keep(merged.phone, parsed.phone);
    keep(merged.whatsapp, parsed.whatsapp);
    keep(merged.role, parsed.role);
    keep(merged.language, parsed.language);
    keep(merged.services, parsed.services);
    keep(merged.address, parsed.address);
    keep(merged.hours, parsed.hours);
    keep(merged.contactTimes, parsed.contactTimes);
    keep(merged.instructions, parsed.instructions);
    // Looks at the raw reply because `parsed` was given the form's category to start from and
    // cannot show whether the reply named one. A missing category or "Others" leaves the user's
    // choice alone.
    const std::optional<QString> category = reply.contains("category") && reply["category"].is_string()
                                                ? std::optional(QString::fromStdString(reply["category"].get<std::string>()))
                                                : std::nullopt;
    if (category && *category != QStringLiteral("Others")) merged.category = parsed.category;
    // The channel changes only if the reply names one as non-empty text; otherwise the one in the
    // form stays.
    if (reply.contains("channel") && reply["channel"].is_string() && !reply["channel"].get<std::string>().empty())
      merged.channel = parsed.channel;
    // The order matters: `base_` and the texts are set first, the refill count makes the new
    // section start open, and only then are the widgets rebuilt and shown from that state.
    form.base_ = merged;
    form.fill(merged);
    ++form.refills_;
    form.problem_.reset();
    form.rebuildPreferences();
    form.showBase();
    form.showExtras();
  });
}

// --- ConnectionFormScreen ---

ConnectionFormScreen::ConnectionFormScreen(Container& container, Router* router, std::optional<QString> id,
                                           QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container), id_(std::move(id)) {
  setObjectName(QStringLiteral("connection-form-screen"));
  // The dictation button inside finds its container through its parents while the page is still
  // being built, before the router places it in the window.
  container.attachTo(this);
  // `column_` lies inside the scrolling area, so its parent widget, not the screen, is the parent
  // for the form and the waiting views.
  column_ = scrollingColumn(this, pagePadding(this));
  // A new connection has nothing to load, so the form is built directly and rebuildNow() is not
  // called. rebuild() dereferences `id_` and must run only when there is one.
  if (!id_) {
    form_ = new ConnectionForm(container, router_, std::nullopt, column_->parentWidget());
    column_->addWidget(form_);
    column_->addStretch(1);
    return;
  }
  watcher_.rebuildNow();
}

void ConnectionFormScreen::rebuild() {
  // The edited connection is taken once: a later reload does not reset what the user is typing.
  if (form_) return;
  const AsyncValue<ConnectionDetail> detail = watcher_.watch(connectionDetailProvider(*id_));
  if (waiting_) {
    // The view being replaced may be the ErrorView whose retry button led here, so it is hidden
    // and detached now and deleted later, not in the middle of its own click.
    waiting_->hide();
    waiting_->setParent(nullptr);
    waiting_->deleteLater();
  }
  waiting_ = nullptr;
  QWidget* host = column_->parentWidget();
  // The value is tested before the error, so whenever there is a connection to edit, the form
  // opens.
  if (detail.hasValue()) {
    form_ = new ConnectionForm(watcher_.container(), router_, detail.value()->connection, host);
    column_->addWidget(form_);
    column_->addStretch(1);
    return;
  }
  if (detail.hasError()) {
    const QString id = *id_;
    // Retrying drops the failed entry from the container. The screen watches that entry, so the
    // new load leads back to rebuild(), which swaps this view for the next state.
    waiting_ = new ErrorView(detail.error(), [this, id] { watcher_.container().invalidate(connectionDetailProvider(id)); },
                             host);
  } else {
    waiting_ = new LoadingView(host);
  }
  column_->addWidget(waiting_);
}

}  // namespace vemba
#include "connection_form_screen.moc"
#include "moc_connection_form_screen.cpp"
