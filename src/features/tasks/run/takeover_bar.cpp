/*
 * Builds the controls with which the user drives the task's browser: a text field with a send
 * button, and Back, Enter and Hand back. A press does not call the API directly but adds a closure
 * to the TaskInputQueue. The queue's busy signal comes back to setBusy(), which turns the buttons
 * off and on. The bar neither creates nor deletes the queue, which must not be null and has to
 * live as long as the bar can be used.
 */
#include "features/tasks/run/takeover_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/widgets/icon_tap.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/tasks/data/tasks_api.h"
#include "features/tasks/run/task_input_queue.h"

namespace vemba {

TakeoverBar::TakeoverBar(QString taskId, std::shared_ptr<TasksApi> api, TaskInputQueue* queue, QWidget* parent)
    : QWidget(parent), taskId_(std::move(taskId)), api_(std::move(api)), queue_(queue) {
  setObjectName(QStringLiteral("takeover-bar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(10);
  auto* note = new PaletteText(
      QStringLiteral("You have the browser. Tap the page, drag to scroll, type below. Hand it back when you’re done."),
      {dmSans(13), role(&AppPalette::muted), 1.35, 0}, this);
  column->addWidget(note);

  auto* typing = new QHBoxLayout;
  typing->setSpacing(8);
  VembaField::Options options;
  options.hint = QStringLiteral("Type here, then send");
  options.key = QStringLiteral("takeover-field");
  auto* box = new VembaField(options, this);
  field_ = qobject_cast<QLineEdit*>(box->editor());
  // The cast gives null when the editor isn't a QLineEdit; type() then does nothing.
  if (field_) {
    field_->setAccessibleName(QStringLiteral("Type here, then send"));
    // Return sends the text and then an Enter key, while the send button sends the text alone.
    connect(field_, &QLineEdit::returnPressed, this, [this] { type(true); });
  }
  typing->addWidget(box, 1);
  send_ = new IconTap(QStringLiteral("send"), QStringLiteral("Type it"), [this] { type(false); }, this);
  send_->setObjectName(QStringLiteral("takeover-send"));
  typing->addWidget(send_);
  column->addLayout(typing);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  PillOptions small;
  small.height = 40;
  small.fontSize = 14;
  small.padding = QMargins(12, 0, 12, 0);
  back_ = new OutlinePill(
      QStringLiteral("Back"),
      [this] {
        // The closure takes copies instead of `this`, so it still works if the bar is gone by the
        // time the queue runs it; the shared pointer keeps the API alive until then.
        auto api = api_;
        const QString id = taskId_;
        queue_->add([api, id]() { return api->input(id, TaskInput::back()); });
      },
      small, this);
  back_->setObjectName(QStringLiteral("takeover-back"));
  enter_ = new OutlinePill(
      QStringLiteral("Enter"),
      [this] {
        auto api = api_;
        const QString id = taskId_;
        queue_->add([api, id]() { return api->input(id, TaskInput::enter()); });
      },
      small, this);
  enter_->setObjectName(QStringLiteral("takeover-enter"));
  handBack_ = new InkPill(
      QStringLiteral("Hand back"),
      [this] {
        auto api = api_;
        const QString id = taskId_;
        queue_->add([api, id]() { return api->handback(id); });
      },
      small, this);
  handBack_->setObjectName(QStringLiteral("takeover-hand-back"));
  buttons->addWidget(back_, 1);
  buttons->addWidget(enter_, 1);
  buttons->addWidget(handBack_, 2);
  column->addLayout(buttons);

  connect(queue_, &TaskInputQueue::busyChanged, this, [this](bool busy) { setBusy(busy); });
  // The signal tells of later changes, so a bar made while the queue is already busy has to read
  // the state once.
  setBusy(queue_->busy());
}

void TakeoverBar::setBusy(bool busy) {
  // The text field is not in the list, so the user can go on typing, and Return still adds to the
  // queue while it is busy.
  for (QAbstractButton* b : {send_, back_, enter_, handBack_}) b->setEnabled(!busy);
}

void TakeoverBar::type(bool thenEnter) {
  if (!field_) return;
  const QString text = field_->text();
  // Blank text adds nothing, not even the Enter that Return asks for. Trimming serves this test
  // alone: " hi " is sent with its spaces.
  if (text.trimmed().isEmpty()) return;
  field_->clear();
  auto api = api_;
  const QString id = taskId_;
  queue_->add([api, id, text]() { return api->input(id, TaskInput::type(text)); });
  // Added after the text as an entry of its own, so the key follows the typing in the queue.
  if (thenEnter) queue_->add([api, id]() { return api->input(id, TaskInput::enter()); });
}

}  // namespace vemba
#include "moc_takeover_bar.cpp"
