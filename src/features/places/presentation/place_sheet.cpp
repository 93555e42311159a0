/*
 * Builds the form for one place and turns its fields into a PlaceDraft. The text and the default
 * switch live in their widgets and are read when draft() is called, while the emoji and the pin
 * are members of the sheet. Edits to the label or address, emoji choices and picked addresses end
 * in reevaluate(), which brings the emoji row, the pin line and the Save button in step. Saving
 * closes the surrounding modal route with the draft packed in a QVariant, and showPlaceSheet()
 * waits for that result and unpacks it.
 */
#include "features/places/presentation/place_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/ui/modal_route.h"
#include "core/widgets/color_role.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/widget_paint.h"

// Lets a draft travel inside a QVariant: save() wraps it for the route and showPlaceSheet() takes
// it out again.
Q_DECLARE_METATYPE(vemba::PlaceDraft)

namespace vemba {

// The position in this list is also the index into the spoken names below, so both must change
// together and keep the same order. The first entry is what a place without an emoji starts with.
const QStringList& placeEmoji() {
  static const QStringList all{QStringLiteral("🏠"), QStringLiteral("🏢"), QStringLiteral("🏋️"),
                               QStringLiteral("👪"), QStringLiteral("❤️"), QStringLiteral("🏫"),
                               QStringLiteral("☕"), QStringLiteral("📍")};
  return all;
}

namespace {

// What a screen reader says for each emoji.
QString spokenEmoji(int index) {
  // There is no range check: the index must come from a loop over placeEmoji(). Index 2, for
  // example, pairs the weightlifter with "Gym".
  static const char* const names[] = {"Home", "Office", "Gym", "Family", "Someone dear", "School", "Café", "Pin"};
  return QString::fromUtf8(names[index]);
}

}  // namespace

// One round emoji choice; the arrow keys move between the choices, Space or Enter takes one.
class EmojiChoice : public QAbstractButton {
public:
  EmojiChoice(QString emoji, QString spoken, QWidget* parent) : QAbstractButton(parent), emoji_(std::move(emoji)) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("place-emoji-") + emoji_);
    setProperty("focusRingRadius", 20);
    setAccessibleRole(this, QAccessible::RadioButton, spoken);
    setAccessibleChecked(this, false);
  }
  void setChosen(bool chosen) {
    // reevaluate() calls this for each choice on every label or address edit, so an unchanged
    // choice must cost no repaint and no accessibility update.
    if (chosen == chosen_) return;
    chosen_ = chosen;
    setAccessibleChecked(this, chosen);
    update();
  }
  bool isChosen() const { return chosen_; }
  const QString& emoji() const { return emoji_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    // The ring's pen is 1.5 wide and reaches 0.75 outside the path, so the circle is inset by 1 to
    // keep it from being clipped at the widget's edge.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(chosen_ ? QPen(p.ink, 1.5) : Qt::NoPen);
    painter.setBrush(chosen_ ? withAlpha(p.ink, 0.10) : (underMouse() ? p.sunken : p.secondary));
    painter.drawEllipse(circle);
    painter.setFont(dmSans(18));
    painter.setPen(p.ink);
    painter.drawText(rect(), Qt::AlignCenter, emoji_);
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
      // The choices are direct children of one parent and were created in placeEmoji() order,
      // which gives the order the arrows follow. Another EmojiChoice added to that parent would
      // join the cycle.
      const QList<EmojiChoice*> row = parentWidget()->findChildren<EmojiChoice*>(QString(), Qt::FindDirectChildrenOnly);
      const qsizetype at = row.indexOf(this);
      const qsizetype step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1;
      // Adding the size before the remainder keeps the index from going negative: with eight
      // choices, Left on the first gives (0 - 1 + 8) % 8 = 7, and Right on the last gives (7 + 1 +
      // 8) % 8 = 0. Focus moves, but the chosen emoji stays.
      row[(at + step + row.size()) % row.size()]->setFocus(Qt::TabFocusReason);
      return;
    }
    // The base class already turns Space into a click; Return and Enter need it done here.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }

private:
  QString emoji_;
  bool chosen_ = false;
};

namespace {

// A field of one line stays at one line, while a taller one may grow by one: 2 gives a minimum of
// 2 and a maximum of 3. Without onChanged, edits do not trigger reevaluate(); area, city and note
// are set up that way.
VembaField* placeField(const QString& label, const QString& hint, const QString& key, int lines, QWidget* parent,
                  std::function<void(const QString&)> onChanged = {}) {
  VembaField::Options options;
  options.label = label;
  options.hint = hint;
  options.key = key;
  options.minLines = lines;
  options.maxLines = lines > 1 ? lines + 1 : 1;
  options.onChanged = std::move(onChanged);
  auto* out = new VembaField(options, parent);
  out->editor()->setAccessibleName(label);
  return out;
}

// The check-circle line under the address while the pin belongs to it.
class PinnedLine : public QWidget {
public:
  // The text is painted, not held in a label, so the accessible name repeats it and the two must
  // be changed together.
  explicit PinnedLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("place-pinned"));
    setAccessibleRole(this, QAccessible::StaticText, QStringLiteral("Pinned on the map"));
    setFixedHeight(22);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    drawIcon(painter, QRectF(4, 3, 16, 16), QStringLiteral("check_circle"), p.success);
    painter.setFont(dmSans(13, 500));
    painter.setPen(p.ink);
    painter.drawText(QRect(26, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Pinned on the map"));
  }
};

}  // namespace

// A new place starts from a default Place, so adding and editing fill the fields by the same path.
// The saved address becomes the pinned text, which is why a place with coordinates opens pinned.
// pinnedFromDevice_ starts false in both cases, so a saved pin depends on the address text.
PlaceSheet::PlaceSheet(Container& container, std::optional<Place> initial, QWidget* parent)
    : QWidget(parent), editing_(initial.has_value()) {
  setObjectName(QStringLiteral("place-sheet"));
  const Place start = initial.value_or(Place());
  // A saved emoji outside the offered list is kept: no choice is marked, and the draft carries it
  // on until another is chosen.
  emoji_ = start.emoji.isEmpty() ? placeEmoji().first() : start.emoji;
  lat_ = start.lat;
  lng_ = start.lng;
  placeId_ = start.placeId;
  pinnedAddress_ = start.address;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PaletteText(editing_ ? QStringLiteral("Edit place") : QStringLiteral("Add a place"),
                                    {pageTitleStyle(this, 24).font(), role(&AppPalette::ink), 1.2, 1}, this));
  column->addWidget(verticalGap(16, this));

  auto* choices = new QWidget(this);
  choices->setObjectName(QStringLiteral("place-emoji"));
  setAccessibleRole(choices, QAccessible::Grouping, QStringLiteral("Emoji"));
  auto* flow = new FlowLayout(choices, 6, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < placeEmoji().size(); ++i) {
    auto* choice = new EmojiChoice(placeEmoji()[i], spokenEmoji(i), choices);
    const QString emoji = placeEmoji()[i];
    connect(choice, &QAbstractButton::clicked, this, [this, emoji] { chooseEmoji(emoji); });
    flow->addWidget(choice);
    choices_.append(choice);
  }
  column->addWidget(choices);
  column->addWidget(verticalGap(16, this));

  label_ = placeField(QStringLiteral("Label"), QStringLiteral("Home, Office, Gym…"), QStringLiteral("place-label"), 1, this,
                 [this](const QString&) { reevaluate(); });
  label_->setText(start.label);
  column->addWidget(label_);
  column->addWidget(verticalGap(14, this));

  column->addWidget(new AddressSearch(container, [this](const PickedAddress& a) { picked(a); }, this));
  column->addWidget(verticalGap(14, this));

  address_ = placeField(QStringLiteral("Address"), QStringLiteral("Flat, street and landmark"),
                   QStringLiteral("place-address"), 2, this, [this](const QString&) { reevaluate(); });
  address_->setText(start.address);
  column->addWidget(address_);
  pinnedLine_ = new PinnedLine(this);
  column->addWidget(pinnedLine_);
  column->addWidget(verticalGap(12, this));

  auto* areaCity = new QHBoxLayout;
  areaCity->setSpacing(10);
  area_ = placeField(QStringLiteral("Area"), QStringLiteral("Ashok Nagar"), QStringLiteral("place-area"), 1, this);
  area_->setText(start.area);
  city_ = placeField(QStringLiteral("City"), QStringLiteral("Bengaluru"), QStringLiteral("place-city"), 1, this);
  city_->setText(start.city);
  areaCity->addWidget(area_, 1);
  areaCity->addWidget(city_, 1);
  column->addLayout(areaCity);
  column->addWidget(verticalGap(12, this));

  note_ = placeField(QStringLiteral("Note"), QStringLiteral("Use Gate 2 and call security."), QStringLiteral("place-note"),
                1, this);
  note_->setText(start.note);
  column->addWidget(note_);
  column->addWidget(verticalGap(16, this));

  auto* defaultRow = new QHBoxLayout;
  defaultRow->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new PaletteText(QStringLiteral("Use as my default"), {dmSans(15, 500), role(&AppPalette::ink), 0, 1}, this));
  texts->addWidget(new PaletteText(QStringLiteral("Vemba delivers here unless you say otherwise."),
                                   {dmSans(13), role(&AppPalette::muted), 1.35, 0}, this));
  defaultRow->addLayout(texts, 1);
  default_ = new ToggleSwitch(this);
  default_->setObjectName(QStringLiteral("place-default"));
  default_->setAccessibleName(QStringLiteral("Use as my default"));
  default_->setOn(start.isDefault);
  defaultRow->addWidget(default_, 0, Qt::AlignVCenter);
  column->addLayout(defaultRow);
  column->addWidget(verticalGap(20, this));

  PillOptions pill;
  save_ = new InkPill(editing_ ? QStringLiteral("Save changes") : QStringLiteral("Save place"), [this] { save(); }, pill,
                      this);
  save_->setObjectName(QStringLiteral("place-save"));
  column->addWidget(save_);
  // The first run that gets past the save_ check. It must stay after save_ is created, or the
  // starting emoji would be unmarked and the pin line and button would keep their initial state.
  reevaluate();
}

// lat_ speaks for both coordinates because they are set together. It is tested for presence, not
// value, so a latitude of 0 still counts. The text comparison ignores spaces at either end: "12
// Main Road " still matches "12 Main Road", but "12 Main Rd" does not.
bool PlaceSheet::pinned() const {
  if (!lat_) return false;
  if (pinnedFromDevice_) return true;
  return address_->text().trimmed() == pinnedAddress_.trimmed();
}

PlaceDraft PlaceSheet::draft() const {
  PlaceDraft d;
  d.emoji = emoji_;
  d.label = label_->text();
  d.address = address_->text();
  d.area = area_->text();
  d.city = city_->text();
  d.note = note_->text();
  d.isDefault = default_->isChecked();
  // Coordinates and placeId go into the draft together or not at all, so an address never carries
  // a pin that belongs to other text. The members keep their values meanwhile, which is what lets
  // retyped text restore the pin.
  if (pinned()) {
    d.lat = lat_;
    d.lng = lng_;
    d.placeId = placeId_;
  }
  return d;
}

// Empty parts of the picked address leave what the user typed in place, while the coordinates and
// placeId are always replaced.
void PlaceSheet::picked(const PickedAddress& address) {
  if (!address.address.isEmpty()) address_->setText(address.address);
  if (!address.area.isEmpty()) area_->setText(address.area);
  if (!address.city.isEmpty()) city_->setText(address.city);
  lat_ = address.lat;
  lng_ = address.lng;
  placeId_ = address.placeId;
  // Read back from the field after it was set, not from the argument: when the picked address is
  // empty, the pin then belongs to the text already there.
  pinnedAddress_ = address_->text();
  // A placeId that is present but empty still means a search result; just a missing one marks the
  // device's position.
  pinnedFromDevice_ = !address.placeId.has_value();
  reevaluate();
}

void PlaceSheet::chooseEmoji(const QString& emoji) {
  emoji_ = emoji;
  reevaluate();
}

void PlaceSheet::reevaluate() {
  // Before the fields exist (their first text is set while the sheet is built).
  if (!save_) return;
  for (EmojiChoice* choice : choices_) choice->setChosen(choice->emoji() == emoji_);
  pinnedLine_->setVisible(pinned());
  save_->setEnabled(draft().isValid());
}

void PlaceSheet::save() {
  // Repeats the test behind the button's enabled state, so an invalid draft cannot close the sheet
  // however save() is reached.
  if (!draft().isValid()) return;
  if (auto* route = ModalRoute::of(this)) route->close(QVariant::fromValue(draft()));
}

QCoro::Task<std::optional<PlaceDraft>> showPlaceSheet(const QWidget* context, std::optional<Place> initial) {
  Container* container = &Container::of(context);
  // The place is captured by value and the container as a pointer, so the container must live at
  // least until the sheet has been built.
  std::function<QWidget*()> content = [container, initial] { return new PlaceSheet(*container, initial); };
  const std::optional<QVariant> result = co_await showVembaSheet(context, content);
  // Without this test, value() would turn a result of another type into a default draft, and a
  // dismissed sheet could look like a saved one.
  if (!result || !result->canConvert<PlaceDraft>()) co_return std::nullopt;
  co_return result->value<PlaceDraft>();
}

}  // namespace vemba
#include "moc_place_sheet.cpp"
