#include "features/conversations/presentation/widgets/action_card_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/text/readable_text.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/vault_components.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/widgets/approval_actions.h"
#include "features/conversations/presentation/widgets/card_views.h"
#include "features/conversations/presentation/widgets/connect_card_actions.h"
#include "features/conversations/presentation/widgets/icon_glyph.h"
#include "features/conversations/presentation/widgets/message_media.h"
#include "features/markdown/presentation/message_links.h"

namespace vemba {

namespace {

// The card restated as an approval about the assistant's browser, when it is one.
std::optional<BrowserApproval> browserApprovalOf(const MessageCard& card, const std::optional<QString>& pageAddress) {
  std::optional<BrowserActionTarget> target;
  if (card.action) target = BrowserActionTarget{card.action->host, card.action->url};
  return browserApproval(target, pageAddress, card.detail, card.taskId, card.title);
}

constexpr qreal kCardRadius = 20;
const QString kSecretShown = QStringLiteral("••••••");

void heightForWidthPolicy(QWidget* widget, QSizePolicy::Policy horizontal = QSizePolicy::Expanding) {
  QSizePolicy policy(horizontal, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  widget->setSizePolicy(policy);
}

// The rounded card surface: card colour, a border in the given role.
class CardFrame : public QWidget {
public:
  CardFrame(ColorRole border, QWidget* parent = nullptr) : QWidget(parent), border_(std::move(border)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(18, 16, 18, 16);
    column_->setSpacing(10);
    heightForWidthPolicy(this);
  }
  QVBoxLayout* column() const { return column_; }
  int heightForWidth(int width) const override { return layoutHeightFor(column_, width); }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& palette = AppPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath path;
    path.addRoundedRect(box, kCardRadius, kCardRadius);
    painter.fillPath(path, palette.card);
    painter.setPen(QPen(border_(palette), 1.5));
    painter.drawPath(path);
  }

private:
  ColorRole border_;
  QVBoxLayout* column_;
};

PaletteText* text(const QString& words, qreal size, int weight, ColorRole color, int maxLines = 0, qreal height = 1.4) {
  auto* label = new PaletteText(words, PaletteText::Style{dmSans(size, weight), std::move(color), height, maxLines});
  // One line is as tall at every width.
  if (maxLines != 1) heightForWidthPolicy(label);
  return label;
}

PillOptions pill(QString icon = {}, bool expand = false) {
  PillOptions options;
  options.icon = std::move(icon);
  options.expand = expand;
  options.height = 42;
  options.fontSize = 14;
  options.padding = QMargins(18, 0, 18, 0);
  return options;
}

QWidget* headerRow(QWidget* left, QWidget* right) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(left, 1, Qt::AlignVCenter);
  if (right) layout->addWidget(right, 0, Qt::AlignVCenter);
  return row;
}

QWidget* iconAndTitle(QWidget* icon, QWidget* title) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addWidget(title, 1);
  heightForWidthPolicy(row);
  return row;
}

ColorRole chipColor(ChipTone tone) {
  switch (tone) {
    case ChipTone::green: return role(&AppPalette::green);
    case ChipTone::softFill: return role(&AppPalette::sunken);
    case ChipTone::clay: return role(&AppPalette::clay);
    case ChipTone::danger: return role(&AppPalette::danger);
  }
  return role(&AppPalette::sunken);
}

struct HeaderLook {
  QString icon;
  ColorRole color;
};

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
  return {QStringLiteral("check_circle_outline"), role(&AppPalette::ink)};
}

// Cards whose own views come with their subsystems (payments, send countdowns)
// show their title and status here until then, and answer offered options as plain pills.
QWidget* interimCard(const Message& message, bool busy, const CardCallbacks& callbacks, const QString& caption,
                     const QString& objectName) {
  const MessageCard& card = *message.card;
  auto* frame =
      new CardFrame(card.status == CardStatus::pending ? role(&AppPalette::clay) : role(&AppPalette::hairline));
  frame->setObjectName(objectName);
  frame->column()->addWidget(
      headerRow(new SectionCaps(caption), card.status == CardStatus::pending ? nullptr : new CardStatusChip(card)));
  frame->column()->addWidget(text(cardTitle(card), 16, 500, role(&AppPalette::ink)));
  if (card.status == CardStatus::pending && card.options && !card.options->isEmpty()) {
    auto* row = new QWidget();
    auto* flow = new FlowLayout(row, 8, 8);
    for (const QString& option : *card.options) {
      std::function<void()> onTap;
      if (!busy && callbacks.resolve)
        onTap = [resolve = callbacks.resolve, message, option] { resolve(message, CardChoice::answer, option); };
      flow->addWidget(new OutlinePill(option, onTap, pill(), row));
    }
    frame->column()->addWidget(row);
  }
  if (card.status != CardStatus::pending && !shownAnswer(card).isEmpty())
    frame->column()->addWidget(new CardRow(QStringLiteral("Your answer"), shownAnswer(card)));
  return frame;
}

}  // namespace

QString shownAnswer(const MessageCard& card) {
  const QString answer = card.answer.value_or(QString()).trimmed();
  if (answer.isEmpty()) return QString();
  return card.secret ? kSecretShown : answer;
}

// ---- CardStatusChip

CardStatusChip::CardStatusChip(const MessageCard& card, std::optional<CardChip> replacement, QWidget* parent)
    : QWidget(parent), chip_(replacement ? *replacement : cardStatusChip(card)) {
  setObjectName(QStringLiteral("card-status-chip"));
  setAccessibleName(chip_.label);
}

QSize CardStatusChip::sizeHint() const {
  return QSize(QFontMetrics(dmSans(12, 500)).horizontalAdvance(chip_.label) + 20, 24);
}

void CardStatusChip::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = chipColor(chip_.tone)(palette);
  fill.setAlphaF(fill.alphaF() * 0.35);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  painter.fillPath(path, fill);
  painter.setPen(palette.ink);
  painter.setFont(dmSans(12, 500));
  painter.drawText(rect(), Qt::AlignCenter, chip_.label);
}

// ---- CardRow

CardRow::CardRow(QString label, QString value, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), value_(std::move(value)), stacked_(!fitsBesideLabel(value_)) {
  setObjectName(QStringLiteral("card-row"));
  heightForWidthPolicy(this);
  if (!stacked_) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(text(label_, 14, 400, role(&AppPalette::muted), 1), 0);
    auto* shown =
        new PaletteText(value_, PaletteText::Style{dmSans(14, 500), role(&AppPalette::ink), 1.4, 1, Qt::AlignRight});
    shown->setObjectName(QStringLiteral("card-row-value"));
    row->addWidget(shown, 1);
    return;
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(text(label_, 13, 400, role(&AppPalette::muted), 1));
  auto* shown = text(value_, 14, 400, role(&AppPalette::ink));
  shown->setObjectName(QStringLiteral("card-row-value"));
  column->addWidget(new DraftScroll(shown, 240));
}

int CardRow::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

// ---- ActionCardView

ActionCardView::Form ActionCardView::formOf(const MessageCard& card, const std::optional<QString>& pageAddress) {
  const CardView* view = CardViews::registered().find(card, pageAddress);
  return view ? view->form : Form::generic;
}

ActionCardView::ActionCardView(const Message& message, bool busy, CardCallbacks callbacks, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("action-card"));
  heightForWidthPolicy(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const MessageCard card = message.card ? *message.card : MessageCard();
  const std::optional<QString> page = callbacks.pageAddress ? callbacks.pageAddress() : std::nullopt;
  const CardViewInput input{message, card, busy, callbacks, page};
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
  body->addWidget(headerRow(new SectionCaps(cardKindLabel(card)), pending ? nullptr : new CardStatusChip(card)));
  const HeaderLook look = headerLook(card);
  auto* title = text(cardTitle(card), 16, 500, role(&AppPalette::ink));
  title->setObjectName(QStringLiteral("card-title"));
  body->addWidget(iconAndTitle(new IconGlyph(look.icon, look.color, 22), title));

  const ReadableDetail detail = readableDetail(card.detail);
  if (!detail.lines.isEmpty()) {
    auto* paragraphs = new QWidget();
    auto* lines = new QVBoxLayout(paragraphs);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    for (const QString& line : detail.lines) lines->addWidget(text(line, 14, 400, role(&AppPalette::ink)));
    heightForWidthPolicy(paragraphs);
    body->addWidget(new DraftScroll(paragraphs, 240));
  }
  if (card.signature) body->addWidget(new MailSignature(*card.signature, card.signatureImage));
  if (!card.media.isEmpty()) body->addWidget(new FractionBox(new MediaTiles(card.media, 88), 1.0, 0, Qt::AlignLeft));
  for (const ReadableRow& row : detail.rows) {
    if (!card.media.isEmpty() && onlyMediaIds(row.value, card.media)) continue;
    body->addWidget(new CardRow(row.label, row.value));
  }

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
      if (!busy) onDeny = [resolve] { resolve(CardChoice::deny, std::nullopt); };
      auto* deny = new OutlinePill(card.email ? QStringLiteral("Not now") : QStringLiteral("Deny"), onDeny, pill());
      deny->setObjectName(QStringLiteral("card-decline"));
      std::optional<QString> always;
      if (card.alwaysAllows) always = readableTitle(card.alwaysAllows);
      body->addWidget(new ApprovalActions(QStringLiteral("Approve"), deny, always, busy,
                                          [resolve](CardChoice c) { resolve(c, std::nullopt); }));
      if (card.hint || card.email) {
        const QString hint = card.hint && !card.hint->trimmed().isEmpty()
                                 ? card.hint->trimmed()
                                 : QStringLiteral("Want it different? Just tell me.");
        auto* line = text(hint, 13, 400, role(&AppPalette::muted));
        line->setObjectName(QStringLiteral("card-hint"));
        body->addWidget(line);
      }
      break;
    }
    case CardKind::connect: {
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
      std::function<void()> open = callbacks.openBrowser;
      auto* check = new InkPill(QStringLiteral("Open and tap the check"), open, pill(QStringLiteral("touch_app")));
      check->setObjectName(QStringLiteral("card-approve"));
      body->addWidget(check, 0, Qt::AlignLeft);
      break;
    }
    case CardKind::takeover: {
      auto* drive = new InkPill(QStringLiteral("Drive the browser"), callbacks.openBrowser,
                                pill(QStringLiteral("touch_app"), true));
      drive->setObjectName(QStringLiteral("card-approve"));
      body->addWidget(drive);
      std::function<void()> onHandBack;
      const bool hasTask = card.taskId && !card.taskId->trimmed().isEmpty();
      if (!busy && hasTask && callbacks.handBack)
        onHandBack = [handBack = callbacks.handBack, message] { handBack(message); };
      auto* handBack =
          new OutlinePill(QStringLiteral("Hand back"), onHandBack, pill(QStringLiteral("keyboard_return"), true));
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
  heightForWidthPolicy(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* frame = new CardFrame(role(&AppPalette::hairline));
  auto* title = text(card.title, 16, 500, role(&AppPalette::ink));
  title->setObjectName(QStringLiteral("card-title"));
  frame->column()->addWidget(title);
  // The rows are drawn by the For You digest rows once that feed lands; until then the title alone.
  column->addWidget(frame);
}

int InfoCardView::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

// ---- BrowserApprovalCard

BrowserApprovalCard::BrowserApprovalCard(const MessageCard& card, BrowserApproval approval,
                                         std::function<void(CardChoice)> resolve, bool busy, std::function<void()> edit,
                                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("browser-approval"));
  heightForWidthPolicy(this);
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
  body->addWidget(headerRow(caption, pending ? nullptr : new CardStatusChip(card)));

  QString question = readableTitle(approval.question);
  if (question.isEmpty()) question = QStringLiteral("Go ahead?");
  auto* questionText = text(question, 17, 600, role(&AppPalette::ink));
  questionText->setObjectName(QStringLiteral("card-title"));
  body->addWidget(questionText);
  if (pending) {
    const QString note = readableText(approval.note).trimmed();
    if (!note.isEmpty()) {
      auto* noteText = text(note, 14, 400, role(&AppPalette::muted));
      noteText->setObjectName(QStringLiteral("browser-approval-note"));
      body->addWidget(noteText);
    }
  }
  if (const QString task = readableTitle(approval.task); !task.isEmpty())
    body->addWidget(new CardRow(QStringLiteral("Task"), task));
  if (approval.site && !approval.site->isEmpty()) body->addWidget(new CardRow(QStringLiteral("Site"), *approval.site));
  for (const QString& rule : ruleLines(card.detail)) {
    auto* line = text(rule, 12, 400, role(&AppPalette::muted));
    line->setObjectName(QStringLiteral("browser-approval-rule"));
    body->addWidget(line);
  }
  if (pending) {
    std::function<void()> onEdit;
    if (!busy && edit) onEdit = edit;
    auto* editPill = new OutlinePill(QStringLiteral("Edit"), onEdit, pill(QStringLiteral("edit")));
    editPill->setObjectName(QStringLiteral("card-edit"));
    std::optional<QString> always;
    if (card.alwaysAllows) always = readableTitle(card.alwaysAllows);
    body->addWidget(new ApprovalActions(QStringLiteral("Yes, go ahead"), editPill, always, busy, std::move(resolve)));
  }
  column->addWidget(frame);
}

int BrowserApprovalCard::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

// ---- MeetingInviteCard

MeetingInviteCard::MeetingInviteCard(QString question, QStringList options, bool pending, std::optional<QString> answer,
                                     bool expired, bool busy, std::function<void(QString)> choose, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("meeting-invite"));
  heightForWidthPolicy(this);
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
  if (pending && !options.isEmpty()) {
    auto* row = new QWidget();
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    for (int i = 0; i < options.size(); ++i) {
      const QString option = options.at(i);
      std::function<void()> onTap;
      if (!busy && choose) onTap = [choose, option] { choose(option); };
      PillOptions opts = pill({}, true);
      opts.fit = true;
      PillButton* button = i == 0 ? static_cast<PillButton*>(new InkPill(option, onTap, opts, row))
                                  : static_cast<PillButton*>(new OutlinePill(option, onTap, opts, row));
      button->setObjectName(QStringLiteral("meeting-invite-") + option);
      buttons->addWidget(button, 1);
    }
    body->addWidget(row);
  }
  column->addWidget(frame);
  const QString said = answer.value_or(QString()).trimmed();
  if (!pending && !said.isEmpty()) column->addWidget(taskReplyTile(said));
}

int MeetingInviteCard::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

// ---- the conversation's own card views

namespace {

// Before the owners of payments and scheduled sends bring their views, theirs are interim cards here.
const CardViewRegistration conversationCardViews([](CardViews& views) {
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
  views.add({.rank = 30,
             .form = ActionCardView::Form::sendCountdown,
             .takes = [](const MessageCard& card,
                         const std::optional<QString>&) { return card.kind == CardKind::countdown && card.send; },
             .build = [](const CardViewInput& in) -> QWidget* {
               return interimCard(in.message, in.busy, in.callbacks, QStringLiteral("Sending"),
                                  QStringLiteral("send-countdown"));
             }});
  views.add({.rank = 40,
             .form = ActionCardView::Form::payment,
             .takes = [](const MessageCard& card, const std::optional<QString>&) { return card.kind == CardKind::payment; },
             .build = [](const CardViewInput& in) -> QWidget* {
               return interimCard(in.message, in.busy, in.callbacks, QStringLiteral("Payment"),
                                  QStringLiteral("payment-card"));
             }});
  views.add({.rank = 50,
             .form = ActionCardView::Form::browserApproval,
             .takes =
                 [](const MessageCard& card, const std::optional<QString>& page) {
                   return card.kind == CardKind::approval && browserApprovalOf(card, page).has_value();
                 },
             .build = [](const CardViewInput& in) -> QWidget* {
               return new BrowserApprovalCard(
                   in.card, *browserApprovalOf(in.card, in.pageAddress),
                   [in](CardChoice c) { in.resolve(c, std::nullopt); }, in.busy, in.callbacks.edit);
             }});
});

}  // namespace

// ---- builder

CardBuilder actionCardBuilder(CardCallbacks callbacks) {
  return [callbacks](const Message& message, bool busy, QWidget* parent) -> QWidget* {
    if (!message.card) return nullptr;
    if (!message.card->rows.isEmpty()) return new InfoCardView(*message.card, parent);
    return new ActionCardView(message, busy, callbacks, parent);
  };
}

}  // namespace vemba
