/*
 * Turns a ForYouCard into the words, colours and small widgets its card is built from. The first
 * half is pure: it picks chip, status, subtitle and body text, with data on the card taking
 * precedence over the kind tables and the general category or status label last. The rest builds
 * widgets as children of the parent passed in, taking colours from the palette at paint time
 * through ColorRole functions. The source widgets do not open anything themselves: a click or key
 * press ends in their openSource signal, which the owner of the card has to connect.
 */
#include "features/foryou/presentation/widgets/foryou_card_parts.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/text/readable_text.h"
#include "core/text/time_labels.h"
#include "core/ui/accessibility.h"
#include "core/utils/json_helpers.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/widget_paint.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"

namespace vemba {

namespace {

struct KindText {
  const char* kind;
  const char* text;
};

// Chip words by card kind, consulted by forYouChip only when neither the layout nor the card
// supplies a chip. A kind absent here falls through to its category label.
const KindText kKindChips[] = {
    {"daily_digest", "Mail digest"}, {"reply_drafts", "Reply draft"},       {"x_digest", "X digest"},
    {"x_topics", "On X"},            {"x_bookmarks", "X bookmarks"},        {"orders", "Orders"},
    {"meetings", "Book your cab"},   {"call_question", "Needs your answer"}, {"meeting_invite", "Meeting invite"},
    {"routines", "Routine"},         {"routine_setup", "Routines"},         {"wa_new_chats", "New chats"},
};

// Status words by kind. A kind may sit in both tables: "wa_new_chats" has the chip "New chats" and
// the status "Unread". One entry holds a non-ASCII "·", so the texts must be read as UTF-8.
const KindText kKindStatus[] = {
    {"wa_summary", "Unread"},          {"wa_new_chats", "Unread"},        {"x_digest", "Worth a look"},
    {"x_topics", "Worth a look"},      {"x_bookmarks", "Worth a look"},   {"routine_setup", "Something to try"},
    {"wa_cook_setup", "New · For your kitchen"}, {"wa_cook_plan", "Today's meals"},
};

// Scans the table in order, so the first matching entry wins if a kind is listed twice. The size
// is a separate argument because the array arrives as a bare pointer; nullopt lets the caller move
// on to its next fallback.
std::optional<QString> byKind(const ForYouCard& card, const KindText* table, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (card.isKind(table[i].kind)) return QString::fromUtf8(table[i].text);
  return std::nullopt;
}

// An icon-only button: the cross is painted by hand, so the accessible name is what gives a screen
// reader something to say.
class CloseButton : public QAbstractButton {
public:
  explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Dismiss"));
    setToolTip(QStringLiteral("Dismiss"));
    // Half of the 26 px side, which makes the focus ring a circle; change both together.
    setProperty("focusRingRadius", 13);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The 18 px icon is centred in the 26 px button: 4 + 18 + 4.
    drawIcon(p, QRectF(4, 4, 18, 18), QStringLiteral("close_rounded"), AppPalette::of(this).muted);
  }
};

// Underlined text that acts as a link.
class TextLink : public QAbstractButton {
public:
  // The font is kept in font_ rather than set on the widget, so measuring and painting must both
  // use font_ or the text will not fit its own size hint. The underline is set before anything is
  // measured.
  TextLink(const QString& text, QFont font, QWidget* parent) : QAbstractButton(parent), font_(std::move(font)) {
    font_.setUnderline(true);
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Link);
  }
  // Rounds the text width up and adds one pixel, so that a fractional advance does not make
  // paintEvent elide text that has its full width. The height is 1.4 times the pixel size: 12 px
  // gives 16.8, so 17.
  QSize sizeHint() const override {
    const QFontMetricsF fm(font_);
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 1, int(std::ceil(font_.pixelSize() * 1.4))};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font_);
    p.setPen(AppPalette::of(this).muted);
    // Elides only when a layout gives the link less than its hint, as with a long publisher name
    // in a narrow card.
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font_).elidedText(text(), Qt::ElideRight, width()));
  }

private:
  QFont font_;
};

}  // namespace

// Goes from the most specific source to the most general: the layout's chip, the card's own label,
// the kind table, the category. The optionals are tested for presence, not content, so a chip that
// is set but empty still wins.
QString forYouChip(const ForYouCard& card) {
  if (card.layout.chip) return *card.layout.chip;
  if (auto chip = card.chipLabel()) return *chip;
  if (auto kind = byKind(card, kKindChips, std::size(kKindChips))) return *kind;
  return label(card.category);
}

// Unlike the chip, the card's done label comes before the layout here, so a status set by the
// layout cannot hide that the card is finished.
QString forYouStatusWords(const ForYouCard& card) {
  if (auto done = card.doneLabel()) return *done;
  if (card.layout.status) return *card.layout.status;
  if (auto kind = byKind(card, kKindStatus, std::size(kKindStatus))) return *kind;
  return label(card.status);
}

// The switch has no default, so a compiler can warn when a tier is added; the return after it
// covers a value outside the enumerators.
ColorRole tierFill(ForYouTier tier) {
  switch (tier) {
    case ForYouTier::needsOk:
      return roleWithAlpha(&AppPalette::clay, 0.6);
    case ForYouTier::ask:
      return roleWithAlpha(&AppPalette::lilac, 0.6);
    case ForYouTier::suggest:
    case ForYouTier::doing:
      return roleWithAlpha(&AppPalette::blue, 0.6);
    case ForYouTier::done:
      return roleWithAlpha(&AppPalette::green, 0.6);
  }
  return role(&AppPalette::secondary);
}

// Chooses the line under the title of an opened card. A card with more than two home rows gets
// none. A daily digest with rows shows its body instead of the subtitle, provided the body is not
// blank and differs from the subtitle; a missing subtitle compares as empty text, so any such body
// then counts as different.
std::optional<QString> openedSubtitle(const ForYouCard& card) {
  if (card.homeRows > 2) return std::nullopt;
  if (card.isKind("daily_digest") && !card.rows.isEmpty() && !card.body.trimmed().isEmpty() &&
      card.body != card.subtitle.value_or(QString()))
    return card.body;
  return card.subtitle;
}

// Keeps the facts that read as plain list items: those with a blank label or the label "also needs
// you" in any letter case. A fact labelled "Where" is left out, and so is one with a blank value.
// The facts are returned untrimmed; expandedListBody trims the values.
QList<ForYouFact> listExpandFacts(const ForYouCard& card) {
  QList<ForYouFact> out;
  for (const ForYouFact& fact : card.facts) {
    if (fact.value.trimmed().isEmpty()) continue;
    if (fact.label.trimmed().isEmpty() || fact.label.trimmed().compare(QStringLiteral("also needs you"), Qt::CaseInsensitive) == 0)
      out.append(fact);
  }
  return out;
}

// Joins the body's lines and the list facts into one text with an item per line. Blank lines and
// "+" lines are dropped: the body "A", "", "+2 more", " B " with one unlabelled fact "C" gives
// "A", "B", "C". forYouListsSources counts the line breaks of this result, so changing what is
// dropped also changes which cards list their sources.
QString expandedListBody(const ForYouCard& card) {
  QStringList lines;
  for (const QString& line : card.body.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('+'))) continue;
    lines.append(trimmed);
  }
  for (const ForYouFact& fact : listExpandFacts(card)) lines.append(fact.value.trimmed());
  return lines.join(QLatin1Char('\n'));
}

QString categoryEmoji(ForYouCategory category) {
  switch (category) {
    case ForYouCategory::calendar:
      return QStringLiteral("\U0001F4C5");
    case ForYouCategory::mail:
      return QStringLiteral("\u2709\uFE0F");
    case ForYouCategory::travel:
      return QStringLiteral("\u2708\uFE0F");
    case ForYouCategory::career:
      return QStringLiteral("\U0001F4BC");
    case ForYouCategory::goals:
      return QStringLiteral("\U0001F3AF");
    case ForYouCategory::inbox:
      return QStringLiteral("\U0001F4E5");
    case ForYouCategory::other:
      return QStringLiteral("\u2728");
  }
  return QStringLiteral("\u2728");
}

// A style set by the layout decides alone: a "_connect" kind with another style is not a connect
// card.
bool isForYouConnectCard(const ForYouCard& card) {
  if (card.layout.style) return *card.layout.style == ForYouStyle::connect;
  return card.kind && card.kind->endsWith(QStringLiteral("_connect"));
}

// With a style set, anything but the plain card style counts. Without one, "caller_intro" and
// "call_summary" qualify only through the list, while the suffix test also catches connect kinds
// not named in it.
bool isForYouChannelCard(const ForYouCard& card) {
  if (card.layout.style) return *card.layout.style != ForYouStyle::card;
  if (!card.kind) return false;
  for (const char* kind : {"whatsapp_connect", "gmail_connect", "caller_intro", "call_summary", "apps_connect"})
    if (card.isKind(kind)) return true;
  return card.kind->endsWith(QStringLiteral("_connect"));
}

// Larger titles are set tighter: the large size takes slightly more negative letter spacing and a
// line height of 1.2 instead of 1.25.
PaletteText::Style forYouTitleStyle(ForYouSize size, int maxLines) {
  const qreal px = size == ForYouSize::small ? 21 : size == ForYouSize::medium ? 23 : 26;
  const bool large = size == ForYouSize::large;
  return {dmSans(px, 500, large ? -0.5 : -0.4), role(&AppPalette::ink), large ? 1.2 : 1.25, maxLines};
}

// Five sources give three shown and more = 2; two sources give more = 0, because the difference is
// clamped. Only the shown sources are checked for credibility, so a low fourth source does not set
// the flag, and a score of exactly 50 does not either.
SourcesLine sourcesLineOf(const QList<ForYouSource>& sources) {
  SourcesLine line;
  line.shown = sources.mid(0, 3);
  line.more = std::max(0, int(sources.size()) - 3);
  for (const ForYouSource& source : line.shown)
    if (source.credibility < 50) line.unverified = true;
  return line;
}

// Opens its own painter on the widget, so call it from that widget's paintEvent while no other
// painter is active on it.
void paintForYouPanel(QWidget* widget) {
  QPainter p(widget);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(widget);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.card);
  // The half-pixel inset puts the centre of the 1 px pen on pixel centres, which keeps the
  // hairline crisp and inside the widget.
  p.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
}

// The padding becomes the contents margins, which leaves room around the text for the fill. The
// Maximum width policy stops a layout from stretching the pill beyond its text.
ForYouPill::ForYouPill(const QString& text, PaletteText::Style style, ColorRole fill, QMargins padding,
                       std::optional<ColorRole> border, QWidget* parent)
    : PaletteText(text, std::move(style), parent), fill_(std::move(fill)), border_(std::move(border)) {
  setContentsMargins(padding);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Paints the fill first and the text over it. The inner block ends this painter before the base
// class paints, since a widget can have only one active painter at a time.
void ForYouPill::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    p.setPen(border_ ? QPen((*border_)(palette), 1) : QPen(Qt::NoPen));
    p.setBrush(fill_(palette));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height rounds the ends fully at any width.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
  PaletteText::paintEvent(event);
}

QWidget* makeForYouTags(const QStringList& tags, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* flow = new FlowLayout(box, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const QString& tag : tags)
    flow->addWidget(new ForYouPill(tag, {dmSans(12, 500), role(&AppPalette::ink), 0, 1}, role(&AppPalette::secondary),
                                   QMargins(12, 6, 12, 6), std::nullopt, box));
  return box;
}

QWidget* makeForYouStatusPill(const QString& text, bool highlighted, bool compact, QWidget* parent) {
  auto* pill = new ForYouPill(highlighted ? QStringLiteral("• ") + text : text,
                              {dmSans(compact ? 12 : 13, 600), role(&AppPalette::ink), 0, 1},
                              highlighted ? roleWithAlpha(&AppPalette::clay, 0.6) : role(&AppPalette::secondary),
                              compact ? QMargins(10, 4, 10, 4) : QMargins(12, 6, 12, 6), std::nullopt, parent);
  pill->setObjectName(QStringLiteral("foryou-meeting-status"));
  return pill;
}

// The comparison is exact and case-sensitive, so "accepted" would get the soft fill like any other
// answer.
QWidget* makeForYouAnswerPill(const QString& answer, bool compact, QWidget* parent) {
  auto* pill = new ForYouPill(answer, {dmSans(compact ? 12 : 13, 600), role(&AppPalette::ink), 0, 1},
                              answer == QStringLiteral("Accepted") ? roleWithAlpha(&AppPalette::green, 0.25)
                                                                    : role(&AppPalette::secondary),
                              compact ? QMargins(10, 4, 10, 4) : QMargins(12, 6, 12, 6), std::nullopt, parent);
  pill->setObjectName(QStringLiteral("foryou-invite-answer"));
  return pill;
}

// A disabled QAbstractButton does not emit clicked, which is what makes the button inert. The
// cross looks the same either way, as its paint code does not check the enabled state.
QAbstractButton* makeForYouCloseButton(bool enabled, QWidget* parent) {
  auto* button = new CloseButton(parent);
  button->setEnabled(enabled);
  return button;
}

// Either part may be missing. The separator belongs to the account text, so an account without a
// date does not start with a stray dot.
QWidget* makeForYouAge(const std::optional<QDateTime>& created, const std::optional<QString>& account, qreal size,
                       QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  const PaletteText::Style style{dmSans(size), role(&AppPalette::muted), 0, 1};
  if (created) box->addWidget(new PaletteText(ageLabel(*created), style, row));
  if (account) {
    auto* text = new PaletteText((created ? QStringLiteral(" · ") : QString()) + *account, style, row);
    text->setObjectName(QStringLiteral("foryou-account"));
    // Ignored makes the layout disregard the text's own width, so a long account name takes the
    // space left over instead of forcing the card wider.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->addWidget(text, 1);
  } else {
    // With no account to fill the row, the stretch keeps the age at the left edge.
    box->addStretch(1);
  }
  return row;
}

QWidget* makeForYouFactRow(const QString& labelText, const QString& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 2, 0, 2);
  box->setSpacing(0);
  auto* label = new PaletteText(labelText.toUpper(), {dmSans(10, 400, 1.2), role(&AppPalette::muted), 0, 1}, row);
  // A fixed label width makes the values of stacked rows start at the same x.
  label->setFixedWidth(52);
  box->addWidget(label, 0, Qt::AlignBaseline);
  auto* text = new PaletteText(value, {dmSans(13), role(&AppPalette::ink), 1.4, 1}, row);
  text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  box->addWidget(text, 1);
  return row;
}

// Skips the label and its gap when the label is empty, so the value moves to the top. The 14 px
// bottom margin is what separates facts stacked under each other.
QWidget* makeForYouFactLine(const ForYouFact& fact, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(0, 0, 0, 14);
  box->setSpacing(0);
  if (!fact.label.isEmpty()) {
    box->addWidget(new PaletteText(fact.label.toUpper(), {dmSans(10, 400, 2.0), role(&AppPalette::muted), 0, 1}, column));
    box->addSpacing(3);
  }
  box->addWidget(new PaletteText(withPlainLinks(fact.value), {dmSans(16), role(&AppPalette::ink), 1.35, 0}, column));
  return column;
}

// Builds a row per non-blank line, each with a hanging dot so that wrapped text stays clear of it.
// Without maxItems there is no limit. Blank lines do not use up the limit but "+" lines do: "A",
// "", "B", "+3 more" with a limit of 2 shows A and B.
QWidget* makeForYouListRows(const QString& text, qreal fontSize, int maxLines, std::optional<int> maxItems, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  int items = 0;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString item = raw.trimmed();
    if (item.isEmpty()) continue;
    if (maxItems && items >= *maxItems) break;
    ++items;
    const bool extra = item.startsWith(QLatin1Char('+'));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, int(fontSize / 2));
    row->setSpacing(10);
    // The dot is an empty pill. A "+" item gets a transparent one rather than none, so its text
    // stays aligned with the items above.
    auto* dot = new ForYouPill(QString(), {dmSans(1), role(&AppPalette::ink), 0, 1},
                               extra ? fixedColor(Qt::transparent) : role(&AppPalette::ink), QMargins(), std::nullopt, column);
    // After the half-pixel inset the box is 4 by 4 with radius 2, hence a circle.
    dot->setFixedSize(5, 5);
    auto* dotBox = new QVBoxLayout;
    // Lowers the dot to about the middle of the first text line: at 16 px the offset is 8, and the
    // line is about 23 px high. The stretch below holds it there when the text wraps.
    dotBox->setContentsMargins(0, int(fontSize * 0.55), 0, 0);
    dotBox->addWidget(dot);
    dotBox->addStretch(1);
    row->addLayout(dotBox);
    row->addWidget(new PaletteText(withPlainLinks(item),
                                   {dmSans(fontSize), extra ? role(&AppPalette::muted) : role(&AppPalette::ink), 1.45, maxLines},
                                   column),
                   1);
    box->addLayout(row);
  }
  return column;
}

// Without a background of its own, the area outside the rounded corners shows what lies behind the
// box.
ForYouFillBox::ForYouFillBox(qreal radius, ColorRole fill, QWidget* parent)
    : QWidget(parent), radius_(radius), fill_(std::move(fill)) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void ForYouFillBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill_(AppPalette::of(this)));
  // The full radius is worked out from the current size at each paint, so it follows resizes: a
  // box of 40 by 20 gets 10.
  const qreal r = radius_ < 0 ? std::min(width(), height()) / 2.0 : radius_;
  p.drawRoundedRect(QRectF(rect()), r, r);
}

// An empty list collapses the widget to 0 by 0 and returns before the layout and object name are
// set, so the line takes no room; line() can still be read.
ForYouSourcesLine::ForYouSourcesLine(const QList<ForYouSource>& sources, QWidget* parent)
    : QWidget(parent), line_(sourcesLineOf(sources)) {
  if (line_.shown.isEmpty()) {
    setFixedSize(0, 0);
    return;
  }
  auto* flow = new FlowLayout(this, 0, 2);
  flow->setContentsMargins(20, 0, 0, 0);  // room for the link icon painted at the left
  for (int i = 0; i < int(line_.shown.size()); ++i) {
    // Copied, and captured by value below, because the click comes long after the constructor and
    // its loop have ended.
    const ForYouSource source = line_.shown[i];
    if (i > 0) flow->addWidget(new PaletteText(QStringLiteral("  ·  "), {dmSans(12), role(&AppPalette::muted), 1.4, 1}, this));
    auto* publisher = new TextLink(source.publisher, dmSans(12), this);
    connect(publisher, &QAbstractButton::clicked, this, [this, source] { emit openSource(source); });
    flow->addWidget(publisher);
  }
  if (line_.more > 0)
    flow->addWidget(new PaletteText(QStringLiteral("  +%1 more").arg(line_.more), {dmSans(12), role(&AppPalette::muted), 1.4, 1}, this));
  setObjectName(QStringLiteral("foryou-sources"));
  if (line_.unverified) {
    auto* word = new PaletteText(QStringLiteral("unverified"), {dmSans(11, 400, 0.6), role(&AppPalette::muted), 1.4, 1}, this);
    word->setContentsMargins(8, 0, 0, 0);
    flow->addWidget(word);
  }
}

void ForYouSourcesLine::paintEvent(QPaintEvent*) {
  if (line_.shown.isEmpty()) return;
  QPainter p(this);
  // The icon ends at x = 14, inside the 20 px left margin the constructor reserves; a wider icon
  // needs a wider margin.
  drawIcon(p, QRectF(0, 2, 14, 14), QStringLiteral("link"), AppPalette::of(this).muted);
}

namespace {

// One source of the list: a tappable row (click, Enter or Space).
class MailListRow : public QWidget {
public:
  // The class declares no signals of its own and emits the owner's openSource instead. The owner
  // is also its parent widget, so it outlives the row and the raw pointer stays valid for the
  // row's life.
  MailListRow(const ForYouSource& source, ForYouMailList::Kind kind, ForYouMailList* owner)
      : QWidget(owner), source_(source), owner_(owner) {
    const bool mail = kind == ForYouMailList::Kind::mail;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    // A mail row has a single line of text, so icon and date are centred on it. The other kinds
    // can have a title of up to eight lines, so these stay at the top beside the publisher.
    const Qt::Alignment align = mail ? Qt::AlignVCenter : Qt::AlignTop;
    const QString icon = kind == ForYouMailList::Kind::whatsApp ? QStringLiteral("chat_bubble_outline")
                         : kind == ForYouMailList::Kind::x     ? QStringLiteral("alternate_email")
                                                               : QStringLiteral("mail_outline");
    row->addWidget(new ForYouGlyph(icon, 16, role(&AppPalette::muted), this), 0, align);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QFont publisher = dmSans(13);
    publisher.setUnderline(true);
    texts->addWidget(new PaletteText(source.publisher, {publisher, role(&AppPalette::ink), 1.4, 1}, this));
    if (!mail && !source.title.isEmpty())
      texts->addWidget(new PaletteText(source.title, {dmSans(13), role(&AppPalette::muted), 1.4, 8}, this));
    row->addLayout(texts, 1);
    // A missing date and one that does not parse end the same way: the row has no date label.
    if (const auto at = source.date ? parseIsoDateTime(*source.date) : std::nullopt) {
      auto* when = new PaletteText(mail ? receivedLabel(*at) : ageLabel(*at), {dmSans(13), role(&AppPalette::muted), 1.4, 1}, this);
      when->setObjectName(QStringLiteral("foryou-source-date"));
      row->addSpacing(2);
      row->addWidget(when, 0, align);
    }
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Link, source.publisher);
    setProperty("focusRingRadius", 10);
  }

protected:
  // Checks where the button is released, so dragging off the row before letting go cancels the
  // click.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit owner_->openSource(source_);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      emit owner_->openSource(source_);
      return;
    }
    // Keys not handled here go to the base class, which ignores them so they can reach the parent
    // widget.
    QWidget::keyPressEvent(event);
  }

private:
  ForYouSource source_;
  ForYouMailList* owner_;
};

}  // namespace

// Mail leaves the switch to share the final return, which also serves a value outside the
// enumerators.
QString ForYouMailList::headingOf(Kind kind) {
  switch (kind) {
    case Kind::whatsApp: return QStringLiteral("Open in WhatsApp");
    case Kind::x: return QStringLiteral("Posts on X");
    case Kind::mail: break;
  }
  return QStringLiteral("From your mail");
}

ForYouMailList::ForYouMailList(const QList<ForYouSource>& sources, Kind kind, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SectionCaps(headingOf(kind), {}, 0.25, this));
  column->addSpacing(8);
  for (const ForYouSource& source : sources) column->addWidget(new MailListRow(source, kind, this));
}

// Reply drafts and cards without sources are excluded first, then the named kinds are accepted
// outright. Any other card needs both a body of at least two lines and a source with a date.
bool forYouListsSources(const ForYouCard& card) {
  if (card.isReplyDraft() || card.sources.isEmpty()) return false;
  if (card.isKind("x_digest") || card.isKind("x_topics") || card.isKind("x_bookmarks") || card.isKind("wa_summary"))
    return true;
  // Joined text has one line break fewer than it has lines, so fewer than one break means at most
  // a single item. A body of "A" and "+3 more" counts as one, because expandedListBody drops the
  // second line.
  if (expandedListBody(card).count(QLatin1Char('\n')) < 1) return false;
  return std::any_of(card.sources.begin(), card.sources.end(), [](const ForYouSource& s) { return s.date.has_value(); });
}

}  // namespace vemba
#include "moc_foryou_card_parts.cpp"
