/*
 * Builds the whole card as one child widget, `content_`, and throws it away and builds it anew
 * when the height crosses the compact limit. `build` stacks a top row, a body picked by `bodyFor`,
 * the chips and the buttons, and only the body stretches. For a text body, `rowsPart` makes the
 * lines of fixed height and `fillPart` the text that takes the height left over; the two share the
 * same kind tests so that a list body is not shown twice. Signals of the inner widgets are passed
 * on as the card's own. `now_` is set once in the constructor, so each rebuild judges a meeting's
 * phase at the same moment.
 */
#include "features/foryou/presentation/cards/home_foryou_card.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/ui/accessibility.h"
#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/widgets/widget_paint.h"
#include "features/foryou/presentation/fit/fit_layouts.h"
#include "features/foryou/presentation/widgets/foryou_action_buttons.h"
#include "features/foryou/presentation/widgets/foryou_app_logos.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/foryou/presentation/widgets/foryou_digest_rows.h"
#include "features/foryou/presentation/widgets/foryou_tracker_view.h"

namespace vemba {

namespace {

// A rule on the left of quoted text.
class QuotedBox : public QWidget {
public:
  explicit QuotedBox(QWidget* parent) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The rule starts 10 px down to match the top margin that makeForYouQuoted gives the text, so
    // rule and text begin at the same height. If one changes, the other has to follow.
    p.fillRect(QRectF(0, 10, 2, height() - 10), AppPalette::of(this).hairline);
  }
};

// Tells which list cards flow their body as bullets in `fillPart`. `rowsPart` tests the same
// condition to leave them out, so a kind added here moves from one to the other in a single step.
bool postLines(const ForYouCard& card) {
  return card.isList() && card.rows.isEmpty() &&
         (card.isKind("x_digest") || card.isKind("x_topics") || card.isKind("x_bookmarks"));
}

// Only the first fact is looked at, and its label must match exactly; its value holds one message
// per line. An empty result sends a WhatsApp reply to the ordinary fact rows in `rowsPart`.
QStringList waMessages(const ForYouCard& card) {
  if (card.facts.isEmpty() || card.facts.front().label != QStringLiteral("Messages")) return {};
  return card.facts.front().value.split(QLatin1Char('\n'));
}

}  // namespace

QWidget* makeForYouQuoted(const QString& text, QWidget* parent) {
  // Runs of white space, line breaks included, become one space, so the quote wraps as a single
  // paragraph and its line count depends on the width alone.
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  auto* box = new QuotedBox(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 10, 0, 0);
  column->addWidget(new ForYouFillText(QString(text).replace(spaces, QStringLiteral(" ")).trimmed(),
                                       {dmSans(13), role(&AppPalette::muted), 1.5, 0}, 3, box));
  return box;
}

// `hasAnswer` only matters together with logos: an answered meeting without logos still gets its
// label, so the chip is not left empty.
QWidget* makeHomeForYouTopicChip(const ForYouCard& card, bool hasAnswer, QWidget* parent) {
  const bool pill = !card.badge;
  QWidget* chip = pill ? new ForYouFillBox(-1, role(&AppPalette::secondary), parent) : new QWidget(parent);
  chip->setObjectName(QStringLiteral("home-foryou-topic"));
  chip->setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(pill ? QMargins(12, 6, 12, 6) : QMargins());
  row->setSpacing(0);
  const bool logos = forYouChipHasLogo(card);
  if (logos) {
    row->addWidget(new ForYouChipLogos(card, chip), 0, Qt::AlignVCenter);
    // The gap separates the logos from the label, so it is left out in the one case where no label
    // follows.
    if (!hasAnswer) row->addSpacing(7);
  }
  if (!(hasAnswer && logos))
    row->addWidget(new PaletteText(forYouChip(card), {dmSans(13, 500), role(&AppPalette::ink), 0, 1}, chip), 1, Qt::AlignVCenter);
  // Maximum keeps the chip from growing past its size hint; spare width goes to the stretch in the
  // card's top row.
  chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return chip;
}

HomeForYouCard::HomeForYouCard(const ForYouCard& card, std::optional<PendingSend> sending, std::optional<QDateTime> now,
                               bool busy, bool opensMail, QWidget* parent)
    : QWidget(parent),
      card_(card),
      sending_(std::move(sending)),
      now_(now.value_or(QDateTime::currentDateTime())),
      busy_(busy),
      opensMail_(opensMail) {
  setObjectName(cardKey(card.id));
  setAccessibleRole(this, QAccessible::ListItem, card.title);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setProperty("focusRingRadius", 22);
  setAttribute(Qt::WA_TranslucentBackground);
  // The height is not known yet, so the roomy form is built first; `resizeEvent` swaps it for the
  // compact one if the card turns out lower than the limit.
  build(false);
}

// The order decides: a tracker wins over rows, and a reply draft is text even when it carries
// either of them.
HomeForYouCard::Body HomeForYouCard::bodyFor(const ForYouCard& card) {
  if (card.tracker && !card.isReplyDraft()) return Body::tracker;
  if (!card.rows.isEmpty() && !card.isReplyDraft()) return Body::rows;
  return Body::text;
}

QWidget* HomeForYouCard::heading(bool compact, QWidget* parent) {
  auto* head = new QWidget(parent);
  auto* column = new QVBoxLayout(head);
  column->setContentsMargins(0, compact ? 10 : 16, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PaletteText(card_.title, forYouTitleStyle(ForYouSize::small, 3), head));
  // A badge takes the place of the age but not of the account. With a badge and an account the
  // line holds the account only; with a badge and no account there is no line.
  if ((!card_.badge && card_.createdAt) || card_.account) {
    column->addSpacing(2);
    column->addWidget(makeForYouAge(card_.badge ? std::nullopt : card_.createdAt, card_.account, 11, head));
  }
  // The subtitle gives up its line to the rows below: a card with `homeRows` 2 still shows it, one
  // with 3 does not. Invites leave it out whatever their count.
  if (card_.homeRows < 3 && card_.subtitle && !MeetingCard::isInvite(card_)) {
    column->addSpacing(4);
    column->addWidget(new PaletteText(*card_.subtitle, {dmSans(13, 500), role(&AppPalette::ink, 0.7), 1.4, 1}, head));
  }
  return head;
}

// Makes the part of a text body that keeps its own height, or returns null, in which case `build`
// adds nothing under the heading. The branches run from the most specific: quoted WhatsApp
// messages, then facts of a reply, then invite rows, then a plain list.
QWidget* HomeForYouCard::rowsPart(QWidget* parent) {
  const QStringList messages = card_.isWhatsAppReply() ? waMessages(card_) : QStringList();
  // A card with none of these has no rows part at all.
  if (messages.isEmpty() && !card_.isReplyDraft() && !card_.isWhatsAppReply() && !MeetingCard::isInvite(card_) &&
      !(card_.isList() && !postLines(card_)))
    return nullptr;
  auto* part = new QWidget(parent);
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!messages.isEmpty()) {
    column->addSpacing(8);
    auto* list = new QWidget(part);
    list->setObjectName(QStringLiteral("foryou-wa-messages"));
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // The newest three messages stay and the rest become a count: with 5 messages this writes "+2
    // earlier" and the loop starts at index 2. With 3 or fewer there is no count line and the
    // start is held at 0.
    if (messages.size() > 3)
      lines->addWidget(new PaletteText(QStringLiteral("+%1 earlier").arg(messages.size() - 3),
                                       {dmSans(13), role(&AppPalette::muted), 1.45, 1}, list));
    for (const QString& line : messages.mid(std::max<qsizetype>(0, messages.size() - 3)))
      lines->addWidget(new PaletteText(line, {dmSans(13), role(&AppPalette::ink), 1.45, 1}, list));
    column->addWidget(list);
  } else if (card_.isReplyDraft() || card_.isWhatsAppReply()) {
    column->addSpacing(8);
    // The clamp matters because a negative length makes `mid` return the whole list; a negative
    // `homeRows` has to give no rows instead.
    for (const ForYouFact& fact : card_.facts.mid(0, std::max(0, card_.homeRows)))
      column->addWidget(makeForYouFactRow(fact.label, fact.value, part));
  } else if (MeetingCard::isInvite(card_)) {
    column->addSpacing(8);
    // An agenda is quoted under these rows by `fillPart`, so the rows give up one of their four
    // places to leave it room.
    const bool agenda = MeetingCard::inviteAgenda(card_).has_value();
    for (const ForYouFact& fact : MeetingCard::inviteRows(card_).mid(0, agenda ? 3 : 4))
      column->addWidget(makeForYouFactRow(fact.label, fact.value, part));
  } else if (card_.isList() && !postLines(card_)) {
    column->addSpacing(12);
    column->addWidget(makeForYouListRows(card_.body, 13, 1, 4, part));
  }
  return part;
}

// Makes the text that takes the height left under the head, or returns null when the head stands
// alone. The tests depend on their order: invites come first because they quote the agenda and not
// the body, and the bullet cards must be caught before the general list test near the end, which
// would drop them.
QWidget* HomeForYouCard::fillPart(bool, QWidget* parent) {
  if (MeetingCard::isInvite(card_)) {
    const auto agenda = MeetingCard::inviteAgenda(card_);
    return agenda ? makeForYouQuoted(*agenda, parent) : nullptr;
  }
  if (card_.body.trimmed().isEmpty()) return nullptr;
  if (postLines(card_)) {
    QStringList bullets;
    for (const QString& line : expandedListBody(card_).split(QLatin1Char('\n'))) bullets.append(QStringLiteral("•  ") + line);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 0);
    column->addWidget(new ForYouFillText(withPlainLinks(bullets.join(QLatin1Char('\n'))),
                                         {dmSans(14), role(&AppPalette::ink), 22.0 / 14, 0}, 3, box));
    return box;
  }
  // The needs replace the body in the quote. This has to come before the reply test below, which
  // would quote the body for a card that matches both.
  if (card_.isPendingReply())
    return makeForYouQuoted(QStringLiteral("Needs from you: ") + card_.needs.join(QStringLiteral("; ")), parent);
  if (card_.isWhatsAppReply() || card_.isReplyDraft()) return makeForYouQuoted(card_.body, parent);
  // The remaining list cards have had their body set as rows by `rowsPart`; returning it here as
  // well would show it twice.
  if (card_.isList()) return nullptr;
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 10, 0, 0);
  column->addWidget(new ForYouFillText(withPlainLinks(card_.body), {dmSans(14), role(&AppPalette::muted), 24.0 / 14, 0}, 3, box));
  return box;
}

// Makes the card's content from scratch for one of the two densities. Nothing is carried over from
// the old widgets, so whatever has to survive a rebuild must live in a member of the card.
void HomeForYouCard::build(bool compact) {
  compact_ = compact;
  built_ = true;
  // Deleting the old content takes its child widgets and their connections with it. On the first
  // call the pointer is null, which `delete` accepts.
  delete content_;
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(20, compact ? 14 : 20, 20, compact ? 14 : 20);
  if (!compact) column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(0);

  // Top row: topic chip, status, close.
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  const auto status = MeetingCard::statusAt(card_, now_);
  // The label may go only when both pills follow, the status and the answer, so both are tested.
  // An answer without a status keeps the label.
  top->addWidget(makeHomeForYouTopicChip(card_, status && MeetingCard::inviteAnswer(card_), content_), 0, Qt::AlignVCenter);
  if (status) top->addWidget(makeForYouStatusPill(*status, MeetingCard::phaseAt(card_, now_) == MeetingPhase::live, true, content_));
  // At most one of these three follows the status pill: the answer, else the badge, else plain
  // status words. The words are also left out next to a status pill and for replies, meetings and
  // invites.
  if (const auto answer = MeetingCard::inviteAnswer(card_)) {
    top->addWidget(makeForYouAnswerPill(*answer, true, content_));
  } else if (card_.badge) {
    top->addWidget(makeForYouStatusPill(*card_.badge, false, true, content_));
  } else if (!status && !card_.isReplyDraft() && !card_.isWhatsAppReply() && !card_.isKind("meetings") &&
             !MeetingCard::isInvite(card_)) {
    top->addWidget(new PaletteText(forYouStatusWords(card_),
                                   {dmSans(12, 500),
                                    card_.status == ForYouStatus::watching ? role(&AppPalette::muted) : role(&AppPalette::ink, 0.7),
                                    0, 1},
                                   content_),
                   0, Qt::AlignVCenter);
  }
  top->addStretch(1);
  // While a send is pending the card has no close button, so `closed` cannot be emitted from here.
  if (!sending_) {
    QAbstractButton* close = makeForYouCloseButton(!busy_, content_);
    close->setObjectName(closeKey(card_.id));
    connect(close, &QAbstractButton::clicked, this, [this] { emit closed(); });
    top->addWidget(close, 0, Qt::AlignTop);
  }
  column->addLayout(top);

  // The body takes what is left.
  QWidget* body = nullptr;
  switch (bodyFor(card_)) {
    case Body::tracker: {
      auto* head = new QWidget(content_);
      auto* headColumn = new QVBoxLayout(head);
      headColumn->setContentsMargins(0, 0, 0, 0);
      headColumn->setSpacing(0);
      headColumn->addWidget(heading(compact, head));
      headColumn->addSpacing(compact ? 10 : 14);
      ForYouTrackerView::Options options;
      options.home = true;
      options.busy = busy_;
      auto* tracker = new ForYouTrackerSection(card_, *card_.tracker, options, head);
      connect(tracker, &ForYouTrackerSection::action, this, &HomeForYouCard::action);
      headColumn->addWidget(tracker);
      // There is no fill under a tracker: heading and tracker together form the head, and what
      // does not fit is cut at the bottom.
      body = new ForYouHeadThenFill(head, nullptr, content_);
      break;
    }
    case Body::rows: {
      auto* head = new QWidget;
      auto* headColumn = new QVBoxLayout(head);
      headColumn->setContentsMargins(0, 0, 0, compact ? 8 : 12);
      headColumn->addWidget(heading(compact, head));
      ForYouDigestRows::Options options;
      options.fitted = true;
      // The heading goes to the digest rows through the options and is not added to the card's
      // column, so the rows widget is the whole body here.
      options.head = head;
      const bool xLike = card_.isKind("x_digest") || card_.isKind("x_topics") || card_.isKind("x_bookmarks") ||
                         card_.isKind("wa_cook_setup");
      // A line count set by the card's layout wins. Without one, the kinds listed above get 2
      // detail lines and the others 1.
      options.detailLines = card_.layout.rowLines.value_or(xLike ? 2 : 1);
      options.adaptive = card_.isWhatsAppSummary();
      options.disabled = busy_;
      options.opensTracks = true;
      options.opensMail = opensMail_;
      options.runsButtons = true;
      auto* rows = new ForYouDigestRows(card_.rows, options, content_);
      connect(rows, &ForYouDigestRows::action, this, &HomeForYouCard::action);
      connect(rows, &ForYouDigestRows::track, this, &HomeForYouCard::track);
      connect(rows, &ForYouDigestRows::mail, this, &HomeForYouCard::mail);
      body = rows;
      break;
    }
    case Body::text: {
      auto* head = new QWidget(content_);
      auto* headColumn = new QVBoxLayout(head);
      headColumn->setContentsMargins(0, 0, 0, 0);
      headColumn->setSpacing(0);
      headColumn->addWidget(heading(compact, head));
      if (QWidget* rows = rowsPart(head)) headColumn->addWidget(rows);
      body = new ForYouHeadThenFill(head, fillPart(compact, content_), content_);
      break;
    }
  }
  body->setObjectName(QStringLiteral("home-foryou-body"));
  // Ignored makes the column disregard the body's own height and give it just what the other parts
  // leave. The new policy also drops the height-for-width flag the fit widgets set on themselves;
  // with it, a long body could claim its full height and push the chips and buttons out of the
  // card.
  body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  column->addWidget(body, 1);

  if (!card_.chips.isEmpty()) {
    column->addSpacing(compact ? 8 : 12);
    column->addWidget(makeForYouTags(card_.chips, content_));
  }
  const QList<ForYouAction> offered = MeetingCard::actionsAt(card_, now_);
  // A pending send keeps the button row even when the card offers no button at this moment.
  if (!forYouButtonActions(offered, 2).isEmpty() || sending_) {
    column->addSpacing(compact ? 12 : 16);
    ForYouActionButtons::Options options;
    options.keyPrefix = QStringLiteral("home-foryou-action-") + card_.id + QStringLiteral("-");
    options.disabled = busy_;
    options.compact = true;
    options.inRow = true;
    options.limit = 2;
    options.showAbout = true;
    // An answered invite has no primary button, except while the meeting is live, when the first
    // button stands out again.
    const bool answeredInvite = MeetingCard::inviteAnswer(card_) && MeetingCard::phaseAt(card_, now_) != MeetingPhase::live;
    options.firstIsPrimary = !answeredInvite;
    options.sending = sending_;
    // The buttons get a copy of the card holding the actions valid at `now_`; `card_` itself keeps
    // its full set.
    auto* buttons = new ForYouActionButtons(card_.copyWith(offered), options, content_);
    connect(buttons, &ForYouActionButtons::triggered, this, &HomeForYouCard::action);
    column->addWidget(buttons);
  }
  content_->setGeometry(rect());
  // Qt does not show a child that is created after its parent became visible, so a rebuild during
  // a resize would leave the card blank without this.
  content_->show();
}

// Rebuilds only when the limit is crossed: 300 px is roomy, 299 is compact. A resize within one
// form just stretches the content, which sits in no layout and must be given its rectangle by
// hand.
void HomeForYouCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool compact = height() < kCompactBelow;
  if (compact != compact_) build(compact);
  content_->setGeometry(rect());
}

void HomeForYouCard::paintEvent(QPaintEvent*) { paintForYouPanel(this); }

void HomeForYouCard::mouseReleaseEvent(QMouseEvent* event) {
  // The position is tested on release, so a press that is dragged off the card counts for nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

void HomeForYouCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit tapped();
    return;
  }
  // Other keys go to the base class, which leaves them unaccepted so that a parent can handle
  // them.
  QWidget::keyPressEvent(event);
}

}  // namespace vemba
#include "moc_home_foryou_card.cpp"
