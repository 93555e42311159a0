/*
 * Small helpers that pick and shorten the texts a browser run shows, and build its payment line;
 * they keep no state, and a missing text comes back as nullopt.
 */
#include "features/tasks/run/run_boundary.h"

#include "core/design/app_palette.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

int runRequestAt(const MessageList& messages) {
  for (int i = messages.size() - 1; i >= 0; --i)
    if (messages.at(i).role == MessageRole::user) return i;
  return -1;
}

std::optional<QString> narratedStep(const TaskStep& step) {
  if (step.action == QStringLiteral("done")) return std::nullopt;
  if (step.narration && !step.narration->trimmed().isEmpty()) return step.narration->trimmed();
  return std::nullopt;
}

std::optional<QString> lastTimelineText(const QList<Message>& activity, const std::optional<TaskSnapshot>&) {
  if (activity.isEmpty()) return std::nullopt;
  return narrateActivity(activity.last().text, activity.last().title);
}

// The last word is dropped even when the cut falls right after it, then trailing punctuation goes.
// "Book a table, please" with max 14 becomes "Book a table, ", then "Book a table,", then "Book a
// table…". A first word longer than max has no space to cut at and is split. The "…" comes on top,
// so the result can reach max + 1 characters.
QString trimmedAtWord(const QString& text, int max) {
  QString t = text.simplified();
  if (t.size() <= max) return t;
  t = t.left(max);
  const int space = t.lastIndexOf(u' ');
  if (space > 0) t = t.left(space);
  while (!t.isEmpty() && QStringLiteral(" ,.;:!?-").contains(t.back())) t.chop(1);
  return t + QStringLiteral("…");
}

QWidget* makePaymentBlock(const PaymentRequest& payment, QWidget* parent) {
  QString text = payment.total ? QStringLiteral("Total ") + *payment.total : QStringLiteral("Payment ready");
  if (!payment.site.isEmpty()) text += QStringLiteral(" · ") + payment.site;
  auto* block = new PaletteText(text, {dmSans(14, 600), role(&AppPalette::ink), 1.3, 2}, parent);
  block->setObjectName(QStringLiteral("payment-block"));
  return block;
}

}  // namespace vemba
