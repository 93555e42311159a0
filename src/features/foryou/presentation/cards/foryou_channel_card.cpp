/*
 * Builds the For You card in its channel form: a header with icon, label and close button, a
 * title, and then one of two bodies. A call card has a fixed order of summary, player, details,
 * buttons and composer, while any other card walks a list of sections that its layout may set. The
 * helpers above the class draw the parts of those sections, with sizes driven by the layout's
 * compact flag and its size hints. The finished content ends either in a fitting wrapper or in a
 * scroll area. Clicks leave as signals, and the busy flag is applied as each control is made.
 */
#include "features/foryou/presentation/cards/foryou_channel_card.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/one_password_mark.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/shadow_halo.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/presentation/recording_player.h"
#include "features/foryou/presentation/fit/fit_layouts.h"
#include "features/foryou/presentation/widgets/foryou_action_buttons.h"
#include "features/foryou/presentation/widgets/foryou_app_logos.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"

namespace vemba {

namespace {

// Moves a base size one step: 14 becomes 13 for small and 15 for large, and any other hint leaves
// it at 14.
qreal scaled(qreal base, ForYouSize hint) { return hint == ForYouSize::small ? base - 1 : hint == ForYouSize::large ? base + 1 : base; }

class PanelBox : public QWidget {
public:
  explicit PanelBox(QWidget* parent) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    QColor fill = palette.secondary;
    // Halves the alpha the colour already has instead of setting it to 0.5, so a palette colour at
    // 0.8 is drawn at 0.4.
    fill.setAlphaF(fill.alphaF() * 0.5);
    p.setPen(QPen(palette.hairline, 1));
    p.setBrush(fill);
    // The half pixel inset puts the 1 px outline on pixel centres, so it stays crisp and is not
    // cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  }
};

// The example panel's row parts: the title (and the detail under it), a circle holding a glyph or an
// initial, a badge pill.
QWidget* exampleLines(const ForYouRow& row, const ForYouLayout& layout, int detailLines, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* texts = new QVBoxLayout(box);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  texts->addWidget(new PaletteText(row.title, {dmSans(scaled(14, layout.body), 600), role(&AppPalette::ink), 0, 1}, box));
  // A row without a detail adds no second line at all, so no blank space is kept for it.
  if (row.detail)
    texts->addWidget(
        new PaletteText(*row.detail, {dmSans(scaled(13, layout.body)), role(&AppPalette::muted), 0, detailLines}, box));
  return box;
}

// A null child gives a plain disc, which is how faded rows use it. Otherwise the child is
// reparented to the circle, so callers may make it without a parent.
QWidget* exampleCircle(QWidget* child, bool compact, QWidget* parent) {
  auto* circle = new ForYouFillBox(-1, role(&AppPalette::hairline), parent);
  const int side = compact ? 28 : 32;
  circle->setFixedSize(side, side);
  auto* inner = new QVBoxLayout(circle);
  inner->setContentsMargins(0, 0, 0, 0);
  if (child) {
    child->setParent(circle);
    inner->addWidget(child, 0, Qt::AlignCenter);
  }
  return circle;
}

QWidget* exampleInitial(const ForYouRow& row, const ForYouLayout& layout, bool compact, QWidget* parent) {
  // The first grapheme, so a flag or an accented letter stays whole.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, row.title);
  // An "e" followed by a combining accent is two code units but one grapheme, so the boundary is 2
  // and both are taken. An empty title has no next boundary and gives -1, which the next line
  // turns into an empty initial.
  const qsizetype end = graphemes.toNextBoundary();
  const QString initial = row.title.left(end > 0 ? end : 0).toUpper();
  auto* letter = new PaletteText(initial, {dmSans(scaled(14, layout.body), 600), role(&AppPalette::ink), 0, 1, Qt::AlignCenter});
  letter->setObjectName(QStringLiteral("foryou-example-initial"));
  return exampleCircle(letter, compact, parent);
}

// The dark pill is set apart by its fill and has no outline; the light one takes the card colour
// and needs the hairline to show. Avatar rows use the dark form and numbered rows the light one.
QWidget* examplePill(const QString& text, const ForYouLayout& layout, bool dark, bool compact, QWidget* parent) {
  auto* pill = new ForYouPill(text, {dmSans(scaled(12, layout.caption), 500), role(dark ? &AppPalette::onPrimary : &AppPalette::ink), 0, 1},
                              role(dark ? &AppPalette::primary : &AppPalette::card), QMargins(10, compact ? 4 : 5, 10, compact ? 4 : 5),
                              dark ? std::nullopt : std::optional<ColorRole>(role(&AppPalette::hairline)), parent);
  pill->setObjectName(dark ? QStringLiteral("foryou-example-pill-dark") : QStringLiteral("foryou-example-pill-light"));
  return pill;
}

// A faded row's one line: the title in weight 600, then " · " and the detail in weight 400, cut with an
// ellipsis where the line ends.
class FadedLine : public QWidget {
public:
  FadedLine(const ForYouRow& row, qreal size, QWidget* parent)
      : QWidget(parent), title_(row.title), detail_(row.detail ? QStringLiteral(" · ") + *row.detail : QString()),
        bold_(dmSans(size, 600)), plain_(dmSans(size)) {
    // Holds the full text, so assistive tools can read what the painted line cuts off.
    setAccessibleName(title_ + detail_);
    // Ignoring the width hint lets the layout squeeze the line below its text width. Otherwise one
    // long title would push the panel wider instead of being cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  // Title and detail are measured in their own weights and rounded up, so the last glyph is not
  // cut off by a fraction of a pixel.
  QSize sizeHint() const override {
    const QFontMetricsF bold(bold_);
    return {int(std::ceil(bold.horizontalAdvance(title_) + QFontMetricsF(plain_).horizontalAdvance(detail_))),
            int(std::ceil(std::max(bold.height(), QFontMetricsF(plain_).height())))};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(AppPalette::of(this).ink);
    const QFontMetricsF bold(bold_);
    // Centres the bold line vertically: with height 20, ascent 13 and descent 4 the baseline is at
    // 14.5, leaving 1.5 above and below. The detail shares this baseline, so both weights sit on
    // one line.
    const qreal baseline = (height() + bold.ascent() - bold.descent()) / 2;
    const QString title = bold.elidedText(title_, Qt::ElideRight, width());
    p.setFont(bold_);
    p.drawText(QPointF(0, baseline), title);
    const qreal used = bold.horizontalAdvance(title);
    // A title that was cut has already used up the line, so the detail is dropped and does not
    // follow an ellipsis.
    if (title != title_ || detail_.isEmpty()) return;
    p.setFont(plain_);
    // The detail gets only what the title left over: in a width of 200 with a title of 120, it is
    // cut at 80.
    p.drawText(QPointF(used, baseline), QFontMetricsF(plain_).elidedText(detail_, Qt::ElideRight, width() - used));
  }

private:
  QString title_;
  QString detail_;
  QFont bold_;
  QFont plain_;
};

// A raised tile on the card colour with the card's shadow.
class AvatarTile : public ForYouFillBox {
public:
  explicit AvatarTile(QWidget* parent) : ForYouFillBox(14, role(&AppPalette::card), parent) {
    // The same radius as the fill, so the shadow follows the tile's corners.
    ShadowHalo::attach(this, 14, &AppPalette::cardShadow);
  }
};

// The row's icon name selects its form: "faded", "avatar", "number", and anything else as a glyph
// in a circle. The number is read only by the numbered form, and a badge is drawn only on avatar
// and numbered rows.
QWidget* exampleRow(const ForYouRow& row, int number, const ForYouLayout& layout, bool compact, QWidget* parent) {
  const bool numbered = row.icon == QStringLiteral("number");
  const bool faded = row.icon == QStringLiteral("faded");
  const bool avatar = row.icon == QStringLiteral("avatar");
  auto* holder = new QWidget(parent);
  holder->setObjectName(faded ? QStringLiteral("foryou-example-faded")
                        : avatar ? QStringLiteral("foryou-example-avatar")
                        : numbered ? QStringLiteral("foryou-example-number")
                                   : QStringLiteral("foryou-example-icon"));
  auto* outer = new QVBoxLayout(holder);
  outer->setSpacing(0);
  auto* line = new QHBoxLayout;
  // The parent for the row's parts: the holder itself, or the raised tile for an avatar row.
  QWidget* body = holder;
  if (avatar) {
    // A raised tile that stands apart from the rows around it.
    outer->setContentsMargins(0, compact ? 4 : 8, 0, compact ? 4 : 8);
    body = new AvatarTile(holder);
    line->setContentsMargins(compact ? 10 : 12, compact ? 7 : 10, compact ? 10 : 12, compact ? 7 : 10);
    // The line is created without an owner, and each branch hands it over once: here as the tile's
    // layout, below as a layout nested in the outer one.
    body->setLayout(line);
    outer->addWidget(body);
  } else {
    const int pad = faded ? (compact ? 5 : 9) : numbered ? (compact ? 7 : 12) : (compact ? 6 : 10);
    outer->setContentsMargins(0, pad, 0, pad);
    outer->addLayout(line);
  }
  line->setSpacing(0);
  if (faded) {
    line->addWidget(exampleCircle(nullptr, compact, body), 0, Qt::AlignVCenter);
    line->addSpacing(10);
    line->addWidget(new FadedLine(row, scaled(13, layout.body), body), 1, Qt::AlignVCenter);
    // Put on the holder, so circle and text fade together, and owned by the holder through its
    // parent.
    auto* fade = new QGraphicsOpacityEffect(holder);
    fade->setOpacity(0.45);
    holder->setGraphicsEffect(fade);
    return holder;
  }
  if (avatar) {
    line->addWidget(exampleInitial(row, layout, compact, body), 0, Qt::AlignTop);
    line->addSpacing(10);
    line->addWidget(exampleLines(row, layout, 1, body), 1);
    if (row.badge) {
      line->addSpacing(8);
      line->addWidget(examplePill(*row.badge, layout, true, compact, body), 0, Qt::AlignVCenter);
    }
    return holder;
  }
  if (numbered) {
    // Pads to two digits with a zero: 3 gives "03" and 12 stays "12".
    auto* digits = new PaletteText(QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')),
                                   {dmSans(scaled(13, layout.body), 600), role(&AppPalette::muted), 0, 1}, body);
    // The fixed width keeps the titles of all numbered rows on one left edge, whatever digits
    // stand before them.
    digits->setFixedWidth(compact ? 24 : 28);
    line->addWidget(digits, 0, Qt::AlignTop);
    line->addWidget(exampleLines(row, layout, 1, body), 1);
    if (row.badge) {
      line->addSpacing(8);
      line->addWidget(examplePill(*row.badge, layout, false, compact, body), 0, Qt::AlignVCenter);
    }
    return holder;
  }
  const qreal size = compact ? 16 : 18;
  const ForYouNamedIcon fallback = forYouRowIcon(row.icon);
  line->addWidget(exampleCircle(new ForYouIconView(row.glyph(), size, new ForYouGlyph(fallback.material, size, role(&AppPalette::ink)),
                                                   role(&AppPalette::ink)),
                                compact, body),
                  0, Qt::AlignTop);
  line->addSpacing(compact ? 10 : 14);
  // The layout's line limit wins; without one the detail gets one line when compact and two
  // otherwise.
  line->addWidget(exampleLines(row, layout, layout.rowLines.value_or(compact ? 1 : 2), body), 1);
  return holder;
}

// The example of what the assistant would do: the first "maxRows" rows, each drawn by its icon (faded,
// avatar, numbered, or a glyph in a circle), a hairline between two numbered rows in a row, the
// subtitle as the caption.
QWidget* examplePanel(const ForYouCard& card, bool compact, QWidget* parent) {
  auto* panel = new PanelBox(parent);
  panel->setObjectName(QStringLiteral("foryou-example"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(compact ? 12 : 14, compact ? 4 : 6, compact ? 12 : 14, compact ? 4 : 6);
  column->setSpacing(0);
  const ForYouLayout& layout = card.layout;
  // With a limit of 3 and five rows, the first three are kept; without a limit all are. The clamp
  // at zero matters because mid takes a negative length to mean everything to the end.
  const QList<ForYouRow> rows = card.rows.mid(0, std::max(0, layout.maxRows.value_or(int(card.rows.size()))));
  int number = 0;
  bool afterNumber = false;
  for (const ForYouRow& row : rows) {
    const bool numbered = row.icon == QStringLiteral("number");
    // Both this row and the one just before must be numbered. For number, faded, number there is
    // no divider, yet the count runs on, so the last row shows 02.
    if (numbered && afterNumber) {
      auto* divider = new ForYouFillBox(0, role(&AppPalette::hairline), panel);
      divider->setObjectName(QStringLiteral("foryou-example-divider"));
      divider->setFixedHeight(1);
      column->addWidget(divider);
    }
    if (numbered) ++number;
    afterNumber = numbered;
    column->addWidget(exampleRow(row, number, layout, compact, panel));
  }
  if (card.subtitle) {
    auto* caption = new PaletteText(*card.subtitle, {dmSans(scaled(12, layout.caption)), role(&AppPalette::muted), 0, 0}, panel);
    caption->setContentsMargins(0, compact ? 2 : 4, 0, compact ? 6 : 8);
    column->addWidget(caption);
  }
  return panel;
}

// One promise line: the layout's point icon, backed by a built-in glyph, beside a text that may
// wrap. The icon is aligned to the top so that it stays with the first line.
QWidget* point(const QString& text, const ForYouLayout& layout, bool compact, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, compact ? 3 : 5, 0, compact ? 3 : 5);
  box->setSpacing(compact ? 8 : 10);
  const qreal size = compact ? 16 : 18;
  box->addWidget(new ForYouIconView(layout.pointIcon, size, new ForYouGlyph(QStringLiteral("verified_user_outlined"), size, role(&AppPalette::ink)),
                                    role(&AppPalette::ink), row),
                 0, Qt::AlignTop);
  box->addWidget(new PaletteText(text, {dmSans(scaled(14, layout.body)), role(&AppPalette::ink), 1.35, 0}, row), 1);
  return row;
}

// A "more" tile shows its badge text in a circle, and any other row shows an app logo looked up by
// its detail. Both marks have the same side, 28 or 32, so the titles beneath line up across the
// tiles.
QWidget* appTile(const ForYouRow& row, const ForYouLayout& layout, bool compact, QWidget* parent) {
  auto* tile = new ForYouFillBox(16, role(&AppPalette::card), parent);
  tile->setObjectName(QStringLiteral("foryou-app-tile"));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(4, compact ? 8 : 12, 4, compact ? 8 : 12);
  column->setSpacing(0);
  const int side = compact ? 28 : 32;
  QWidget* mark = nullptr;
  if (row.icon == QStringLiteral("more")) {
    auto* circle = new ForYouFillBox(-1, role(&AppPalette::secondary), tile);
    circle->setFixedSize(side, side);
    auto* inner = new QVBoxLayout(circle);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(new PaletteText(row.badge.value_or(QString()),
                                     {dmSans(scaled(13, layout.body), 600), role(&AppPalette::ink), 0, 1, Qt::AlignCenter},
                                     circle),
                     0, Qt::AlignCenter);
    mark = circle;
  } else {
    const ForYouAppLogos& logos = ForYouAppLogos::registered();
    // The lookup is tested before it is called because it may not be set, and a row without a
    // detail has nothing to look up. Either case counts as no asset.
    const std::optional<QString> asset = logos.byShortcut && row.detail ? logos.byShortcut(*row.detail) : std::nullopt;
    if (asset) {
      mark = new ForYouAppLogo(asset, side, tile);
    } else {
      mark = new QWidget(tile);  // no such shortcut or picture: an empty square of the logo's size
      mark->setFixedSize(side, side);
    }
  }
  column->addWidget(mark, 0, Qt::AlignHCenter);
  column->addSpacing(compact ? 6 : 8);
  column->addWidget(new PaletteText(row.title, {dmSans(scaled(12, layout.caption)), role(&AppPalette::ink), 0, 1, Qt::AlignHCenter}, tile));
  return tile;
}

// The "more" tiles and the first "maxRows" app tiles, in the card's order, equally wide; the subtitle under them.
QWidget* appTiles(const ForYouCard& card, bool compact, QWidget* parent) {
  auto* panel = new PanelBox(parent);
  panel->setObjectName(QStringLiteral("foryou-app-tiles"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(compact ? QMargins(8, 8, 8, 8) : QMargins(10, 10, 10, 12));
  column->setSpacing(0);
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(6);
  int apps = 0;
  for (const ForYouRow& row : card.rows) {
    if (row.icon == QStringLiteral("app")) {
      // Skips instead of ending the loop, so a "more" tile after the limit still gets in: with a
      // limit of 2, the rows app, app, app, more give two apps and the "more" tile.
      if (card.layout.maxRows && apps >= *card.layout.maxRows) continue;
      ++apps;
    } else if (row.icon != QStringLiteral("more")) {
      continue;
    }
    // The equal stretch factors are what share the width evenly among the tiles.
    tiles->addWidget(appTile(row, card.layout, compact, panel), 1);
  }
  column->addLayout(tiles);
  if (card.subtitle) {
    column->addSpacing(compact ? 6 : 10);
    auto* caption = new PaletteText(*card.subtitle, {dmSans(scaled(12, card.layout.caption)), role(&AppPalette::muted), 0, 0}, panel);
    caption->setContentsMargins(4, 0, 0, 0);
    column->addWidget(caption);
  }
  return panel;
}

// Maps a row's icon name to a built-in mark, with the verified glyph for any name it does not
// know. The widget has no parent yet; the caller hands it to an icon view.
QWidget* pointIcon(const QString& name, qreal size) {
  if (name == QStringLiteral("onepassword")) return new OnePasswordMark(size);
  return new ForYouGlyph(name == QStringLiteral("security") ? QStringLiteral("shield_outlined") : QStringLiteral("verified_user_outlined"),
                         size, role(&AppPalette::ink));
}

// One line per row that is not a tile: its art (else the point icon of its name) and its title.
QWidget* appPoints(const ForYouCard& card, bool compact, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("foryou-app-points"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const qreal size = compact ? 16 : 18;
  for (const ForYouRow& row : card.rows) {
    // Tiles are drawn by appTiles, so here they are passed over. Rows with any other icon name
    // appear only in this list when the card has app tiles.
    if (row.icon == QStringLiteral("app") || row.icon == QStringLiteral("more")) continue;
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, compact ? 3 : 5, 0, compact ? 3 : 5);
    line->setSpacing(compact ? 8 : 10);
    line->addWidget(new ForYouIconView(row.art, size, pointIcon(row.icon, size), role(&AppPalette::ink), box), 0, Qt::AlignTop);
    line->addWidget(new PaletteText(row.title, {dmSans(scaled(14, card.layout.body)), role(&AppPalette::ink), 1.35, 0}, box), 1);
    column->addLayout(line);
  }
  return box;
}

}  // namespace

// Takes the last segment of the url's path as the call id, so "/calls/abc" gives "abc". Only the
// path is read, so a query after it does not end up in the id. No url, an invalid one, or a path
// ending in a slash gives no id.
std::optional<QString> forYouRecordingCallId(const ForYouAction& listen) {
  if (!listen.url) return std::nullopt;
  const QUrl url(*listen.url);
  if (!url.isValid()) return std::nullopt;
  const QString last = url.path().section(QLatin1Char('/'), -1);
  return last.isEmpty() ? std::nullopt : std::optional<QString>(last);
}

// Accepts a whole number with spaces around it: " 42 " gives 42, while "42s" or "1:30" gives
// nothing, so the player is made without a length.
std::optional<int> forYouRecordingSeconds(const ForYouAction& listen) {
  if (!listen.value) return std::nullopt;
  bool whole = false;
  const int seconds = listen.value->trimmed().toInt(&whole);
  return whole ? std::optional<int>(seconds) : std::nullopt;
}

// Only an "app" row counts. A card with nothing but "more" rows is drawn by the example panel
// instead.
bool forYouHasAppTiles(const ForYouCard& card) {
  return std::any_of(card.rows.begin(), card.rows.end(), [](const ForYouRow& row) { return row.icon == QStringLiteral("app"); });
}

// An explicit layout style decides alone, so a "call_summary" card with another style is not a
// call card. The kind is asked only when no style is set.
bool ForYouChannelCard::isCallCard(const ForYouCard& card) {
  if (card.layout.style) return *card.layout.style == ForYouStyle::call;
  return card.isKind("call_summary");
}

// Everything is laid out once from the card given here. The click handlers keep their own copies
// of the actions, so they do not depend on the card living on.
ForYouChannelCard::ForYouChannelCard(const ForYouCard& card, bool busy, bool fitted, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-channel-") + card.id);
  setAccessibleName(card.title);
  setAttribute(Qt::WA_TranslucentBackground);
  const bool compact = card.layout.compact;
  const bool call = isCallCard(card);
  auto* content = new QWidget;
  content->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, compact ? 20 : 28, 24, compact ? 20 : 28);
  column->setSpacing(0);

  // Header: icon, label and badge, close.
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  // Built in order of preference: the app's logo, then the named icon for the app, then a phone
  // glyph. It is passed on as the fallback for the icon the layout may carry.
  QWidget* headerFallback =
      forYouHasLogo(card.app)
          ? static_cast<QWidget*>(new ForYouAppLogo(forYouLogoAsset(card.app), 18))
          : new ForYouGlyph(forYouNamedIcon(card.app).value_or(ForYouNamedIcon{QStringLiteral("phone_outlined"), {}}).material, 18,
                            role(&AppPalette::ink));
  header->addWidget(new ForYouIconView(card.layout.icon, 18, headerFallback, role(&AppPalette::ink), content));
  // The layout's chip replaces the card's label when both are set; with neither, no text is added.
  const std::optional<QString> label = card.layout.chip ? card.layout.chip : card.label;
  if (label) header->addWidget(new PaletteText(*label, {dmSans(13), role(&AppPalette::muted), 0, 1}, content));
  if (card.badge) header->addWidget(makeForYouStatusPill(*card.badge, false, true, content));
  header->addStretch(1);
  QAbstractButton* close = makeForYouCloseButton(!busy, content);
  close->setObjectName(QStringLiteral("foryou-close-") + card.id);
  connect(close, &QAbstractButton::clicked, this, &ForYouChannelCard::dismissed);
  header->addWidget(close);
  column->addLayout(header);
  column->addSpacing(compact ? 16 : 20);
  column->addWidget(new PaletteText(card.title, forYouTitleStyle(card.layout.title, 0), content));

  // Wraps a part so that it can be hidden when height is short. Call cards and cards that are not
  // fitted get the part back unchanged, since their content goes into a scroll area.
  auto foldable = [&](QWidget* part) -> QWidget* { return fitted && !call ? new ForYouHideWhenShort(part, content) : part; };
  // Shared by both bodies. The first argument carries the actions to draw and may be a copy with
  // fewer of them, while the object names are built from the id of the card itself. It captures by
  // reference and so must only run inside this constructor.
  auto addButtons = [&](const ForYouCard& shownCard, bool inRow, bool about, bool compactButtons, bool noPrimary) {
    ForYouActionButtons::Options options;
    options.keyPrefix = QStringLiteral("foryou-action-") + card.id + QStringLiteral("-");
    options.disabled = busy;
    options.inRow = inRow;
    options.showAbout = about;
    options.compact = compactButtons;
    options.noPrimary = noPrimary;
    auto* buttons = new ForYouActionButtons(shownCard, options, content);
    connect(buttons, &ForYouActionButtons::triggered, this, &ForYouChannelCard::action);
    column->addWidget(buttons);
  };

  // A call card takes no notice of the layout's sections and leaves sections_ as it was.
  if (call) {
    QStringList lines;
    // Blank lines are dropped and the rest trimmed, so the first entry is the first line with
    // text. It becomes the lead paragraph, and the remaining lines are joined again into one
    // smaller block in a heavier weight.
    for (const QString& line : card.body.split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) lines.append(line.trimmed());
    if (card.subtitle) {
      column->addSpacing(6);
      column->addWidget(new PaletteText(*card.subtitle, {dmSans(13), role(&AppPalette::muted), 0, 0}, content));
    }
    if (!lines.isEmpty()) {
      column->addSpacing(16);
      column->addWidget(new PaletteText(lines.front(), {dmSans(15), role(&AppPalette::ink), 1.5, 0}, content));
    }
    if (lines.size() > 1) {
      column->addSpacing(8);
      column->addWidget(new PaletteText(lines.mid(1).join(QLatin1Char('\n')), {dmSans(14, 500), role(&AppPalette::ink), 1.4, 0}, content));
    }
    // The actions "listen", "details" and "ask" have fixed places on the card, so they are taken
    // out of the general button row. If an id occurs twice, the later action replaces the earlier
    // one.
    QList<ForYouAction> others;
    std::optional<ForYouAction> listen, details, ask;
    for (const ForYouAction& a : card.actions) {
      if (a.id == QStringLiteral("listen")) listen = a;
      else if (a.id == QStringLiteral("details")) details = a;
      else if (a.id == QStringLiteral("ask")) ask = a;
      else others.append(a);
    }
    // The player needs a call id from the action's url. The length is optional and is passed on
    // even when it is not known.
    if (const std::optional<QString> callId = listen ? forYouRecordingCallId(*listen) : std::nullopt) {
      column->addSpacing(18);
      auto* player = new RecordingPlayer(*callId, forYouRecordingSeconds(*listen), content);
      player->setEnabled(!busy);
      column->addWidget(player);
    }
    if (details) {
      ForYouButtonLook look;
      look.disabled = busy;
      look.compact = true;
      // A copy for the click handler, since the optional it comes from is gone when the
      // constructor returns.
      const ForYouAction d = *details;
      column->addWidget(makeForYouActionButton(d, QStringLiteral("foryou-action-") + card.id + QStringLiteral("-details"), look,
                                               [this, d] { emit action(d); }, content));
    }
    // Pushes the button row and the composer to the bottom when the card is taller than its text.
    column->addStretch(1);
    if (!others.isEmpty()) {
      column->addSpacing(20);
      // The flags ask for one row of compact buttons, without the about part and with none set as
      // primary.
      addButtons(card.copyWith(others), true, false, true, true);
    }
    if (ask) {
      column->addSpacing(14);
      PillOptions options;
      options.height = 60;
      options.icon = QStringLiteral("mic");
      const ForYouAction a = *ask;
      // While busy the pill gets an empty callback, so a click on it emits nothing.
      auto* composer = new OutlinePill(a.label, busy ? std::function<void()>() : [this, a] { emit action(a); }, options, content);
      composer->setObjectName(QStringLiteral("foryou-action-") + card.id + QStringLiteral("-ask"));
      composer->setAccessibleName(a.label);
      column->addWidget(composer);
    }
  } else {
    const bool tiles = forYouHasAppTiles(card);
    // App tiles count as an example, and so do rows of any kind. This also decides whether the
    // chips below are drawn as points or as tags.
    const bool example = tiles || !card.rows.isEmpty();
    // A list set by the layout replaces the default outright, including its order. The two
    // defaults differ only in their first entry: an example when there are rows, the body text
    // when there are none. A card with rows therefore shows its body only if the layout asks for
    // it.
    sections_ = card.layout.sections.value_or(
        example ? QList<ForYouSection>{ForYouSection::example, ForYouSection::points, ForYouSection::actions, ForYouSection::about}
                : QList<ForYouSection>{ForYouSection::body, ForYouSection::points, ForYouSection::actions, ForYouSection::about});
    // Looked up before the loop because the about part is drawn by the buttons widget, which is
    // usually reached before the about entry.
    const bool about = sections_.contains(ForYouSection::about);
    // The list's order is the order on the card. A section with nothing to show adds no widget, so
    // it leaves no gap.
    for (ForYouSection section : sections_) {
      switch (section) {
        case ForYouSection::example:
          if (example) {
            auto* part = new QWidget;
            auto* box = new QVBoxLayout(part);
            // The gap above belongs to the part itself and not to the column, so it goes away
            // together with the part when that is hidden.
            box->setContentsMargins(0, compact ? 12 : 20, 0, 0);
            box->addWidget(tiles ? appTiles(card, compact, part) : examplePanel(card, compact, part));
            column->addWidget(foldable(part));
          }
          break;
        case ForYouSection::points:
          // With tiles the points come from the rows, and the chips are not drawn. Otherwise an
          // example card shows its chips as point lines, either flowing side by side or stacked,
          // and a card without rows shows them as tags.
          if (tiles || !card.chips.isEmpty()) {
            auto* part = new QWidget;
            auto* box = new QVBoxLayout(part);
            box->setContentsMargins(0, compact ? 10 : 16, 0, 0);
            box->setSpacing(0);
            if (tiles) {
              box->addWidget(appPoints(card, compact, part));
            } else if (example && card.layout.inlinePoints) {
              auto* run = new QWidget(part);
              auto* flow = new FlowLayout(run, compact ? 20 : 24, 0);
              flow->setContentsMargins(0, 0, 0, 0);
              for (const QString& chip : card.chips) flow->addWidget(point(chip, card.layout, compact, run));
              box->addWidget(run);
            } else if (example) {
              for (const QString& chip : card.chips) box->addWidget(point(chip, card.layout, compact, part));
            } else {
              box->addWidget(makeForYouTags(card.chips, part));
            }
            column->addWidget(foldable(part));
          }
          break;
        case ForYouSection::body:
          if (!card.body.trimmed().isEmpty()) {
            auto* part = new QWidget;
            auto* box = new QVBoxLayout(part);
            box->setContentsMargins(0, compact ? 10 : 14, 0, 0);
            box->addWidget(new PaletteText(card.body, {dmSans(scaled(15, card.layout.body)), role(&AppPalette::muted),
                                                       compact ? 1.45 : 1.6, 0},
                                           part));
            column->addWidget(foldable(part));
          }
          break;
        case ForYouSection::actions:
          // Added even when there are no buttons, so whatever comes before this entry stays at the
          // top of the card.
          column->addStretch(1);
          if (!forYouButtonActions(card.actions, std::nullopt).isEmpty()) {
            column->addSpacing(compact ? 16 : 28);
            addButtons(card, card.layout.fullButton, about, false, false);
          }
          break;
        // Nothing is drawn here; the entry has already taken effect through the flag handed to the
        // buttons.
        case ForYouSection::about:
          break;
      }
    }
  }

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  // The same condition as in foldable: the parts wrapped there go into the fitting wrapper, and
  // everything else can scroll.
  if (fitted && !call) {
    outer->addWidget(new ForYouFitOrShort(content, this));
  } else {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Text wraps to the width of the viewport, and the scroll bar is switched off sideways so the
    // card moves only up and down.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(content);
    outer->addWidget(scroll);
  }
}

void ForYouChannelCard::paintEvent(QPaintEvent*) { paintForYouPanel(this); }

// Only a left button released inside the card counts as a tap, so dragging out of the card before
// letting go cancels it.
void ForYouChannelCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

}  // namespace vemba
#include "moc_foryou_channel_card.cpp"
