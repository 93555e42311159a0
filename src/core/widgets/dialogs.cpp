/*
 * Runs the question, text, time and date dialogs as coroutines. Each fills a DialogBody, calls
 * finishLayout(), shows it through ModalRoute and waits for the value it closes with. Buttons and
 * key handlers don't return answers themselves: they look up the route from the body and close it
 * with a QVariant. After the wait, each function turns that value, or its absence, into its own
 * result type.
 */
#include "core/widgets/dialogs.h"

#include <functional>

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "core/design/app_theme.h"
#include "core/ui/modal_route.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {

QPushButton* textButton(const QString& label, bool destructive, QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  button->setProperty("variant", QStringLiteral("text"));
  if (destructive) button->setProperty("destructive", true);
  button->setCursor(Qt::PointingHandCursor);
  // Inside a QDialog, push buttons are auto-default and Enter in a field could press one. Turned
  // off, Enter is left to the fields' own handlers.
  button->setAutoDefault(false);
  return button;
}

// The body of a dialog: title, content and a row of actions at the end, with the dialog's insets.
class DialogBody : public QWidget {
public:
  explicit DialogBody(const QString& title) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(24, 24, 24, 20);
    layout_->setSpacing(0);
    auto* heading = new StyledText(title, AppTheme::of(this).dialogTitle, &AppPalette::ink, this);
    heading->setObjectName(QStringLiteral("dialog-title"));
    layout_->addWidget(heading);
    // Kept out of layout_ until finishLayout(), so that content added in the meantime ends up
    // above the buttons. The leading stretch pushes them to the end of the row, in the order they
    // were added.
    actions_ = new QHBoxLayout();
    actions_->setSpacing(8);
    actions_->addStretch(1);
  }

  void addContent(QWidget* content) {
    layout_->addSpacing(16);
    layout_->addWidget(content);
  }

  QPushButton* addAction(const QString& label, bool destructive = false) {
    auto* button = textButton(label, destructive, this);
    actions_->addWidget(button);
    return button;
  }

  // Call once, after the last addContent(): it places the button row, which then belongs to
  // layout_.
  void finishLayout() {
    layout_->addSpacing(20);
    layout_->addLayout(actions_);
  }

  bool hasHeightForWidth() const override { return true; }
  // Lets a child whose height depends on its width be measured at the width the dialog really
  // gets.
  int heightForWidth(int width) const override { return layout_->totalHeightForWidth(width); }
  // The dialog asks for this width (the window may give less).
  void setPreferredWidth(int width) { preferredWidth_ = width; }
  // The preferred width can only widen the dialog; at its default of 0 the layout's own hint
  // stands.
  QSize sizeHint() const override {
    const QSize hint = QWidget::sizeHint();
    return {std::max(hint.width(), preferredWidth_), hint.height()};
  }

private:
  int preferredWidth_ = 0;
  QVBoxLayout* layout_;
  QHBoxLayout* actions_;
};

// A multi-line field whose Enter submits (the "done" action); Shift+Enter breaks the line.
class PromptEdit : public QPlainTextEdit {
public:
  explicit PromptEdit(std::function<void()> onSubmit) : onSubmit_(std::move(onSubmit)) {}

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ShiftModifier)) {
      // Returning before the base class keeps the line break out of the text. The callback may
      // close the dialog, so nothing touches the field after it.
      event->accept();
      onSubmit_();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

private:
  std::function<void()> onSubmit_;
};

// "  Tea " gives "Tea"; a text of spaces only gives nothing, the same as a cancelled dialog.
std::optional<QString> trimmedOrNothing(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace

// The strings are taken by value because a coroutine's references could dangle once it is
// suspended. The context is a plain pointer and is not used here after the wait.
QCoro::Task<bool> confirm(const QWidget* context, QString actionLabel, QString title, std::optional<QString> message,
                          bool destructive) {
  auto* body = new DialogBody(title);
  if (message) {
    auto* text = new StyledText(*message, AppTheme::of(context).text.bodyMedium, &AppPalette::muted, body);
    text->setObjectName(QStringLiteral("dialog-message"));
    body->addContent(text);
  }
  QPushButton* cancel = body->addAction(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("dialog-cancel"));
  QPushButton* action = body->addAction(actionLabel, destructive);
  action->setObjectName(QStringLiteral("dialog-action"));
  body->finishLayout();
  // Using body as the connection's context drops the handler when the body is destroyed. The route
  // is looked up at click time and may be null.
  QObject::connect(cancel, &QPushButton::clicked, body, [body] {
    if (auto* route = ModalRoute::of(body)) route->close(false);
  });
  QObject::connect(action, &QPushButton::clicked, body, [body] {
    if (auto* route = ModalRoute::of(body)) route->close(true);
  });
  const std::optional<QVariant> result = co_await ModalRoute::show(context, body, ModalRoute::Kind::dialog);
  // No value means the dialog was dismissed, and counts as false just like Cancel.
  co_return result.has_value() && result->toBool();
}

QCoro::Task<std::optional<QString>> promptText(const QWidget* context, QString initialText, QString title,
                                               int maxLines) {
  // Zero or a negative count is treated as a single-line field.
  maxLines = std::max(1, maxLines);
  auto* body = new DialogBody(title);
  QWidget* field = nullptr;
  std::function<QString()> read;
  auto submit = [body](const QString& text) {
    if (auto* route = ModalRoute::of(body)) route->close(text);
  };
  if (maxLines == 1) {
    auto* edit = new QLineEdit(initialText, body);
    // Wide enough for the text where the window allows, and showing its start: a field scrolled to the end
    // hides the first letters. All of it is selected, for typing over.
    const QMargins insets = body->layout()->contentsMargins();
    // A text 200 px wide asks for 200 + 48 + 24 + 24 = 296 px.
    body->setPreferredWidth(QFontMetrics(dmSans(16)).horizontalAdvance(initialText) + 48 + insets.left() +
                            insets.right());
    // Going to the end and then selecting back to the start leaves the cursor, and so the visible
    // part, at the beginning. selectAll() would leave it at the end.
    edit->end(false);
    edit->home(true);
    QObject::connect(edit, &QLineEdit::returnPressed, body, [edit, submit] { submit(edit->text()); });
    read = [edit] { return edit->text(); };
    field = edit;
  } else {
    // The callback finds the field through the body because the pointer being initialised here has
    // no value yet to capture. It relies on the setParent() call below.
    auto* edit = new PromptEdit([body, submit] {
      if (auto* e = body->findChild<QPlainTextEdit*>()) submit(e->toPlainText());
    });
    edit->setParent(body);
    edit->setPlainText(initialText);
    edit->setTabChangesFocus(true);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    // The line count sets the visible height, not a limit on what can be typed: 3 lines of 20 px
    // give 80 px, and longer text scrolls.
    edit->setFixedHeight(lineHeight * maxLines + 20);
    read = [edit] { return edit->toPlainText(); };
    field = edit;
  }
  field->setObjectName(QStringLiteral("prompt-field"));
  body->addContent(field);
  QPushButton* cancel = body->addAction(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("dialog-cancel"));
  QPushButton* save = body->addAction(QStringLiteral("Save"));
  save->setObjectName(QStringLiteral("dialog-action"));
  body->finishLayout();
  QObject::connect(cancel, &QPushButton::clicked, body, [body] {
    // Cancel closes with an invalid QVariant, which keeps it apart from an empty text that was
    // saved.
    if (auto* route = ModalRoute::of(body)) route->close(QVariant());
  });
  QObject::connect(save, &QPushButton::clicked, body, [read, submit] { submit(read()); });

  // A QCoro task starts running when called, so the dialog is already being shown when the field
  // takes the focus. Awaiting it right here would put off the focus until the dialog had closed.
  auto shown = ModalRoute::show(context, body, ModalRoute::Kind::dialog);
  if (field) field->setFocus();
  const std::optional<QVariant> result = co_await std::move(shown);
  if (!result || !result->isValid()) co_return std::nullopt;
  co_return trimmedOrNothing(result->toString());
}

namespace {

// Enter (or Return) in the time field chooses the time, as the dialog's "OK" does.
class TimeField : public QTimeEdit {
public:
  TimeField(QTime time, std::function<void()> onSubmit) : QTimeEdit(time), onSubmit_(std::move(onSubmit)) {}

protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Modifiers are not checked, so unlike in PromptEdit, Shift+Enter submits too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      onSubmit_();
      return;
    }
    QTimeEdit::keyPressEvent(event);
  }

private:
  std::function<void()> onSubmit_;
};

// The picker dialogs' common end: Cancel and OK under `field`, shown over `context`, the field focused;
// what the dialog closed with (nothing on Cancel, Escape or a click outside).
QCoro::Task<std::optional<QVariant>> showPicker(const QWidget* context, DialogBody* body, QWidget* field,
                                                std::function<void()> choose) {
  body->addContent(field);
  QPushButton* cancel = body->addAction(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("dialog-cancel"));
  QPushButton* ok = body->addAction(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("dialog-action"));
  body->finishLayout();
  QObject::connect(cancel, &QPushButton::clicked, body, [body] {
    // The caller then gets an optional that does hold a value, but an invalid QVariant, so testing
    // the optional alone is not enough to detect Cancel.
    if (auto* route = ModalRoute::of(body)) route->close(QVariant());
  });
  QObject::connect(ok, &QPushButton::clicked, body, std::move(choose));
  auto shown = ModalRoute::show(context, body, ModalRoute::Kind::dialog);
  field->setFocus();
  co_return co_await std::move(shown);
}

}  // namespace

QString timeOfDayFormat() {
  QString format = QLocale().timeFormat(QLocale::ShortFormat);
  // Removes the seconds together with the separator before them: "HH:mm:ss" becomes "HH:mm" and
  // "HH.mm.ss" becomes "HH.mm". A format without seconds is unchanged.
  static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
  format.remove(seconds);
  return format.trimmed();
}

QCoro::Task<std::optional<QTime>> pickTimeOfDay(const QWidget* context, QTime initial, QString title) {
  auto* body = new DialogBody(title);
  // Looks the field up when called, since the field is created afterwards with this very callback.
  // Enter and OK both go through it.
  auto choose = [body] {
    auto* field = body->findChild<QTimeEdit*>();
    if (auto* route = ModalRoute::of(body); route && field) route->close(QVariant::fromValue(field->time()));
  };
  // An invalid starting time opens the dialog at 8:00.
  auto* field = new TimeField(initial.isValid() ? initial : QTime(8, 0), choose);
  field->setParent(body);
  field->setObjectName(QStringLiteral("time-field"));
  field->setDisplayFormat(timeOfDayFormat());
  // Stepping the hour up from 23 goes on to 0 instead of stopping.
  field->setWrapping(true);
  field->setAlignment(Qt::AlignCenter);
  field->setButtonSymbols(QAbstractSpinBox::NoButtons);
  field->setFrame(false);
  field->setStyleSheet(QStringLiteral("QTimeEdit { border: none; border-radius: 18px; padding: 4px 16px; }"));
  followPalette(field, {{QPalette::Base, role(&AppPalette::sunken)},
                        {QPalette::Text, role(&AppPalette::ink)},
                        {QPalette::Window, role(&AppPalette::sunken)}});
  field->setFont(dmSans(28, 500));
  // Same value as the border radius in the style sheet above; change the two together.
  field->setProperty("focusRingRadius", 18);
  field->setAccessibleName(title);
  field->setAccessibleDescription(QStringLiteral("Type the time, or use the arrow keys or the wheel on its parts."));
  field->setMinimumHeight(60);
  const std::optional<QVariant> result = co_await showPicker(context, body, field, choose);
  // Three ways to have no time: dismissed without a value, Cancel's invalid QVariant, which does
  // not convert, and an invalid time.
  if (!result || !result->canConvert<QTime>() || !result->value<QTime>().isValid()) co_return std::nullopt;
  co_return result->value<QTime>();
}

QCoro::Task<std::optional<QDate>> pickDate(const QWidget* context, QDate initial, QDate first, QDate last, QString title) {
  auto* body = new DialogBody(title);
  auto* calendar = new QCalendarWidget(body);
  calendar->setObjectName(QStringLiteral("date-picker"));
  calendar->setDateRange(first, last);
  // std::clamp needs first <= last. With a range of 10 to 20 March, 5 March opens at the 10th; an
  // invalid date sorts before real ones and opens at first.
  calendar->setSelectedDate(std::clamp(initial, first, last));
  calendar->setGridVisible(false);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setFirstDayOfWeek(Qt::Monday);
  calendar->setFont(dmSans(14));
  calendar->setAccessibleName(title);
  calendar->setProperty("focusRingRadius", 12);
  auto choose = [body, calendar] {
    if (auto* route = ModalRoute::of(body)) route->close(QVariant::fromValue(calendar->selectedDate()));
  };
  // Enter or a double click on a date chooses it at once; a single click only moves the selection,
  // which OK then reads.
  QObject::connect(calendar, &QCalendarWidget::activated, body, choose);
  const std::optional<QVariant> result = co_await showPicker(context, body, calendar, choose);
  if (!result || !result->canConvert<QDate>() || !result->value<QDate>().isValid()) co_return std::nullopt;
  co_return result->value<QDate>();
}

}  // namespace vemba
