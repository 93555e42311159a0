/*
 * Builds a card that shows a question in a frame, with a row of answer pills while it is pending
 * and a reply tile once it is settled. The constructor makes every choice from its arguments, so
 * the card holds no state and a change of state needs a new card. A tap goes from a pill through
 * the choose callback to the owner. The height comes from the layout at the given width.
 */
#include "features/conversations/presentation/widgets/meeting_invite_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/widgets/card_frame.h"
#include "features/conversations/presentation/widgets/icon_glyph.h"
#include "features/markdown/presentation/assistant_markdown.h"

namespace vemba {

// ---- MeetingInviteCard

MeetingInviteCard::MeetingInviteCard(QString question, QStringList options, bool pending, std::optional<QString> answer,
                                     bool expired, bool busy, std::function<void(QString)> choose, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("meeting-invite"));
  cardHeightForWidth(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* frame = new CardFrame(pending ? role(&AppPalette::clay) : role(&AppPalette::hairline));
  QVBoxLayout* body = frame->column();
  auto* header = new QWidget();
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->setSpacing(8);
  headerLayout->addWidget(new IconGlyph(expired ? QStringLiteral("event_busy") : QStringLiteral("event"),
                                        pending ? role(&AppPalette::clay) : role(&AppPalette::muted), 18));
  auto* caption = new PaletteText(
      expired ? QStringLiteral("MEETING INVITE · NO ANSWER") : QStringLiteral("MEETING INVITE"),
      PaletteText::Style{dmSans(11, 600, 11 * 0.12), pending ? role(&AppPalette::ink) : role(&AppPalette::muted)});
  caption->setObjectName(QStringLiteral("meeting-invite-caption"));
  headerLayout->addWidget(caption, 1);
  body->addWidget(header);
  TextStyle base = TextStyle().withSize(15).withHeight(1.5);
  if (!pending) base = base.withColor(ColorFade::fade(AppPalette::of(this).ink, 0.8));
  body->addWidget(new AssistantMarkdown(question, base));
  // Pending without options leaves the question alone in the frame, with no empty row below it.
  if (pending && !options.isEmpty()) {
    auto* row = new QWidget();
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    for (int i = 0; i < options.size(); ++i) {
      const QString option = options.at(i);
      std::function<void()> onTap;
      // While busy the pills are still built but get an empty callback. The option is captured by
      // value because it goes out of scope before a tap can come.
      if (!busy && choose) onTap = [choose, option] { choose(option); };
      PillOptions opts = cardPill({}, true);
      opts.fit = true;
      // The first option gets the filled look, the rest the outlined one. The casts give both
      // branches of the conditional one pointer type.
      PillButton* button = i == 0 ? static_cast<PillButton*>(new InkPill(option, onTap, opts, row))
                                  : static_cast<PillButton*>(new OutlinePill(option, onTap, opts, row));
      button->setObjectName(QStringLiteral("meeting-invite-") + option);
      buttons->addWidget(button, 1);
    }
    body->addWidget(row);
  }
  column->addWidget(frame);
  // An answer that is missing or only white space becomes empty here, so it adds no tile.
  const QString said = answer.value_or(QString()).trimmed();
  if (!pending && !said.isEmpty()) column->addWidget(taskReplyTile(said));
}

int MeetingInviteCard::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

}  // namespace vemba
#include "moc_meeting_invite_card.cpp"
