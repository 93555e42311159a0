/*
 * Shows one conversation's state as a mascot, a loader and a line of text. The widget is built
 * with empty text and takes its content from show(), which reads the activity and status and
 * updates the parts from that one snapshot. textFor holds the wording rule apart from the widget,
 * so the line can be had without an instance.
 */
#include "features/conversations/presentation/widgets/assistant_thinking.h"

#include <QAccessible>
#include <QHBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/color_role.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/widget_paint.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

AssistantThinking::AssistantThinking(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-thinking"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  mascot_ = new VembaMascot(VembaPose::thinking, 36, true, this);
  // A fixed size keeps the mascot at its hint, so spare width goes to the text, the one item with
  // a stretch.
  mascot_->setFixedSize(mascot_->sizeHint());
  loader_ = new VembaLoader(20, std::nullopt, this);
  text_ = new PaletteText(QString(), PaletteText::Style{dmSans(14), role(&AppPalette::muted), 1.35, 2}, this);
  row->addWidget(mascot_, 0, Qt::AlignVCenter);
  row->addWidget(loader_, 0, Qt::AlignVCenter);
  row->addWidget(text_, 1, Qt::AlignVCenter);
}

// A non-blank activity wins over the status: a waiting conversation with an activity shows that
// activity narrated, and "Waiting for you" appears just when the activity is missing or blank.
QString AssistantThinking::textFor(const Conversation& conversation) {
  const QString activity = conversation.activity.value_or(QString()).trimmed();
  if (!activity.isEmpty()) return narrateStatus(activity);
  return conversation.status == ConversationStatus::waiting ? QStringLiteral("Waiting for you")
                                                            : QStringLiteral("Vemba is thinking…");
}

// This overload hides QWidget::show() and does not make the widget visible; it only refreshes the
// content.
void AssistantThinking::show(const Conversation& conversation) {
  waiting_ = conversation.status == ConversationStatus::waiting;
  const QString activity = conversation.activity.value_or(QString()).trimmed();
  // A blank activity is passed as none, so the pose follows the same trimming rule as the text.
  mascot_->setPose(VembaPose::forActivity(activity.isEmpty() ? std::nullopt : std::optional(activity), waiting_));
  mascot_->setBob(!waiting_);
  loader_->setVisible(!waiting_);
  const QString line = textFor(conversation);
  // Compared before setText, since afterwards the two would be equal and no change would be
  // announced.
  const bool changed = line != text_->text();
  text_->setText(line);
  text_->setColor(role(waiting_ ? &AppPalette::ink : &AppPalette::muted));
  setAccessibleName(QStringLiteral("Vemba: ") + line);
  if (changed && QAccessible::isActive()) {
    // A live region: a new activity is read out without the user moving to it.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QString AssistantThinking::text() const { return text_->text(); }

}  // namespace vemba
#include "moc_assistant_thinking.cpp"
