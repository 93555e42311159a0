/*
 * Lays out a text by hand and paints it, with wrapping, a line limit and an ellipsis.
 * heightForWidth and paintEvent both go through layoutFor, which looks up the width in a small
 * cache and calls computeLayout when it is not there. The cache is keyed by width alone, so a
 * change to the text, the line limit or the registered fonts has to discard it. The size hints
 * work from paragraph widths and do not wrap. The colour is resolved while painting and has no
 * part in the layout.
 */
#include "core/widgets/palette_text.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/ui/accessibility.h"
#include "core/ui/kept_per_width.h"

namespace vemba {

// The lines as they will be drawn, already wrapped, cut and elided, with the widths that alignment
// needs.
struct PaletteText::Laid {
  struct Line {
    QString text;
    qreal width;
  };
  QList<Line> lines;
};

namespace {

// Bumped whenever fonts are registered, so a layout shaped with the fonts of before is not reused.
int fontGeneration() {
  static int generation = 0;
  // The static initialiser runs on the first call alone, so the application object must exist by
  // then for font changes to be noticed.
  static const bool watching = [] {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      QObject::connect(app, &QGuiApplication::fontDatabaseChanged, [] { ++generation; });
    return true;
  }();
  Q_UNUSED(watching);
  return generation;
}

}  // namespace

// A layout pass asks for the height at the same few widths many times over, and painting asks once
// more: shaping the text is the costly part, so the last few widths' results are kept.
struct PaletteText::Cache {
  // Generations count up from 0, so -1 matches none until cache() fills in the real one.
  int generation = -1;
  KeptPerWidth<Laid, 4> laid;
  // The natural width of each paragraph the size hint measures, shaped once.
  QList<qreal> paragraphWidths;
  bool measured = false;
};

PaletteText::PaletteText(QString text, Style style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Tells layouts whether the height depends on the width. It must agree with hasHeightForWidth(),
  // which is why setMaxLines updates it as well.
  policy.setHeightForWidth(hasHeightForWidth());
  setSizePolicy(policy);
  // Painted, so read through its own interface: a screen reader reads what it shows.
  setAccessibleRole(this, QAccessible::StaticText);
  setAccessibleText(this, text_);
}

void PaletteText::setHeading() { setAccessibleRole(this, QAccessible::Heading); }

void PaletteText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleText(this, text_);
  // The kept layouts are found by width and would otherwise still show the old text.
  cache_.reset();
  updateGeometry();
  update();
}

void PaletteText::setColor(ColorRole color) {
  style_.color = std::move(color);
  // A repaint is enough: the colour changes neither the line breaks nor the size, so the cache
  // stays.
  update();
}

void PaletteText::setMaxLines(int maxLines) {
  if (maxLines == style_.maxLines) return;
  // Read before the limit is changed, because hasHeightForWidth() depends on it. Going from 1 to 3
  // flips the answer, while going from 3 to 0 does not.
  const bool hadHeightForWidth = hasHeightForWidth();
  style_.maxLines = maxLines;
  cache_.reset();
  if (hadHeightForWidth != hasHeightForWidth()) {
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(hasHeightForWidth());
    setSizePolicy(policy);
  }
  updateGeometry();
  update();
}

// Wraps the text from scratch on each call, past the cache and the line limit, so it costs a full
// shaping of the text.
int PaletteText::wrappedLines(int width) const {
  const QMargins m = contentsMargins();
  // Wide margins could leave nothing or less; the wrapping then works with one pixel.
  const qreal inner = qMax(1, width - m.left() - m.right());
  int lines = 0;
  for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
    // A blank line in the text still takes a line, so "a", a blank line and "b" make 3 when
    // nothing wraps.
    if (paragraph.isEmpty()) {
      ++lines;
      continue;
    }
    QTextLayout layout(paragraph, style_.font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width must be set before the next createLine, since the next line starts where this
      // one ends.
      line.setLineWidth(inner);
      ++lines;
    }
    layout.endLayout();
  }
  return qMax(1, lines);
}

qreal PaletteText::lineAdvance() const {
  const QFontMetricsF fm(style_.font);
  // A 20-pixel font with a line height of 1.5 advances 30. The font must be sized in pixels for
  // this: pixelSize() is -1 for one set in points.
  if (style_.lineHeight > 0) return style_.lineHeight * style_.font.pixelSize();
  return fm.height();
}

// Returns the current cache, replacing it when there is none or when fonts have been registered
// since it was made. References into an older cache do not survive that.
PaletteText::Cache& PaletteText::cache() const {
  const int generation = fontGeneration();
  if (!cache_ || cache_->generation != generation) {
    auto fresh = std::make_shared<Cache>();
    fresh->generation = generation;
    cache_ = std::move(fresh);
  }
  return *cache_;
}

const QList<qreal>& PaletteText::paragraphWidths() const {
  Cache& kept = cache();
  if (!kept.measured) {
    const QFontMetricsF fm(style_.font);
    for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
      kept.paragraphWidths.append(fm.horizontalAdvance(paragraph));
      // A single-line text shows its first paragraph alone, so the rest is not measured. That also
      // makes sizeHint count one line.
      if (style_.maxLines == 1) break;
    }
    kept.measured = true;
  }
  return kept.paragraphWidths;
}

// The result lives in the cache, so it should be used at once and not held across a change of
// text, limit or fonts.
const PaletteText::Laid& PaletteText::layoutFor(qreal width) const {
  Cache& kept = cache();
  if (const Laid* laid = kept.laid.find(width)) return *laid;
  Laid laid = computeLayout(width);
  // computeLayout may have filled the cache's widths; the entry is still the same one.
  return cache_->laid.keep(width, std::move(laid));
}

// Works in three steps: break the paragraphs into lines, drop those past the limit, then measure
// each line and shorten those that are too wide.
PaletteText::Laid PaletteText::computeLayout(qreal width) const {
  Laid laid;
  const QFontMetricsF fm(style_.font);
  const QStringList paragraphs = text_.split(QLatin1Char('\n'));
  const bool single = style_.maxLines == 1;
  for (const QString& paragraph : paragraphs) {
    if (single) {
      // One line needs no wrapping: the first paragraph is taken whole, and the loop below elides
      // it if it is too wide.
      laid.lines.append({paragraph, paragraphWidths().value(0)});
      break;
    }
    QTextLayout layout(paragraph, style_.font);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(qMax<qreal>(1, width));
      QString part = paragraph.mid(line.textStart(), line.textLength());
      while (!part.isEmpty() && part.back().isSpace()) part.chop(1);  // the break's own space
      // A provisional width; for wrapped text the last loop measures the trimmed line again.
      laid.lines.append({part, line.naturalTextWidth()});
    }
    layout.endLayout();
    if (paragraph.isEmpty()) laid.lines.append({QString(), 0});
  }
  if (laid.lines.isEmpty()) laid.lines.append({QString(), 0});
  bool cut = false;
  // A limit of 0 means none, so it must not be taken as cutting to zero lines.
  if (style_.maxLines > 0 && laid.lines.size() > style_.maxLines) {
    laid.lines.resize(style_.maxLines);
    cut = true;
  }
  for (qsizetype i = 0; i < laid.lines.size(); ++i) {
    auto& line = laid.lines[i];
    const bool lastCut = cut && i == laid.lines.size() - 1;
    // A single line's width is its paragraph's, already measured; a wrapped line is measured once here.
    const qreal natural = single ? line.width : fm.horizontalAdvance(line.text);
    if (lastCut) {
      // The text goes on past the limit: end this line with an ellipsis even if it fits.
      QString t = line.text.trimmed();
      while (!t.isEmpty() && fm.horizontalAdvance(t + QStringLiteral("\u2026")) > width) t.chop(1);
      // Characters were dropped until the text and the ellipsis fit together, so a very narrow
      // width can leave the ellipsis alone.
      line.text = t + QStringLiteral("\u2026");
      line.width = fm.horizontalAdvance(line.text);
    } else if (natural > width + 0.5) {
      // Reached by a single line that is too long, or by a word wider than the whole width, which
      // wrapping does not split. The half pixel of slack absorbs rounding: at a width of 100, a
      // line of 100.4 is kept whole and one of 100.6 is elided.
      line.text = fm.elidedText(line.text, Qt::ElideRight, width);
      // Measured again, because centring and right alignment need the width that is really drawn.
      line.width = fm.horizontalAdvance(line.text);
    } else {
      line.width = natural;
    }
  }
  return laid;
}

// The size without any wrapping: the widest paragraph across, one line for each measured paragraph
// down, held to the line limit.
QSize PaletteText::sizeHint() const {
  qreal widest = 0;
  int lines = 0;
  for (const qreal width : paragraphWidths()) {
    widest = qMax(widest, width);
    ++lines;
  }
  if (style_.maxLines > 0) lines = qMin(lines, style_.maxLines);
  const QMargins m = contentsMargins();
  // Rounding up plus one more pixel keeps the text from being elided at exactly its hinted width:
  // 80.3 becomes 82 before margins.
  return QSize(int(std::ceil(widest)) + 1 + m.left() + m.right(),
               int(std::ceil(lineAdvance() * lines)) + m.top() + m.bottom());
}

QSize PaletteText::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  // A single line may shrink to nothing, as it is elided; wrapped text keeps 40 pixels to wrap in.
  return QSize((style_.maxLines == 1 ? 0 : 40) + m.left() + m.right(),
               int(std::ceil(lineAdvance())) + m.top() + m.bottom());
}

int PaletteText::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  // Takes the margins off as contentsRect() does in paintEvent, so painting at this width finds
  // the same cache entry. Three lines of 22.5 give 67.5, rounded up to 68 so that the last one is
  // not clipped.
  return int(std::ceil(layoutFor(width - m.left() - m.right()).lines.size() * lineAdvance())) + m.top() + m.bottom();
}

void PaletteText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const auto& palette = AppPalette::of(this);
  // Without a colour role the text is painted in the palette's ink.
  painter.setPen(style_.color ? style_.color(palette) : palette.ink);
  painter.setFont(style_.font);
  const QFontMetricsF fm(style_.font);
  const QRect box = contentsRect();
  const Laid& laid = layoutFor(box.width());
  const qreal advance = lineAdvance();
  const qreal total = advance * laid.lines.size();
  qreal y = box.top();
  // With neither vertical flag set, the text starts at the top of the box.
  if (style_.alignment & Qt::AlignVCenter)
    y += (box.height() - total) / 2;
  else if (style_.alignment & Qt::AlignBottom)
    y += box.height() - total;
  // Centre the glyphs within each line's advance, as a taller line height spreads evenly.
  const qreal inset = (advance - (fm.ascent() + fm.descent())) / 2;
  for (const auto& line : laid.lines) {
    qreal x = box.left();
    if (style_.alignment & Qt::AlignHCenter)
      x += (box.width() - line.width) / 2;
    else if (style_.alignment & Qt::AlignRight)
      x += box.width() - line.width;
    // drawText takes the baseline, not the top. With an advance of 30, an ascent of 15 and a
    // descent of 5, the inset is 5 and the baseline lies 20 below the line's top.
    painter.drawText(QPointF(x, y + inset + fm.ascent()), line.text);
    y += advance;
  }
}

}  // namespace vemba
#include "moc_palette_text.cpp"
