/*
 * Turns a message card into a browser approval and draws it. browserApprovalOf gathers the card's
 * fields for the domain rule, and its result feeds BrowserApprovalCard, which stacks caption,
 * question, details and rules in a CardFrame. The card's status picks between two looks at
 * construction: pending has the clay border, the note and the actions, and otherwise a status chip
 * stands in the header and the actions are left out. Choices go out through resolve, edits through
 * edit.
 */
#include "features/conversations/presentation/widgets/browser_approval_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/widgets/approval_actions.h"
#include "features/conversations/presentation/widgets/card_frame.h"
#include "features/conversations/presentation/widgets/card_parts.h"
#include "features/conversations/presentation/widgets/icon_glyph.h"

namespace vemba {

// The target stays empty for a card without an action; the page address, detail, task id and title
// are still handed on, and the domain rule decides from them. An empty result means the card is
// not a browser approval.
std::optional<BrowserApproval> browserApprovalOf(const MessageCard& card, const std::optional<QString>& pageAddress) {
  std::optional<BrowserActionTarget> target;
  if (card.action) target = BrowserActionTarget{card.action->host, card.action->url};
  return browserApproval(target, pageAddress, card.detail, card.taskId, card.title);
}

// ---- BrowserApprovalCard

BrowserApprovalCard::BrowserApprovalCard(const MessageCard& card, BrowserApproval approval,
                                         std::function<void(CardChoice)> resolve, bool busy, std::function<void()> edit,
                                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("browser-approval"));
  // Lets the height follow the width, as the wrapped question and rules need; heightForWidth below
  // supplies the number.
  cardHeightForWidth(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  const bool pending = card.status == CardStatus::pending;
  auto* frame = new CardFrame(pending ? role(&AppPalette::clay) : role(&AppPalette::hairline));
  QVBoxLayout* body = frame->column();

  auto* caption = new QWidget();
  auto* captionRow = new QHBoxLayout(caption);
  captionRow->setContentsMargins(0, 0, 0, 0);
  captionRow->setSpacing(8);
  captionRow->addWidget(pending ? new IconGlyph(QStringLiteral("pause_circle"), role(&AppPalette::clay), 18)
                                : new IconGlyph(QStringLiteral("public"), role(&AppPalette::muted), 18));
  auto* captionText = new PaletteText(
      pending ? QStringLiteral("WAITING FOR YOU") : QStringLiteral("VEMBA · BROWSING"),
      PaletteText::Style{dmSans(11, 600, 11 * 0.12), pending ? role(&AppPalette::ink) : role(&AppPalette::muted)});
  captionText->setObjectName(QStringLiteral("browser-approval-caption"));
  captionRow->addWidget(captionText, 1);
  // A pending card gets no chip because its caption already says it is waiting.
  body->addWidget(cardHeaderRow(caption, pending ? nullptr : new CardStatusChip(card)));

  // The fallback is chosen after the cleanup, so a question that readableTitle reduces to nothing
  // still leaves the card with something to answer.
  QString question = readableTitle(approval.question);
  if (question.isEmpty()) question = QStringLiteral("Go ahead?");
  auto* questionText = cardText(question, 17, 600, role(&AppPalette::ink));
  questionText->setObjectName(QStringLiteral("card-title"));
  body->addWidget(questionText);
  // The note belongs to the open decision, so it is dropped once the card is no longer pending.
  if (pending) {
    const QString note = readableText(approval.note).trimmed();
    if (!note.isEmpty()) {
      auto* noteText = cardText(note, 14, 400, role(&AppPalette::muted));
      noteText->setObjectName(QStringLiteral("browser-approval-note"));
      body->addWidget(noteText);
    }
  }
  if (const QString task = readableTitle(approval.task); !task.isEmpty())
    body->addWidget(new CardRow(QStringLiteral("Task"), task));
  if (approval.host && !approval.host->isEmpty()) body->addWidget(new CardRow(QStringLiteral("Site"), *approval.host));
  // The rules come from the card's own detail and stay visible in both looks, one label per line.
  for (const QString& rule : ruleLines(card.detail)) {
    auto* line = cardText(rule, 12, 400, role(&AppPalette::muted));
    line->setObjectName(QStringLiteral("browser-approval-rule"));
    body->addWidget(line);
  }
  if (pending) {
    // While busy, or with no edit action given, the pill gets an empty callback.
    std::function<void()> onEdit;
    if (!busy && edit) onEdit = edit;
    auto* editPill = new OutlinePill(QStringLiteral("Edit"), onEdit, cardPill(QStringLiteral("edit")));
    editPill->setObjectName(QStringLiteral("card-edit"));
    // A permission that turns out blank needs no check here, since ApprovalActions drops it and
    // leaves out the tick row.
    std::optional<QString> always;
    if (card.alwaysAllows) always = readableTitle(card.alwaysAllows);
    // resolve is moved away here, so it must not be used after this line. It receives approve or,
    // with the tick set, always; the Edit pill does not go through it.
    body->addWidget(new ApprovalActions(QStringLiteral("Yes, go ahead"), editPill, always, busy, std::move(resolve)));
  }
  column->addWidget(frame);
}

int BrowserApprovalCard::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

}  // namespace vemba
#include "moc_browser_approval_card.cpp"
