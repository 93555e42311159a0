/*
 * Builds one full For You card as a widget tree in a single pass of the constructor, from chips
 * and title down to buttons and sources. The card's kind picks one body layout, and the facts,
 * buttons and sources below are then chosen partly by what that body has already drawn. One moment
 * in time and one busy state, both fixed at the start, steer the whole card. Child widgets report
 * clicks through signals that the view re-emits, so it carries out no action itself. The panel
 * behind the content is painted by the view, and the scrolling layer above it stays transparent.
 */
#include "features/foryou/presentation/cards/foryou_card_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/widget_paint.h"
#include "features/foryou/presentation/widgets/foryou_action_buttons.h"
#include "features/foryou/presentation/widgets/foryou_app_logos.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/foryou/presentation/widgets/foryou_digest_rows.h"
#include "features/foryou/presentation/widgets/foryou_tracker_view.h"

namespace vemba {

namespace {

// Draws the caption even when the list of needs is empty, so a pending reply always has this box
// in place of a draft.
QWidget* needsList(const QStringList& needs, QWidget* parent) {
  auto* box = new ForYouFillBox(16, role(&AppPalette::secondary), parent);
  box->setObjectName(QStringLiteral("foryou-reply-needs"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(0);
  column->addWidget(new SectionCaps(QStringLiteral("Needs from you"), {}, 0.2, box));
  column->addSpacing(8);
  for (const QString& need : needs) {
    column->addWidget(new PaletteText(QStringLiteral("•  ") + need, {dmSans(15), role(&AppPalette::ink), 1.45, 0}, box));
    column->addSpacing(4);
  }
  return box;
}

// Stacks the facts as rows in one box. The box adds no spacing of its own, so each row's 11 px
// margins above and below make all the air around the dividers.
QWidget* factsPanel(const QString& key, const QList<ForYouFact>& facts, QWidget* parent) {
  auto* box = new ForYouFillBox(20, roleWithAlpha(&AppPalette::secondary, 0.5), parent);
  box->setObjectName(key);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 4, 16, 4);
  column->setSpacing(0);
  for (int i = 0; i < int(facts.size()); ++i) {
    const ForYouFact& fact = facts[i];
    // A divider goes before each row but the first, so three facts get two dividers and none
    // touches the edge of the box.
    if (i > 0) {
      auto* divider = new ForYouFillBox(0, roleWithAlpha(&AppPalette::hairline, 0.6), box);
      divider->setFixedHeight(1);
      column->addWidget(divider);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 11, 0, 11);
    row->setSpacing(12);
    const PaletteText::Style value{dmSans(15), role(&AppPalette::ink), 1.35, 0, Qt::AlignRight};
    // A fact without a label gives its value the full width. With a label the row is shared 2 to
    // 3, so about two fifths go to the label.
    if (fact.label.isEmpty()) {
      row->addWidget(new PaletteText(withPlainLinks(fact.value), value, box));
    } else {
      auto* label = new PaletteText(fact.label.toUpper(), {dmSans(10, 400, 1.6), role(&AppPalette::muted), 0, 2}, box);
      // Lowers the small label by 3 px so that it sits nearer the first line of the larger value
      // beside it.
      label->setContentsMargins(0, 3, 0, 0);
      row->addWidget(label, 2, Qt::AlignTop);
      row->addWidget(new PaletteText(withPlainLinks(fact.value), value, box), 3);
    }
    column->addLayout(row);
  }
  return box;
}

}  // namespace

// Sets the text as given, without the withPlainLinks step that facts and plain bodies go through,
// so a draft reads exactly as it is stored.
QWidget* makeForYouDraft(const QString& text, QWidget* parent) {
  auto* box = new ForYouFillBox(18, role(&AppPalette::secondary), parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 16, 16, 16);
  column->addWidget(new PaletteText(text, {dmSans(15), role(&AppPalette::ink), 1.55, 0}, box));
  return box;
}

ForYouCardView::ForYouCardView(const ForYouCard& card, std::optional<QDateTime> nowIn, std::optional<QString> busyId,
                               std::optional<PendingSend> sending, bool opensMail, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Status, phase and offered actions are all worked out from this one instant. Reading the clock
  // separately for each could let the pill and the buttons disagree when a meeting starts in
  // between.
  const QDateTime now = nowIn.value_or(QDateTime::currentDateTime());
  // The presence of an id is what counts here, not which action it names.
  const bool busy = busyId.has_value();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport and the scroll area must both stay unfilled, or they would cover the panel drawn
  // in paintEvent.
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  outer->addWidget(scroll_);
  // Made without a parent, since the scroll area takes ownership at the end of the constructor.
  auto* content = new QWidget;
  content->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 28, 24, 28);
  column->setSpacing(0);

  // Chips.
  auto* chipsBox = new QWidget(content);
  auto* chips = new FlowLayout(chipsBox, 8, 8);
  chips->setContentsMargins(0, 0, 0, 0);
  const auto status = MeetingCard::statusAt(card, now);
  const bool live = MeetingCard::phaseAt(card, now) == MeetingPhase::live;
  if (status) chips->addWidget(makeForYouStatusPill(*status, live, false, chipsBox));
  const PaletteText::Style chipText{dmSans(13), role(&AppPalette::ink), 0, 1};
  // An answered invite shows its answer. The general status chip comes only when there is no
  // meeting status and the card is neither a reply draft nor an invite, so two chips never state
  // the status twice.
  if (const auto answer = MeetingCard::inviteAnswer(card)) {
    chips->addWidget(makeForYouAnswerPill(*answer, false, chipsBox));
  } else if (!status && !card.isReplyDraft() && !MeetingCard::isInvite(card)) {
    const bool watching = card.status == ForYouStatus::watching;
    const QString words = forYouStatusWords(card);
    // The bullet marks a card that still waits: it is left out both while watching and once there
    // is a done label.
    auto* chip = new ForYouPill(!watching && !card.doneLabel() ? QStringLiteral("• ") + words : words, chipText,
                                watching ? role(&AppPalette::secondary) : roleWithAlpha(&AppPalette::clay, 0.6),
                                QMargins(14, 7, 14, 7), std::nullopt, chipsBox);
    chip->setObjectName(statusKey(card.id));
    chips->addWidget(chip);
  }
  // A card with a done label drops its tier.
  if (const auto tier = card.tierLabel(); tier && !card.doneLabel()) {
    auto* chip = new ForYouPill(*tier, chipText, card.tier ? tierFill(*card.tier) : role(&AppPalette::secondary),
                                QMargins(14, 7, 14, 7), std::nullopt, chipsBox);
    chip->setObjectName(tierKey(card.id));
    chips->addWidget(chip);
  }
  chips->addWidget(makeForYouCategoryChip(card, chipsBox));
  column->addWidget(chipsBox);

  column->addSpacing(22);
  column->addWidget(new PaletteText(card.title, {dmSans(23, 500, -0.4), role(&AppPalette::ink), 1.25, 0}, content));
  if (card.createdAt || card.account) {
    column->addSpacing(6);
    column->addWidget(makeForYouAge(card.createdAt, card.account, 13, content));
  }
  if (const auto subtitle = openedSubtitle(card); subtitle && !MeetingCard::isInvite(card)) {
    column->addSpacing(8);
    column->addWidget(new PaletteText(*subtitle, {dmSans(16, 500), role(&AppPalette::muted), 1.4, 0}, content));
  }

  // Body by kind.
  const bool listLike = card.isList() || !listExpandFacts(card).isEmpty();
  // The first matching branch wins, so the order matters: a reply draft that also has rows shows
  // the draft, and a tracker hides rows and list.
  if (card.isReplyDraft()) {
    column->addSpacing(18);
    for (const ForYouFact& fact : card.facts) {
      // A pending reply shows its needs in the box below, so the fact with the same heading is
      // skipped. The comparison ignores case, so "Needs From You" is caught too.
      if (card.isPendingReply() && fact.label.compare(QStringLiteral("needs from you"), Qt::CaseInsensitive) == 0) continue;
      column->addWidget(makeForYouFactLine(fact, content));
    }
    column->addWidget(card.isPendingReply() ? needsList(card.needs, content) : makeForYouDraft(card.body, content));
    if (const auto toggle = card.toggle()) {
      column->addSpacing(14);
      auto* row = new ForYouSwitchRow(*toggle, busy, content);
      row->setObjectName(ForYouSwitchRow::switchKey(card.id));
      connect(row, &ForYouSwitchRow::triggered, this, &ForYouCardView::action);
      column->addWidget(row);
    }
  } else if (card.isWhatsAppReply()) {
    column->addSpacing(18);
    for (const ForYouFact& fact : card.facts) column->addWidget(makeForYouFactLine(fact, content));
    if (!card.body.isEmpty()) column->addWidget(makeForYouDraft(card.body, content));
    column->addSpacing(12);
    auto* replies = new QWidget(content);
    auto* flow = new FlowLayout(replies, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const ForYouAction& a : card.actions) {
      // Only actions of the fill style become reply chips here; the others are left to the button
      // block.
      if (a.style != ForYouActionStyle::fill) continue;
      // While busy the chip gets an empty callback as well as being disabled. The action is
      // captured by value because the click comes long after this loop has ended.
      auto* chip = new ChipPill(a.label, false, busy ? std::function<void()>() : [this, a] { emit action(a); }, replies);
      chip->setObjectName(actionKey(card.id, a.id));
      chip->setEnabled(!busy);
      flow->addWidget(chip);
    }
    column->addWidget(replies);
  } else if (MeetingCard::isInvite(card)) {
    column->addSpacing(18);
    for (const ForYouFact& fact : MeetingCard::inviteRows(card)) column->addWidget(makeForYouFactLine(fact, content));
    if (const auto agenda = MeetingCard::inviteAgenda(card)) {
      column->addWidget(new SectionCaps(QStringLiteral("Agenda"), {}, 0.2, content));
      column->addSpacing(8);
      column->addWidget(makeForYouDraft(*agenda, content));
    }
  } else if (card.tracker) {
    column->addSpacing(20);
    ForYouTrackerView::Options options;
    // Passes the id itself and not just the busy flag, so the section can tell which action is
    // running.
    options.busyId = busyId;
    auto* tracker = new ForYouTrackerSection(card, *card.tracker, options, content);
    connect(tracker, &ForYouTrackerSection::action, this, &ForYouCardView::action);
    column->addWidget(tracker);
  } else if (!card.rows.isEmpty()) {
    column->addSpacing(18);
    ForYouDigestRows::Options options;
    options.large = true;
    options.busyId = busyId;
    options.opensTracks = true;
    options.opensMail = opensMail;
    options.runsButtons = true;
    auto* rows = new ForYouDigestRows(card.rows, options, content);
    connect(rows, &ForYouDigestRows::action, this, &ForYouCardView::action);
    connect(rows, &ForYouDigestRows::track, this, &ForYouCardView::track);
    connect(rows, &ForYouDigestRows::mail, this, &ForYouCardView::mail);
    column->addWidget(rows);
  } else if (listLike) {
    column->addSpacing(16);
    column->addWidget(makeForYouListRows(expandedListBody(card), 16, 2, std::nullopt, content));
  } else if (!card.body.isEmpty()) {
    column->addSpacing(14);
    // Written as 28.0 because 28 / 15 in whole numbers would be 1.
    column->addWidget(new PaletteText(withPlainLinks(card.body), {dmSans(15), role(&AppPalette::muted), 28.0 / 15, 0}, content));
  }

  // Facts.
  if (!card.facts.isEmpty() && card.category == ForYouCategory::inbox) {
    column->addSpacing(22);
    column->addWidget(factsPanel(factsKey(card.id), card.facts, content));
    column->addSpacing(8);
  } else if (!card.facts.isEmpty() && !card.isReplyDraft() && !MeetingCard::isInvite(card) && !card.isWhatsAppReply() &&
             !listLike) {
    column->addSpacing(22);
    for (const ForYouFact& fact : card.facts) column->addWidget(makeForYouFactLine(fact, content));
  }

  // The content is stretched to at least the height of the viewport, so on a short card this takes
  // up the slack and pushes buttons and sources to the bottom.
  column->addStretch(1);

  const QList<ForYouAction> offered = MeetingCard::actionsAt(card, now);
  // A running send opens this block even when no button is left to offer, because its countdown is
  // drawn by the same widget.
  if (!forYouButtonActions(offered, std::nullopt).isEmpty() || sending) {
    column->addSpacing(32);
    if (card.actionsLabel) {
      column->addWidget(new SectionCaps(*card.actionsLabel, {}, 0.2, content));
      column->addSpacing(12);
    }
    ForYouActionButtons::Options options;
    // Gives the same names as actionKey: for card "c1" and action "ok" both lead to
    // "foryou-action-c1-ok".
    options.keyPrefix = QStringLiteral("foryou-action-") + card.id + QStringLiteral("-");
    options.disabled = busy;
    options.showAbout = true;
    // Moved only now, after the test above has read it; nothing may use it further down.
    options.sending = std::move(sending);
    // The first button stands out when the card waits for a decision: a reply draft, an invite not
    // yet answered, or a meeting that is live.
    options.firstIsPrimary = card.isReplyDraft() || (MeetingCard::isInvite(card) && !MeetingCard::inviteAnswer(card)) || live;
    // The copy carries only the actions offered at this moment, so the widget cannot draw one that
    // has lapsed.
    auto* buttons = new ForYouActionButtons(card.copyWith(offered), options, content);
    connect(buttons, &ForYouActionButtons::triggered, this, &ForYouCardView::action);
    column->addWidget(buttons);
  }
  if (!card.sources.isEmpty()) {
    column->addSpacing(22);
    QWidget* shown = nullptr;
    if (forYouListsSources(card)) {
      const bool x = card.isKind("x_digest") || card.isKind("x_topics") || card.isKind("x_bookmarks");
      const auto kind = card.isKind("wa_summary") ? ForYouMailList::Kind::whatsApp
                        : x                       ? ForYouMailList::Kind::x
                                                  : ForYouMailList::Kind::mail;
      auto* list = new ForYouMailList(card.sources, kind, content);
      connect(list, &ForYouMailList::openSource, this, &ForYouCardView::openSource);
      shown = list;
    } else {
      auto* line = new ForYouSourcesLine(card.sources, content);
      connect(line, &ForYouSourcesLine::openSource, this, &ForYouCardView::openSource);
      shown = line;
    }
    // Both forms get the same object name, so a lookup by sourcesKey works whichever was built.
    shown->setObjectName(sourcesKey(card.id));
    column->addWidget(shown);
  }
  // Set last, once the content has its layout, as QScrollArea requires; from here on it owns the
  // content.
  scroll_->setWidget(content);
}

void ForYouCardView::paintEvent(QPaintEvent*) { paintForYouPanel(this); }

}  // namespace vemba
#include "moc_foryou_card_view.cpp"
