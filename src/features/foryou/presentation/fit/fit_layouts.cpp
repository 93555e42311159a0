/*
 * Fits widgets into a height that is handed to them, by measuring at the given width and then
 * hiding, capping or cutting. Rows are shown from the top with a "more" widget for the rest;
 * message blocks share a budget, and ForYouFitBudget tries line caps on them until the rows fit.
 * Another pair hides marked parts when the content is too tall, and the last two give leftover
 * height to text in whole lines. Children are placed by hand in the resize events. Layouts in
 * between cache heights, so a change deep inside must be announced with `invalidateHeightsUpTo`
 * before measuring again.
 */
#include "features/foryou/presentation/fit/fit_layouts.h"

#include <QLayout>
#include <QRegularExpression>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace vemba {

// The one way heights are measured here. A missing widget counts as 0, so callers need no test for
// an optional header; a widget without height-for-width is taken at its size hint, whatever the
// width.
int fitHeightOf(const QWidget* widget, int width) {
  if (!widget) return 0;
  return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// Clears the cached sizes from `from` up to, but not including, `to`. Without it a layout on the
// way would answer the next measurement with the height from before the change. A null `to` walks
// to the top of the tree.
void invalidateHeightsUpTo(QWidget* from, const QWidget* to) {
  for (QWidget* w = from; w && w != to; w = w->parentWidget()) {
    if (w->layout()) w->layout()->invalidate();
    w->updateGeometry();
  }
}

// ---- rows ----

ForYouFitRows::ForYouFitRows(QWidget* header, QList<QWidget*> rows, const std::function<QWidget*(int)>& moreFor,
                             QWidget* parent)
    : QWidget(parent), header_(header), rows_(std::move(rows)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The flag is what makes parent layouts and `fitHeightOf` call `heightForWidth`; without it they
  // would use the size hint, measured at some other width. The other widgets here set it for the
  // same reason.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  if (header_) header_->setParent(this);
  for (QWidget* row : rows_) row->setParent(this);
  // One widget is made for each possible number of hidden rows, so that the planner can measure
  // any of them. The one for `n` hidden rows sits at index `n - 1`; a blank widget fills the slot
  // when none is supplied, which keeps the indexes right.
  for (int hidden = 1; hidden <= rowCount(); ++hidden) {
    QWidget* more = moreFor ? moreFor(hidden) : nullptr;
    if (!more) more = new QWidget;
    more->setParent(this);
    more->hide();
    more_.append(more);
  }
}

// Measures, plans and places in one go, and may be called repeatedly at the same size:
// ForYouFitBudget does so after each change of caps and reads the returned plan. Every row and
// "more" widget is set shown or hidden anew, so nothing is left over from an earlier plan.
const FitRowsPlan& ForYouFitRows::layOut(int width, int height) {
  const int headerHeight = fitHeightOf(header_, width);
  QList<qreal> heights;
  heights.reserve(rows_.size());
  for (QWidget* row : rows_) heights.append(fitHeightOf(row, width));
  plan_ = planFitRows(headerHeight, heights, [&](int hidden) { return qreal(fitHeightOf(more_[hidden - 1], width)); },
                      height);

  qreal y = 0;
  if (header_) {
    header_->setGeometry(0, 0, width, headerHeight);
    header_->show();
    y = headerHeight;
  }
  for (int i = 0; i < rowCount(); ++i) {
    QWidget* row = rows_[i];
    if (i >= plan_.shownRows) {
      row->hide();
      continue;
    }
    row->setGeometry(0, int(std::round(y)), width, int(heights[i]));
    row->show();
    y += heights[i] + plan_.rowGap;
  }
  for (int i = 0; i < int(more_.size()); ++i) {
    QWidget* more = more_[i];
    // With 2 hidden rows only index 1 stays. With none hidden no index matches, and every "more"
    // widget is hidden.
    if (i + 1 != plan_.hiddenRows) {
      more->hide();
      continue;
    }
    const int h = fitHeightOf(more, width);
    more->setGeometry(0, int(std::round(y)), width, h);
    more->show();
  }
  return plan_;
}

// The height wished for with all rows shown, counting 10 px after each row, the last one too: a 40
// px header and two rows of 50 give 160. The gap actually used comes from the plan.
int ForYouFitRows::heightForWidth(int width) const {
  qreal total = fitHeightOf(header_, width);
  for (QWidget* row : rows_) total += fitHeightOf(row, width) + 10;
  return int(std::ceil(total));
}

QSize ForYouFitRows::sizeHint() const {
  const int width = header_ ? header_->sizeHint().width() : 0;
  return {width, heightForWidth(qMax(width, 1))};
}

void ForYouFitRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut(width(), height());
}

// ---- message blocks ----

void ForYouLineBudget::remove(int index, const ForYouMessageLines* block) {
  auto it = blocks_.find(index);
  // The entry is erased only while it still points to this block. A newer block may have been
  // added under the same index before the old one was destroyed, and must not be thrown out by it.
  if (it != blocks_.end() && it.value() == block) blocks_.erase(it);
}

QList<ForYouMessageLines*> ForYouLineBudget::ordered() const {
  QList<ForYouMessageLines*> out;
  // Blocks that are gone are skipped, so a position in this list need not equal the index a block
  // was added under.
  for (const auto& block : blocks_)
    if (block) out.append(block.data());
  return out;
}

// Splits the text into messages, one per line. If the first starts with an unread count, that
// prefix is cut off and each message gets two labels, with and without it, because any of them may
// end up as the first one shown. "3 unread · A" followed by "B" makes four labels in pairs: "3
// unread · A", "A", "3 unread · B", "B".
ForYouMessageLines::ForYouMessageLines(const QString& text, PaletteText::Style style,
                                       std::shared_ptr<ForYouLineBudget> budget, int index, QWidget* parent)
    : QWidget(parent), budget_(std::move(budget)), index_(index) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  static const QRegularExpression unread(QStringLiteral("^\\d+ unread \u00b7 "));
  QStringList pieces = text.split(QLatin1Char('\n'));
  QString prefix;
  if (const auto match = unread.match(pieces.front()); match.hasMatch()) {
    prefix = match.captured(0);
    pieces.front() = pieces.front().mid(prefix.size());
    led_ = true;
  }
  count_ = int(pieces.size());
  style.maxLines = 0;
  for (const QString& piece : pieces) {
    if (led_) children_.append(new PaletteText(prefix + piece, style, this));
    children_.append(new PaletteText(piece, style, this));
  }
  for (PaletteText* child : children_) child->hide();
  if (budget_) budget_->add(index_, this);
}

ForYouMessageLines::~ForYouMessageLines() {
  if (budget_) budget_->remove(index_, this);
}

// Only records the cap and announces a new height. The labels keep their old shape until
// `placeChildren` runs.
void ForYouMessageLines::setLineCap(std::optional<int> cap) {
  if (cap == cap_) return;
  cap_ = cap;
  updateGeometry();
}

MessageLinesPlan ForYouMessageLines::planAt(int width) const {
  // The texts never change, so their line counts are kept per width: a budget search asks again and
  // again at the same width with only the cap changed.
  auto kept = lines_.constFind(width);
  if (kept == lines_.constEnd()) {
    // The 1s stand in for messages that are not measured, so the lists keep one entry per message
    // and can be indexed by message number.
    QList<int> lead(count_, 1);
    QList<int> follow(count_, 1);
    // Older messages than the last three are never measured.
    for (int i = std::max(count_ - kShownMessages, 0); i < count_; ++i) {
      lead[i] = leadOf(i)->wrappedLines(width);
      follow[i] = led_ ? followOf(i)->wrappedLines(width) : lead[i];
    }
    // The cache holds at most four widths and is emptied as a whole, so dragging a window edge
    // does not make it grow.
    if (lines_.size() >= 4) lines_.clear();
    kept = lines_.insert(width, {lead, follow});
  }
  const MessageLinesPlan plan = planMessageLines(kept->first, kept->second, cap_);
  // `naturalLines()` reports what the latest plan left here, so it is only meaningful after the
  // block has been measured at the current width.
  natural_ = plan.naturalLines;
  return plan;
}

int ForYouMessageLines::heightForWidth(int width) const {
  if (count_ == 0) return 0;
  const MessageLinesPlan plan = planAt(width);
  const qreal line = children_.front()->lineHeight();
  // `planAt` has just filled the entry for this width, so the lookup finds it.
  const auto& counts = lines_.value(width);
  // A `firstLines` of 0 means the first shown message is not cut and counts in full. Cut to 2,
  // with later messages of 1 and 3 lines, the block is 6 lines high.
  int lines = plan.firstLines > 0 ? plan.firstLines : counts.first.value(plan.first, 1);
  for (int i = plan.first + 1; i < count_; ++i) lines += counts.second.value(i, 1);
  return int(std::ceil(lines * line));
}

QSize ForYouMessageLines::sizeHint() const {
  const int width = 240;
  return {width, heightForWidth(width)};
}

QStringList ForYouMessageLines::shownTexts() const {
  QStringList out;
  for (PaletteText* child : children_)
    if (!child->isHidden()) out.append(child->text());
  return out;
}

void ForYouMessageLines::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

void ForYouMessageLines::placeChildren() {
  for (PaletteText* child : children_) child->hide();
  if (count_ == 0) return;
  const int w = width();
  const MessageLinesPlan plan = planAt(w);
  qreal y = 0;
  for (int i = plan.first; i < count_; ++i) {
    // Only the first shown message takes the label with the unread prefix, and only it is subject
    // to the cap; later ones run to their full length.
    PaletteText* child = i == plan.first ? leadOf(i) : followOf(i);
    child->setMaxLines(i == plan.first ? plan.firstLines : 0);
    const int h = child->heightForWidth(w);
    child->setGeometry(0, int(std::round(y)), w, h);
    child->show();
    y += h;
  }
}

ForYouFitBudget::ForYouFitBudget(std::shared_ptr<ForYouLineBudget> budget, ForYouFitRows* rows, QWidget* parent)
    : QWidget(parent), budget_(std::move(budget)), rows_(rows) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  rows_->setParent(this);
}

// Finds line caps for the blocks so that all rows fit. Each trial sets the caps, clears the cached
// heights between block and rows, and lays the rows out for real; it succeeds when no row had to
// be hidden.
void ForYouFitBudget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  const QList<ForYouMessageLines*> blocks = budget_ ? budget_->ordered() : QList<ForYouMessageLines*>();
  auto fits = [&](const QList<std::optional<int>>& caps) {
    for (int i = 0; i < int(blocks.size()); ++i) {
      // A block whose cap stays the same keeps its cached heights, which spares needless measuring
      // during the search.
      if (blocks[i]->lineCap() == caps[i]) continue;
      blocks[i]->setLineCap(caps[i]);
      invalidateHeightsUpTo(blocks[i], rows_);
    }
    return rows_->layOut(w, h).shownRows == rows_->rowCount();
  };
  rows_->setGeometry(0, 0, w, h);
  search_ = searchLineCaps(int(blocks.size()), [&](int i) { return blocks[i]->naturalLines(); }, fits);
  // A row whose size did not change keeps its children where they were: lay the chain out again so
  // each block takes its final cap's shape now.
  for (ForYouMessageLines* block : blocks) {
    for (QWidget* up = block->parentWidget(); up && up != rows_; up = up->parentWidget())
      if (up->layout()) up->layout()->activate();
    // A block without a width has not been placed yet and cannot be measured sensibly.
    if (block->width() <= 0) continue;
    block->resize(block->width(), block->heightForWidth(block->width()));
    // Resizing to the size it already has sends no resize event, so the labels are placed
    // explicitly.
    block->placeChildren();
  }
}

// ---- hide when short ----

ForYouHideWhenShort::ForYouHideWhenShort(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  child_->setParent(this);
}

void ForYouHideWhenShort::setHiddenWhenShort(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  child_->setVisible(!hidden_);
  setAccessibleName(QString());
  updateGeometry();
}

// While measuring, a hidden part reports the height it would have if shown. Only a hidden part
// changes its answer by this, so only then is the change announced.
void ForYouHideWhenShort::setMeasuring(bool measuring) {
  if (measuring == measuring_) return;
  measuring_ = measuring;
  if (hidden_) updateGeometry();
}

int ForYouHideWhenShort::heightForWidth(int width) const {
  return reportsNothing() ? 0 : fitHeightOf(child_, width);
}

QSize ForYouHideWhenShort::sizeHint() const {
  if (reportsNothing()) return {0, 0};
  return child_->sizeHint();
}

void ForYouHideWhenShort::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!hidden_) child_->setGeometry(rect());
}

ForYouFitOrShort::ForYouFitOrShort(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  content_->setParent(this);
}

// Collects the outermost hideable parts below the content. The tree is walked on each call, so
// parts added or removed later are taken into account.
QList<ForYouHideWhenShort*> ForYouFitOrShort::parts() const {
  QList<ForYouHideWhenShort*> found;
  std::function<void(QObject*)> walk = [&](QObject* object) {
    for (QObject* child : object->children()) {
      if (auto* part = qobject_cast<ForYouHideWhenShort*>(child)) {
        found.append(part);
        continue;  // never inside a part that was found
      }
      walk(child);
    }
  };
  walk(content_);
  return found;
}

void ForYouFitOrShort::setMeasuring(const QList<ForYouHideWhenShort*>& parts, bool measuring) {
  for (ForYouHideWhenShort* part : parts) {
    part->setMeasuring(measuring);
    invalidateHeightsUpTo(part->parentWidget(), this);
  }
}

// Reports the height with all parts counted, even those now hidden. If hidden parts were left out,
// the wish would shrink after hiding and a parent could never offer the room to bring them back.
// The cast is needed because the parts are switched to measuring and back during the call.
int ForYouFitOrShort::heightForWidth(int width) const {
  const QList<ForYouHideWhenShort*> found = parts();
  auto* self = const_cast<ForYouFitOrShort*>(this);
  self->setMeasuring(found, true);
  const int natural = fitHeightOf(content_, width);
  self->setMeasuring(found, false);
  return natural;
}

QSize ForYouFitOrShort::sizeHint() const {
  const int width = content_->sizeHint().width();
  return {width, heightForWidth(qMax(width, 1))};
}

void ForYouFitOrShort::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  const QList<ForYouHideWhenShort*> found = parts();
  setMeasuring(found, true);
  const int natural = fitHeightOf(content_, w);
  setMeasuring(found, false);
  // Compared against the full height, not the current one, so the outcome does not depend on what
  // is hidden now and cannot flip back and forth. Content of 320 px hides its parts at 319 and
  // shows them at 320.
  const bool isShort = natural > h;
  if (isShort != short_) {
    short_ = isShort;
  }
  for (ForYouHideWhenShort* part : found) {
    if (part->hiddenWhenShort() == short_) continue;
    part->setHiddenWhenShort(short_);
    invalidateHeightsUpTo(part->parentWidget(), this);
  }
  // Short: what stays may still be taller than the space; it overflows and the card clips it.
  const int laid = short_ ? std::max(h, fitHeightOf(content_, w)) : h;
  content_->setGeometry(0, 0, w, laid);
}

// ---- head then fill ----

ForYouHeadThenFill::ForYouHeadThenFill(QWidget* head, QWidget* fill, QWidget* parent)
    : QWidget(parent), head_(head), fill_(fill) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  head_->setParent(this);
  if (fill_) fill_->setParent(this);
}

int ForYouHeadThenFill::heightForWidth(int width) const {
  return fitHeightOf(head_, width) + (fill_ ? fitHeightOf(fill_, width) : 0);
}

QSize ForYouHeadThenFill::sizeHint() const {
  const int width = head_->sizeHint().width();
  return {width, heightForWidth(qMax(width, 1))};
}

void ForYouHeadThenFill::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  const int headHeight = fitHeightOf(head_, w);
  // A head taller than the space is cut by this widget's bounds.
  head_->setGeometry(0, 0, w, headHeight);
  // The fill gets the rest: in 200 px, a head of 150 leaves it 50 px from y 150. A head of 230
  // leaves a height of 0, held there so that it is never negative.
  if (fill_) fill_->setGeometry(0, std::min(headHeight, h), w, std::max(0, h - headHeight));
}

// ---- fill text ----

ForYouFillText::ForYouFillText(const QString& text, PaletteText::Style style, int fallbackLines, QWidget* parent)
    : QWidget(parent), fallbackLines_(fallbackLines) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  style.maxLines = fallbackLines_;
  text_ = new PaletteText(text, std::move(style), this);
}

// Asks for no more than the fallback count: a text that wraps to 7 lines with a fallback of 3
// wishes for 3. This bounds only the wish; given more height, `resizeEvent` shows more.
int ForYouFillText::heightForWidth(int width) const {
  const int lines = std::min(text_->wrappedLines(width), fallbackLines_);
  return int(std::ceil(lines * text_->lineHeight()));
}

QSize ForYouFillText::sizeHint() const {
  return {text_->sizeHint().width(), heightForWidth(qMax(1, text_->sizeHint().width()))};
}

void ForYouFillText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int lines = wholeLinesIn(height(), text_->lineHeight());
  // The label is made only as tall as its text needs: room for 4 lines with a text of 2 shows 2.
  shown_ = std::min(lines, text_->wrappedLines(width()));
  // Without room for one whole line the text is hidden, as a line cut through the middle would
  // otherwise show.
  if (lines < 1) {
    shown_ = 0;
    text_->hide();
    return;
  }
  // Two lines or more wrap; one line is the single-line form that elides.
  text_->setMaxLines(lines);
  text_->setGeometry(0, 0, width(), std::min(height(), int(std::ceil(shown_ * text_->lineHeight()))));
  text_->show();
}

}  // namespace vemba
#include "moc_fit_layouts.cpp"
