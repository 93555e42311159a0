/*
 * Shows or hides the assistant's thinking line and reports a row height to match, so an idle row
 * shrinks to 1 pixel instead of leaving a gap.
 */
#include "features/conversations/presentation/thread/thread_status.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/curves.h"
#include "core/navigation/menu_visibility.h"
#include "core/text/time_labels.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/color_role.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/domain/intent_labels.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/round_icon_button.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

// ThreadStatus

ThreadStatus::ThreadStatus(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  line_ = new AssistantThinking(this);
  row->addWidget(line_, 1);
  line_->hide();
}

// The line is filled from the conversation, so thinking without one counts as not thinking. The
// line is filled before it is made visible, and updateGeometry() has the list measure the row
// again.
void ThreadStatus::show(const std::optional<Conversation>& conversation, bool thinking) {
  thinking_ = thinking && conversation.has_value();
  if (thinking_) line_->show(*conversation);
  line_->setVisible(thinking_);
  updateGeometry();
}

// The height is measured at the row's present width, so it may change after a resize; 60 is just a
// nominal width.
QSize ThreadStatus::sizeHint() const { return thinking_ ? QSize(60, heightForWidth(width())) : QSize(60, 1); }

int ThreadStatus::heightForWidth(int width) const {
  if (!thinking_) return 1;
  return layout()->totalHeightForWidth(width);
}

}  // namespace vemba
#include "moc_thread_status.cpp"
