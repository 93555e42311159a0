/*
 * Builds the cards that the forwarding set-up is made of: the status, the saved number, the code
 * with its buttons, and the question whether it worked. Each is filled once in its constructor
 * from the values passed in, so a new state means a new widget. The wording comes from static
 * functions that need no widget, and the constructors lay out what those return. User actions
 * leave through the callbacks handed in; the cards change no forwarding state themselves.
 */
#include "features/calls/presentation/forward_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/text/time_labels.h"
#include "core/ui/accessibility.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/text_button.h"

namespace vemba {

namespace {

// The shared background of the three card widgets. The inset of half a pixel puts the edge on
// pixel centres, so that a thin outline isn't cut at the border: a widget 100 wide gets a box from
// 0.5 to 99.5.
void paintRowCard(QWidget* widget) {
  const AppPalette& palette = AppPalette::of(widget);
  QPainter p(widget);
  p.setRenderHint(QPainter::Antialiasing);
  paintOutlinedBox(p, QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, palette.card, palette.hairline);
}

// The dot's state is fixed at construction, while its colour is looked up at each paint and so
// follows a change of theme.
class StatusDot9 : public QWidget {
public:
  StatusDot9(bool on, QWidget* parent) : QWidget(parent), on_(on) { setFixedSize(9, 9); }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? palette.success : palette.muted);
    p.drawEllipse(QRectF(rect()));
  }

private:
  bool on_;
};

class PhoneIcon : public QWidget {
public:
  explicit PhoneIcon(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawIcon(p, QRectF(rect()), QStringLiteral("phone"), AppPalette::of(this).muted);
  }
};

// Overrides whatever maxLines the given style holds. The style is taken by value, so the caller's
// own copy stays as it was.
PaletteText* wrapped(const QString& text, PaletteText::Style style, QWidget* parent) {
  style.maxLines = 0;
  return new PaletteText(text, style, parent);
}

}  // namespace

// ---- ForwardStatus

ForwardStatus::ForwardStatus(bool on, const std::optional<AnsweredCall>& lastAnswered, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("forward-status"));
  // The card has rounded corners, so the widget must not fill its rectangle: what lies behind
  // shows outside them.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  // The dot sits on the title's middle line.
  auto* dot = new QVBoxLayout;
  // The margin of 6 and half of the dot's 9 put its centre 10.5 below the top of the row. Another
  // title font or dot size needs another margin.
  dot->setContentsMargins(0, 6, 0, 0);
  dot->addWidget(new StatusDot9(on, this));
  dot->addStretch(1);
  row->addLayout(dot);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  auto* titleText = new PaletteText(title(on, lastAnswered), {dmSans(16, 600), role(&AppPalette::ink), 1.2, 1}, this);
  titleText->setObjectName(QStringLiteral("forward-status-title"));
  column->addWidget(titleText);
  auto* line = wrapped(text(on, lastAnswered), {dmSans(13), role(&AppPalette::muted), 1.45, 0}, this);
  line->setObjectName(QStringLiteral("forward-status-text"));
  column->addWidget(line);
  row->addLayout(column, 1);
  // A screen reader gets title and text as one sentence pair, such as "Off. Calls you miss ring
  // out as usual."
  setAccessibleRole(this, QAccessible::StaticText, titleText->text() + QStringLiteral(". ") + line->text());
}

QString ForwardStatus::title(bool on, const std::optional<AnsweredCall>& lastAnswered) {
  // Off wins over a last answered call, so a call from before the switch was turned off no longer
  // shows "Working".
  if (!on) return QStringLiteral("Off");
  return lastAnswered ? QStringLiteral("Working") : QStringLiteral("On");
}

QString ForwardStatus::text(bool on, const std::optional<AnsweredCall>& lastAnswered) {
  if (!on) return QStringLiteral("Calls you miss ring out as usual.");
  if (!lastAnswered)
    return QStringLiteral("Vemba answers the calls you don't pick up. Try it: ask someone to call you and let it ring.");
  // A call without a caller still gives a whole sentence: "Vemba last picked up a call for you,
  // ...".
  const QString caller = lastAnswered->caller.value_or(QStringLiteral("a call"));
  // The time is made local before it is labelled, so the label is worked out in the user's time
  // zone. It stands in the middle of a sentence, hence the lower case.
  return QStringLiteral("Vemba last picked up ") + caller + QStringLiteral(" for you, ") +
         ageLabel(lastAnswered->at.toLocalTime()).toLower() + QStringLiteral(".");
}

void ForwardStatus::paintEvent(QPaintEvent*) { paintRowCard(this); }

// ---- NumberLine

NumberLine::NumberLine(const QString& number, std::function<void()> onChange, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("forward-number-line"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 10, 12);
  row->setSpacing(12);
  row->addWidget(new PhoneIcon(this), 0, Qt::AlignVCenter);
  auto* text = new PaletteText(number, {dmSans(16), role(&AppPalette::ink), 1.3, 1}, this);
  text->setObjectName(QStringLiteral("forward-number-text"));
  // With the Ignored policy the number's own width doesn't count, so a long one can't push
  // "Change" out of the row; the stretch gives it the room left over.
  text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(text, 1, Qt::AlignVCenter);
  // Read before the move in the next statement, since a moved-from std::function may or may not
  // still be callable.
  const bool enabled = bool(onChange);
  change_ = new TextButton(QStringLiteral("Change"), role(&AppPalette::primary), 14, std::move(onChange), this);
  change_->setObjectName(QStringLiteral("forward-change"));
  change_->setAccessibleName(QStringLiteral("Change your number"));
  change_->setEnabled(enabled);
  row->addWidget(change_, 0, Qt::AlignVCenter);
}

void NumberLine::paintEvent(QPaintEvent*) { paintRowCard(this); }

// ---- KeypadCode

QStringList KeypadCode::lines(bool on, int ringSeconds, bool dial) {
  // The first entry is the explanation above the code, the others are the steps below the buttons;
  // the constructor relies on that split. For on, 20 seconds and no dialler there are four lines:
  // "The phone rings for 20 seconds, then Vemba picks up." and three numbered steps, the last
  // ending in "it's on".
  const QString after = on ? QStringLiteral("The phone rings for %1 seconds, then Vemba picks up.").arg(ringSeconds)
                           : QStringLiteral("Lines that say the setting was erased mean it is off.");
  QStringList out{(dial ? QStringLiteral("Tap Call on the sheet. ") : QString()) + after};
  if (dial) {
    out << QStringLiteral("Tap Call on the sheet that opened.")
        << QStringLiteral("If it is empty, paste this code into the keypad and call.");
  } else {
    // The + binds tighter than <<, so "on" or "off" becomes the end of the third step and not a
    // line of its own.
    out << QStringLiteral("1. Open the Phone app and go to Keypad")
        << QStringLiteral("2. Touch and hold the space above the numbers, then tap Paste")
        << QStringLiteral("3. Tap call, then come back when it says it's ") + (on ? QStringLiteral("on") : QStringLiteral("off"));
  }
  return out;
}

KeypadCode::KeypadCode(const QString& code, bool on, int ringSeconds, bool copied, std::function<void()> onCopy,
                       std::function<void()> onDial, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("keypad-code"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Whether there is a Dial button is settled here, before onDial is moved into it; the texts and
  // the layout below must agree on it.
  const bool dial = bool(onDial);
  const QStringList texts = lines(on, ringSeconds, dial);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  auto* explain = wrapped(texts.first(), {dmSans(13), role(&AppPalette::muted), 1.45, 0}, this);
  explain->setObjectName(QStringLiteral("keypad-explain"));
  column->addWidget(explain);
  column->addSpacing(12);

  auto* codeText = new QLabel(code, this);
  codeText->setObjectName(QStringLiteral("keypad-code-text"));
  codeText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Set after the interaction flags, because QLabel picks a focus policy of its own when those
  // change. Strong focus lets Tab reach the code, so it can be selected from the keyboard.
  codeText->setFocusPolicy(Qt::StrongFocus);
  QFont font = dmSans(20, 600);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  codeText->setFont(font);
  followPalette(codeText, {{QPalette::WindowText, role(&AppPalette::ink)}, {QPalette::Text, role(&AppPalette::ink)}});
  codeText->setAccessibleName(QStringLiteral("Code ") + code);
  column->addWidget(codeText);
  column->addSpacing(12);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // Both buttons are built from these options and so share the height of 40. Only the icon
  // differs, which is why it is set again before the copy button.
  PillOptions pill;
  pill.height = 40;
  if (dial) {
    pill.icon = QStringLiteral("phone");
    auto* dialButton = new InkPill(QStringLiteral("Dial"), std::move(onDial), pill, this);
    dialButton->setObjectName(QStringLiteral("keypad-dial"));
    dialButton->setAccessibleName(QStringLiteral("Dial"));
    buttons->addWidget(dialButton, 1);
  }
  pill.icon = copied ? QStringLiteral("check") : QStringLiteral("content_copy");
  auto* copy = new OutlinePill(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"), std::move(onCopy), pill, this);
  copy->setObjectName(QStringLiteral("keypad-copy"));
  copy->setAccessibleName(copied ? QStringLiteral("Copied") : QStringLiteral("Copy the code"));
  buttons->addWidget(copy, 1);
  column->addLayout(buttons);
  column->addSpacing(12);
  // Starts at 1, since the first text already stands above the code.
  for (int i = 1; i < texts.size(); ++i) {
    auto* step = wrapped(texts[i], {dmSans(14), role(&AppPalette::ink), 1.5, 0}, this);
    step->setObjectName(QStringLiteral("keypad-step"));
    column->addWidget(step);
  }
}

void KeypadCode::paintEvent(QPaintEvent*) { paintRowCard(this); }

// ---- ForwardConfirm

QString ForwardConfirm::text(bool on, bool copied, int ringSeconds) {
  // The lead is shown only when the code really is on the clipboard; otherwise there would be
  // nothing to paste.
  const QString lead = copied ? QStringLiteral("Paste the code into the keypad and call. ") : QString();
  if (on)
    return lead + QStringLiteral("When it says the setting was registered, tap Yes. The phone then rings for %1 seconds "
                                 "before Vemba picks up.")
                      .arg(ringSeconds);
  return lead + QStringLiteral("When it says the settings were erased (one line or several), tap Yes.");
}

ForwardConfirm::ForwardConfirm(bool on, bool copied, int ringSeconds, std::function<void(bool worked)> onAnswer,
                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("forward-confirmation"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* line = wrapped(text(on, copied, ringSeconds), {dmSans(14), role(&AppPalette::ink), 1.45, 0}, this);
  line->setObjectName(QStringLiteral("forward-confirm-text"));
  column->addWidget(line);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // Two buttons need the one callback, so it is moved into shared storage that lives as long as
  // either lambda. The lambdas hold only that, not this widget, and an empty callback makes both
  // taps do nothing.
  auto answer = std::make_shared<std::function<void(bool)>>(std::move(onAnswer));
  const QString yes = QStringLiteral("Yes, it's ") + (on ? QStringLiteral("on") : QStringLiteral("off"));
  auto* confirm = new InkPill(yes, [answer] { if (*answer) (*answer)(true); }, {}, this);
  confirm->setObjectName(QStringLiteral("forward-confirm"));
  confirm->setAccessibleName(yes);
  buttons->addWidget(confirm, 1);
  auto* failed = new OutlinePill(QStringLiteral("It didn't work"), [answer] { if (*answer) (*answer)(false); }, {}, this);
  failed->setObjectName(QStringLiteral("forward-failed"));
  failed->setAccessibleName(QStringLiteral("It didn't work"));
  buttons->addWidget(failed, 1);
  column->addLayout(buttons);
}

}  // namespace vemba
#include "moc_forward_views.cpp"
