/*
 * Builds the form controls used on connection pages and paints most of them by hand from the
 * current palette. Setting a value from code is kept apart from a user's action: the setters do
 * not announce a change, while clicks and menu choices emit signals. Because the painting is
 * custom, state changes also have to refresh the accessible state. For times, parseHhmm() and
 * hhmm() convert between text and QTime, and pickTime() opens a sheet whose Set button closes the
 * modal route with the time that pickTime() then returns.
 */
#include "features/connections/presentation/widgets/form_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/ui/modal_route.h"
#include "core/widgets/glass_box.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/color_role.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {

constexpr int kSlideMs = 180;

class SwitchOption : public QAbstractButton {
public:
  SwitchOption(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    setProperty("focusRingRadius", 999);
  }
  // A plain flag with no repaint of its own. TwoWaySwitch writes it and must then call update()
  // and set the accessible state.
  bool selected = false;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    const QColor ink = selected ? p.onPrimary : p.ink;
    QFont font = dmSans(14, selected ? 600 : 500);
    // Space for the check mark: 18 pixels of icon and 4 of gap, reserved just for the selected
    // option.
    const int check = selected ? 22 : 0;
    // One line that shrinks to fit.
    const int room = width() - 20 - check;
    // Shrinks by half points down to 9. Text that is still too wide is cut with an ellipsis when
    // drawn.
    while (font.pointSizeF() > 9 && QFontMetrics(font).horizontalAdvance(text()) > room)
      font.setPointSizeF(font.pointSizeF() - 0.5);
    const int textWidth = qMin(room, QFontMetrics(font).horizontalAdvance(text()));
    // Check mark and label are centred together. In a selected option 200 wide with a 60 pixel
    // label, the icon starts at (200 - 60 - 22) / 2 = 59 and the text at 81.
    const int left = (width() - textWidth - check) / 2;
    if (selected) drawIcon(painter, QRectF(left, (height() - 18) / 2.0, 18, 18), QStringLiteral("check"), ink);
    painter.setFont(font);
    painter.setPen(ink);
    // The extra pixel keeps a label that fits exactly from being elided through rounding.
    painter.drawText(QRect(left + check, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, textWidth + 1));
  }
};


}  // namespace

// --- FormCard, labels, divider ---

FormCard::FormCard(QWidget* parent) : QWidget(parent) {
  // Rows of the form belong in column_, the layout inside the glass. The outer layout holds just
  // the GlassBox, whose margins give the padding, so column_ has none.
  auto* inner = new QWidget;
  column_ = new QVBoxLayout(inner);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new GlassBox(inner, 24, QMargins(16, 16, 16, 16), 24, nullptr, this));
}

QWidget* fieldLabel(const QString& text, QWidget* parent) {
  return new SectionCaps(text, QMargins(4, 6, 0, 0), 0.12, parent);
}

RoundedBox::RoundedBox(std::function<QColor(const AppPalette&)> fill, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius) {}

void RoundedBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The colour is asked for on each paint, so a palette change shows at the next repaint. fill_ is
  // called without a check, so callers have to supply a function.
  painter.setBrush(fill_(AppPalette::of(this)));
  painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

Hairline::Hairline(qreal alpha, QWidget* parent) : QWidget(parent), alpha_(alpha) { setFixedHeight(1); }

void Hairline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), withAlpha(AppPalette::of(this).hairline, alpha_));
}

QWidget* orDivider(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* across = new QHBoxLayout(row);
  across->setContentsMargins(0, 4, 0, 4);
  across->setSpacing(10);
  // Both lines have stretch 1 and share the spare width equally, which keeps the word in the
  // middle.
  across->addWidget(new Hairline(1.0, row), 1);
  across->addWidget(new PaletteText(QStringLiteral("or"), {dmSans(12), role(&AppPalette::muted)}, row));
  across->addWidget(new Hairline(1.0, row), 1);
  return row;
}

// --- TwoWaySwitch ---

TwoWaySwitch::TwoWaySwitch(QPair<QString, QString> labels, int selected, QWidget* parent)
    : QWidget(parent), selected_(selected == 1 ? 1 : 0), slide_(new AnimationController(Duration(kSlideMs), this)) {
  // The options are transparent children lying over the switch. The parent paints the track and
  // the moving fill, then each option paints its label on top.
  auto* across = new QHBoxLayout(this);
  across->setContentsMargins(4, 4, 4, 4);
  across->setSpacing(4);
  const QString names[2] = {labels.first, labels.second};
  for (int i = 0; i < 2; ++i) {
    auto* option = new SwitchOption(names[i], this);
    option->setObjectName(QStringLiteral("two-way-%1").arg(i));
    option->setMinimumHeight(36);
    option->selected = i == selected_;
    setAccessibleRole(option, QAccessible::Button, names[i]);
    setAccessibleChecked(option, i == selected_);
    // The selection changes before the signal, so listeners already see the new state. chosen is
    // emitted even when the user clicks the option that is already selected.
    connect(option, &QAbstractButton::clicked, this, [this, i] {
      setSelected(i);
      emit chosen(i);
    });
    across->addWidget(option, 1);
    options_[i] = option;
  }
  setFixedHeight(44);
  // The fill is painted by this widget, so each step of the animation has to ask for a repaint.
  connect(slide_, &AnimationController::valueChanged, this, [this] { update(); });
}

// An index other than 1 means the first option, the same rule as in the constructor and
// setSelected(), so the array is never read out of range.
QAbstractButton* TwoWaySwitch::option(int index) const { return options_[index == 1 ? 1 : 0]; }

// Moves the selection without emitting chosen, so code can call it without triggering the
// listeners of a user's click.
void TwoWaySwitch::setSelected(int index) {
  index = index == 1 ? 1 : 0;
  // Leaves early so that choosing the current option does not replay the slide.
  if (index == selected_) return;
  // The old index has to be saved before it is overwritten; paintEvent() starts the slide from it.
  from_ = selected_;
  selected_ = index;
  for (int i = 0; i < 2; ++i) {
    // The cast holds because the constructor fills options_ with SwitchOption objects and nothing
    // else here writes to it.
    static_cast<SwitchOption*>(options_[i])->selected = i == selected_;
    setAccessibleChecked(options_[i], i == selected_);
    options_[i]->update();
  }
  // Rewinds first, so a change made during a running slide starts a full new one.
  slide_->stop();
  slide_->setValue(0);
  slide_->forward();
}

void TwoWaySwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.sunken);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  // At rest the fill sits on the selected option, whatever from_ holds.
  const qreal t = slide_->isAnimating() ? slide_->curved() : 1.0;
  const QRectF a = options_[from_]->geometry();
  const QRectF b = options_[selected_]->geometry();
  // At a width of 208 the options are 98 wide and start at 4 and 106, so halfway through a slide
  // to the second one the fill starts at 55. Reading the geometry while painting keeps this right
  // after a resize.
  const QRectF fill(a.left() + (b.left() - a.left()) * t, b.top(), b.width(), b.height());
  painter.setBrush(p.primary);
  painter.drawRoundedRect(fill, fill.height() / 2, fill.height() / 2);
}

// --- PillDropdown ---

PillDropdown::PillDropdown(QWidget* parent) : QComboBox(parent) {
  setFixedHeight(48);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", 999);
  // activated comes from the user's choice, not from setCurrentIndex(), so filling the list never
  // looks like a pick. Choosing the current item again does emit picked.
  connect(this, &QComboBox::activated, this, [this](int index) {
    const QString item = itemText(index);
    if (!item.isEmpty()) emit picked(item);
  });
}

// Signals are blocked because clear() and addItems() change the current index on the way. A value
// that is not in the list gives index -1, which leaves nothing selected and the box without text.
void PillDropdown::setItems(const QStringList& items, const QString& value) {
  const QSignalBlocker quiet(this);
  clear();
  addItems(items);
  setCurrentIndex(int(items.indexOf(value)));
}

void PillDropdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(p.hairline, 1));
  painter.setBrush(p.card);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.setFont(dmSans(15));
  painter.setPen(isEnabled() ? p.ink : p.muted);
  // The text ends 48 pixels from the right edge and the arrow begins at 40, so 8 pixels always
  // separate them.
  const QRect textRect = rect().adjusted(20, 0, -48, 0);
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));
  drawIcon(painter, QRectF(width() - 40, (height() - 22) / 2.0, 22, 22), QStringLiteral("expand_more"), p.muted);
}

// --- TimeField ---

TimeField::TimeField(const QString& value, QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedHeight(48);
  setProperty("focusRingRadius", 16);
  setValue(value);
}

// The text is stored as given, without checking that it is a time. An empty value is painted as
// "--:--" but read out as "No time set", so both must change together.
void TimeField::setValue(const QString& value) {
  value_ = value;
  setAccessibleRole(this, QAccessible::Button, value.isEmpty() ? QStringLiteral("No time set") : value);
  update();
}

void TimeField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(p.hairline, 1));
  painter.setBrush(p.card);
  painter.drawRoundedRect(box, 16, 16);
  painter.setFont(dmSans(15));
  painter.setPen(value_.isEmpty() ? p.muted : p.ink);
  painter.drawText(rect().adjusted(16, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   value_.isEmpty() ? QStringLiteral("--:--") : value_);
  drawIcon(painter, QRectF(width() - 34, (height() - 20) / 2.0, 20, 20), QStringLiteral("schedule"), p.muted);
}

// --- CheckRow ---

CheckRow::CheckRow(const QString& label, bool value, QWidget* parent) : QAbstractButton(parent), label_(label) {
  setCheckable(true);
  setChecked(value);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", 16);
  setAccessibleRole(this, QAccessible::CheckBox, label);
  setAccessibleChecked(this, value);
  setMinimumHeight(48);
}

// The blocked signals keep a value set from code from looking like a user's toggle.
// nextCheckState() is not involved here, so the accessible state is set separately.
void CheckRow::setValue(bool value) {
  const QSignalBlocker quiet(this);
  setChecked(value);
  setAccessibleChecked(this, value);
  update();
}

// QAbstractButton calls this when the user clicks. The accessible state is refreshed after the
// base class has switched the button, and before clicked is emitted.
void CheckRow::nextCheckState() {
  QAbstractButton::nextCheckState();
  setAccessibleChecked(this, isChecked());
}

QSize CheckRow::sizeHint() const { return QSize(240, 48); }

void CheckRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.sunken);
  painter.drawRoundedRect(QRectF(rect()), 16, 16);
  painter.setFont(dmSans(15));
  painter.setPen(p.ink);
  const QRect textRect = rect().adjusted(16, 0, -52, 0);
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(label_, Qt::ElideRight, textRect.width()));
  const QRectF box(width() - 38, (height() - 22) / 2.0, 22, 22);
  painter.setPen(isChecked() ? Qt::NoPen : QPen(p.muted, 1.5));
  painter.setBrush(isChecked() ? p.primary : Qt::transparent);
  // The inset of 0.75 is half the 1.5 pen, so the outline of an unchecked box stays inside its 22
  // pixel square.
  painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
  if (isChecked()) drawIcon(painter, box.adjusted(2, 2, -2, -2), QStringLiteral("check"), p.onPrimary);
}

// --- time picking ---

std::optional<QTime> parseHhmm(const QString& text) {
  // Compiled once and reused. "07:30" matches and "7:30" does not; "24:00" fits the pattern but is
  // turned down by the validity test further on.
  static const QRegularExpression pattern(QStringLiteral(R"(^([0-9]{2}):([0-9]{2})$)"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QTime time(match.captured(1).toInt(), match.captured(2).toInt());
  // Two digits, a colon and two digits that are no time of day start the picker nowhere in particular.
  if (!time.isValid()) return std::nullopt;
  return time;
}

QString hhmm(QTime time) {
  // Pads both parts to two digits, so five past seven becomes "07:05", a form parseHhmm() reads
  // back. Expects a valid time.
  return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QChar(u'0')).arg(time.minute(), 2, 10, QChar(u'0'));
}

TimePickerSheet::TimePickerSheet(QTime start, QWidget* parent) : QWidget(parent), edit_(new QTimeEdit(start, this)) {
  setObjectName(QStringLiteral("time-picker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(new PaletteText(QStringLiteral("Pick a time"),
                                    {pageTitleStyle(this, 22).font(), role(&AppPalette::ink), 1.2, 1}, this));
  edit_->setObjectName(QStringLiteral("time-picker-field"));
  edit_->setDisplayFormat(QStringLiteral("HH:mm"));
  // Stepping past the end goes round: one hour up from 23 is 00.
  edit_->setWrapping(true);
  edit_->setAlignment(Qt::AlignCenter);
  // Arrow keys, the wheel and typing step the hours or minutes under the cursor.
  edit_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  edit_->setFrame(false);
  edit_->setStyleSheet(QStringLiteral("QTimeEdit { border: none; border-radius: 20px; padding: 6px 16px; }"));
  followPalette(edit_, {{QPalette::Base, role(&AppPalette::sunken)},
                        {QPalette::Text, role(&AppPalette::ink)},
                        {QPalette::Window, role(&AppPalette::sunken)}});
  edit_->setFont(dmSans(34, 500));
  edit_->setMinimumHeight(72);
  edit_->setProperty("focusRingRadius", 20);
  edit_->setAccessibleName(QStringLiteral("Time, hours and minutes"));
  column->addWidget(edit_);
  column->addWidget(new PaletteText(QStringLiteral("Type the time, or use the arrow keys or the wheel on the hours or minutes."),
                                    {dmSans(13), role(&AppPalette::muted), 1.4, 0}, this));
  auto* set = new InkPill(QStringLiteral("Set"), [this] {
    // Closing the route with the time is what ends the wait in pickTime(). Outside a modal route
    // the button does nothing.
    if (auto* route = ModalRoute::of(this)) route->close(QVariant::fromValue(time()));
  });
  set->setObjectName(QStringLiteral("time-picker-set"));
  column->addWidget(set);
  // Focus given to the sheet goes straight to the time field, so the user can type at once.
  setFocusProxy(edit_);
}

QTime TimePickerSheet::time() const { return edit_->time(); }

// The start time is captured by value for the factory, which lives in the coroutine's frame until
// the sheet has closed.
QCoro::Task<std::optional<QTime>> pickTime(const QWidget* context, QTime start) {
  std::function<QWidget*()> content = [start] { return new TimePickerSheet(start); };
  const std::optional<QVariant> result = co_await showVembaSheet(context, content);
  // A dismissed sheet and a result that cannot become a QTime both count as no choice, so callers
  // have a single empty case to handle.
  if (!result || !result->canConvert<QTime>()) co_return std::nullopt;
  co_return result->value<QTime>();
}

}  // namespace vemba
#include "moc_form_parts.cpp"
