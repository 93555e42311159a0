/*
 * Turns a message's card into a widget. actionCardBuilder picks the widget: cards with rows become
 * a read-only InfoCardView, the others an ActionCardView. ActionCardView first asks the CardViews
 * registry for a view that takes the card, and builds the generic card itself when there is none.
 * The generic card shows header, title, detail, media and rows, then either the outcome of a
 * settled card or the buttons of a pending one. Choices travel back through the CardCallbacks
 * handed in with the message. The registrations near the end add the meeting invite and the
 * browser approval to that same registry.
 */
#include "features/conversations/presentation/widgets/action_card_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/vault_components.h"
#include "features/conversations/presentation/widgets/approval_actions.h"
#include "features/conversations/presentation/widgets/browser_approval_card.h"
#include "features/conversations/presentation/widgets/card_frame.h"
#include "features/conversations/presentation/widgets/card_parts.h"
#include "features/conversations/presentation/widgets/card_views.h"
#include "features/conversations/presentation/widgets/connect_card_actions.h"
#include "features/conversations/presentation/widgets/icon_glyph.h"
#include "features/conversations/presentation/widgets/meeting_invite_card.h"
#include "features/conversations/presentation/widgets/message_media.h"
#include "features/media/presentation/media_views.h"
#include "features/markdown/presentation/message_links.h"

namespace vemba {

namespace {

// The icon is aligned to the top so that it stays beside the first line when the title wraps; the
// title takes all the spare width.
QWidget* iconAndTitle(QWidget* icon, QWidget* title) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addWidget(title, 1);
  cardHeightForWidth(row);
  return row;
}

struct HeaderLook {
  QString icon;
  ColorRole color;
};

// Picks the title's icon and color from the card's status. Two cases look further: a pending
// connect card gets the link icon, and a denied email is muted instead of danger, in keeping with
// its button reading "Not now" where others read "Deny".
HeaderLook headerLook(const MessageCard& card) {
  switch (card.status) {
    case CardStatus::pending:
      return {card.kind == CardKind::connect ? QStringLiteral("link") : QStringLiteral("check_circle_outline"),
              role(&AppPalette::ink)};
    case CardStatus::approved:
    case CardStatus::answered: return {QStringLiteral("check_circle"), role(&AppPalette::success)};
    case CardStatus::denied:
      return {QStringLiteral("cancel"), card.email ? role(&AppPalette::muted) : role(&AppPalette::danger)};
    case CardStatus::cancelled: return {QStringLiteral("cancel"), role(&AppPalette::muted)};
    case CardStatus::expired: return {QStringLiteral("history"), role(&AppPalette::muted)};
    case CardStatus::changed: return {QStringLiteral("edit"), role(&AppPalette::muted)};
  }
  // Reached only by a status value outside the cases above. With no default in the switch, a
  // compiler can still warn when a new status is left out.
  return {QStringLiteral("check_circle_outline"), role(&AppPalette::ink)};
}

}  // namespace

// ---- ActionCardView

ActionCardView::Form ActionCardView::formOf(const MessageCard& card, const std::optional<QString>& pageAddress) {
  // The same lookup as the constructor's, so for an equal card and page address it names the form
  // the constructor would build.
  const CardView* view = CardViews::registered().find(card, pageAddress);
  return view ? view->form : Form::generic;
}

// Builds the whole card once, from the message and busy flag as they are now; nothing here updates
// it later, so a changed status needs a new widget.
ActionCardView::ActionCardView(const Message& message, bool busy, CardCallbacks callbacks, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("action-card"));
  cardHeightForWidth(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const MessageCard card = message.card ? *message.card : MessageCard();
  // The page address is asked for once, and the same value goes to the lookup and into the input,
  // so the view that accepted the card builds from what it was accepted on.
  const std::optional<QString> page = callbacks.pageAddress ? callbacks.pageAddress() : std::nullopt;
  const CardViewInput input{message, card, busy, callbacks, page};
  // A registered view supplies the entire content; the early return keeps the generic frame from
  // being added below it.
  if (const CardView* view = CardViews::registered().find(card, page)) {
    form_ = view->form;
    column->addWidget(view->build(input));
    return;
  }
  form_ = Form::generic;
  auto resolve = [input](CardChoice choice, std::optional<QString> answer) { input.resolve(choice, std::move(answer)); };
  const bool pending = card.status == CardStatus::pending;

  auto* frame = new CardFrame(role(&AppPalette::hairline));
  frame->setObjectName(QStringLiteral("generic-card"));
  QVBoxLayout* body = frame->column();
  // A pending card has no status chip: its buttons already show that it waits for an answer.
  body->addWidget(cardHeaderRow(new SectionCaps(cardKindLabel(card)), pending ? nullptr : new CardStatusChip(card)));
  const HeaderLook look = headerLook(card);
  auto* title = cardText(cardTitle(card), 16, 500, role(&AppPalette::ink));
  title->setObjectName(QStringLiteral("card-title"));
  body->addWidget(iconAndTitle(new IconGlyph(look.icon, look.color, 22), title));

  const ReadableDetail detail = readableDetail(card.detail);
  if (!detail.lines.isEmpty()) {
    auto* paragraphs = new QWidget();
    auto* lines = new QVBoxLayout(paragraphs);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    for (QStringView line : detail.lines) lines->addWidget(cardText(line.toString(), 14, 400, role(&AppPalette::ink)));
    cardHeightForWidth(paragraphs);
    body->addWidget(new DraftScroll(paragraphs, 240));
  }
  if (card.signature) body->addWidget(new MailSignature(*card.signature, card.signatureImage));
  if (!card.media.isEmpty()) body->addWidget(new FractionBox(new MediaThumbnails(card.media, 88, Qt::AlignLeft, false), 1.0, 0, Qt::AlignLeft));
  // With media present, a row whose value is nothing but the ids of that media is dropped, since
  // the thumbnails above already show it. Without media every row stays.
  for (const ReadableRow& row : detail.rows) {
    if (!card.media.isEmpty() && onlyMediaIds(row.value, card.media)) continue;
    body->addWidget(new CardRow(row.label, row.value));
  }

  // A settled card ends here, so it never gets buttons. A connect card names the account used, and
  // shows no line at all when no address is found; it does not fall back to "Your answer". Other
  // kinds show their answer unless it is empty.
  if (!pending) {
    if (card.kind == CardKind::connect) {
      if (auto address = useAddressOf(card.accounts, card.answer))
        body->addWidget(new CardRow(QStringLiteral("Using"), *address));
    } else if (const QString answer = shownAnswer(card); !answer.isEmpty()) {
      body->addWidget(new CardRow(QStringLiteral("Your answer"), answer));
    }
    column->addWidget(frame);
    return;
  }

  switch (card.kind) {
    case CardKind::approval: {
      std::function<void()> onDeny;
      // While busy the callback stays empty, so a second press cannot send another choice.
      if (!busy) onDeny = [resolve] { resolve(CardChoice::deny, std::nullopt); };
      auto* deny = new OutlinePill(card.email ? QStringLiteral("Not now") : QStringLiteral("Deny"), onDeny, cardPill());
      deny->setObjectName(QStringLiteral("card-decline"));
      std::optional<QString> always;
      if (card.alwaysAllows) always = readableTitle(card.alwaysAllows);
      body->addWidget(new ApprovalActions(QStringLiteral("Approve"), deny, always, busy,
                                          [resolve](CardChoice c) { resolve(c, std::nullopt); }));
      // A card that is neither an email nor has a hint gets no line. The hint is trimmed, and a
      // blank one counts as missing: " Check the date " shows "Check the date", while "  " shows
      // the default sentence, as does an email without a hint.
      if (card.hint || card.email) {
        const QString hint = card.hint && !card.hint->trimmed().isEmpty()
                                 ? card.hint->trimmed()
                                 : QStringLiteral("Want it different? Just tell me.");
        auto* line = cardText(hint, 13, 400, role(&AppPalette::muted));
        line->setObjectName(QStringLiteral("card-hint"));
        body->addWidget(line);
      }
      break;
    }
    case CardKind::connect: {
      // The caller's connect callback takes precedence and receives the message along with the
      // address; without one the card opens the address itself.
      auto connect = [this, callbacks, message](QString url) {
        if (callbacks.connect)
          callbacks.connect(message, url);
        else
          openCardUrl(this, url);
      };
      body->addWidget(new ConnectCardActions(card, busy, resolve, connect));
      break;
    }
    case CardKind::humanCheck: {
      // This button only opens the browser; it does not resolve the card, and it is not held back
      // by busy.
      std::function<void()> open = callbacks.openBrowser;
      auto* check = new InkPill(QStringLiteral("Open and tap the check"), open, cardPill(QStringLiteral("touch_app")));
      check->setObjectName(QStringLiteral("card-approve"));
      body->addWidget(check, 0, Qt::AlignLeft);
      break;
    }
    case CardKind::takeover: {
      auto* drive = new InkPill(QStringLiteral("Drive the browser"), callbacks.openBrowser,
                                cardPill(QStringLiteral("touch_app"), true));
      drive->setObjectName(QStringLiteral("card-approve"));
      body->addWidget(drive);
      std::function<void()> onHandBack;
      const bool hasTask = card.taskId && !card.taskId->trimmed().isEmpty();
      // Handing back needs a task to return, so a missing or blank task id, a busy card or an
      // absent callback each leave the button without an action. Driving the browser above depends
      // on none of these but its own callback.
      if (!busy && hasTask && callbacks.handBack)
        onHandBack = [handBack = callbacks.handBack, message] { handBack(message); };
      auto* handBack =
          new OutlinePill(QStringLiteral("Hand back"), onHandBack, cardPill(QStringLiteral("keyboard_return"), true));
      handBack->setObjectName(QStringLiteral("card-hand-back"));
      body->addWidget(handBack);
      break;
    }
    default: break;  // a countdown without its send has nothing to do
  }
  column->addWidget(frame);
}

int ActionCardView::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

// ---- InfoCardView

InfoCardView::InfoCardView(const MessageCard& card, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("info-card"));
  cardHeightForWidth(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* frame = new CardFrame(role(&AppPalette::hairline));
  auto* title = cardText(card.title, 16, 500, role(&AppPalette::ink));
  title->setObjectName(QStringLiteral("card-title"));
  frame->column()->addWidget(title);
  // buildRows may return null; then the title stands alone, without the gap meant to separate it
  // from the rows.
  if (QWidget* rows = CardViews::registered().buildRows(card.rows)) {
    frame->column()->addSpacing(12);
    frame->column()->addWidget(rows);
  }
  column->addWidget(frame);
}

int InfoCardView::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

// ---- the conversation's own card views

namespace {

// Before the owner of payments brings its view, the payment card is an interim card here.
const CardViewRegistration conversationCardViews([](CardViews& views) {
  // Takes only questions whose look is "invite"; a card with no look never matches. Missing
  // options become an empty list, and a secret answer is withheld from the view. This entry wants
  // a question and the next an approval, so no card fits both.
  views.add({.rank = 10,
             .form = ActionCardView::Form::meetingInvite,
             .takes =
                 [](const MessageCard& card, const std::optional<QString>&) {
                   return card.kind == CardKind::question && card.look == std::optional<QString>(QStringLiteral("invite"));
                 },
             .build = [](const CardViewInput& in) -> QWidget* {
               return new MeetingInviteCard(in.card.title, in.card.options.value_or(QStringList()),
                                            in.card.status == CardStatus::pending,
                                            in.card.secret ? std::nullopt : in.card.answer,
                                            in.card.status == CardStatus::expired, in.busy,
                                            [in](QString option) { in.resolve(CardChoice::answer, option); });
             }});
  views.add({.rank = 50,
             .form = ActionCardView::Form::browserApproval,
             .takes =
                 [](const MessageCard& card, const std::optional<QString>& page) {
                   return card.kind == CardKind::approval && browserApprovalOf(card, page).has_value();
                 },
             .build = [](const CardViewInput& in) -> QWidget* {
               // The dereference relies on takes having found a value for this same card and page
               // address. Keep the two calls alike, or build could read an empty optional.
               return new BrowserApprovalCard(
                   in.card, *browserApprovalOf(in.card, in.pageAddress),
                   [in](CardChoice c) { in.resolve(c, std::nullopt); }, in.busy, in.callbacks.edit);
             }});
});

}  // namespace

// ---- builder

CardBuilder actionCardBuilder(CardCallbacks callbacks) {
  // The callbacks are copied into the returned function, so it can be kept after this call ends.
  return [callbacks](const Message& message, bool busy, QWidget* parent) -> QWidget* {
    if (!message.card) return nullptr;
    // Rows are checked before anything else about the card, so a card that has them gets no
    // buttons, even when its status is pending.
    if (!message.card->rows.isEmpty()) return new InfoCardView(*message.card, parent);
    return new ActionCardView(message, busy, callbacks, parent);
  };
}

}  // namespace vemba
#include "moc_action_card_view.cpp"
