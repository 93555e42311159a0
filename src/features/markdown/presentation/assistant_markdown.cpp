#include "features/markdown/presentation/assistant_markdown.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>
#include "core/design/app_palette.h"
#include "core/design/theme_notifier.h"
#include "core/text/readable_text.h"
#include "core/ui/kept_per_width.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/widget_paint.h"
#include "features/markdown/domain/markdown_blocks.h"
#include "features/markdown/presentation/markdown_image.h"
#include "features/markdown/presentation/message_links.h"
#include "features/markdown/presentation/selectable_text.h"

namespace vemba {

namespace {

// Markdown joins single line breaks into one paragraph; assistant text means them as breaks.
QString withHardBreaks(const QString& markdown) {
  const QStringList lines = markdown.split(QLatin1Char('\n'));
  QStringList out;
  bool fence = false;
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines.at(i);
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"))) fence = !fence;
    const bool nextIsText = i + 1 < lines.size() && !lines.at(i + 1).trimmed().isEmpty();
    if (!fence && !trimmed.isEmpty() && nextIsText && !trimmed.startsWith(QLatin1Char('|')) &&
        !trimmed.startsWith(QStringLiteral("```")) && !line.endsWith(QStringLiteral("  ")))
      line += QStringLiteral("  ");
    out.append(line);
  }
  return out.join(QLatin1Char('\n'));
}

QFont monoFont() {
  QFont font;
  font.setFamilies(
      {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(13);
  return font;
}

// Long texts are read on threads of their own, below the window's thread: where a reading and the frames
// share a core, a reading at the same priority takes as much of it as the frames do, and a frame waits for
// it (a 10 MB reply's frames waited up to 150 ms on one core). Lowered, it reads while the frames leave
// the core free, and in a tenth of it while they do not.
constexpr int kReadingNice = 10;

QThreadPool& readers() {
  static QThreadPool* pool = [] {
    auto* threads = new QThreadPool(QCoreApplication::instance());
    threads->setMaxThreadCount(2);
    return threads;
  }();
  return *pool;
}

// Each thread of the pool lowers itself once (a thread may lower its own priority, never raise it again).
void yieldToTheWindow() {
  static thread_local const bool lowered = setpriority(PRIO_PROCESS, gettid(), kReadingNice) == 0;
  (void)lowered;
}

// Hidden now, deleted a turn later. A widget exposes the place it stood when deleted, hidden or not: its
// hide already asked for what it showed, and what took its place (a label joined from it and the ones below)
// would be painted whole again the turn after. Standing nowhere, it exposes nothing.
void letGo(QWidget* widget) {
  widget->hide();
  widget->setGeometry(QRect(widget->pos(), QSize(0, 0)));
  widget->deleteLater();
}

using RenderMarkdown = std::function<std::unique_ptr<QTextDocument>(const QString& source)>;

// A block quote: its text after a 3-pixel bar in clay.
class QuoteBar : public QWidget {
public:
  explicit QuoteBar(SelectableText* label, QWidget* parent) : QWidget(parent), label_(label) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 2, 0, 2);
    row->addWidget(label);
    setObjectName(QStringLiteral("assistant-quote"));
  }
  SelectableText* label() const { return label_; }
  void show(const QString& source, const RenderMarkdown& render) {
    if (source == source_) return;
    source_ = source;
    if (testAttribute(Qt::WA_Resized)) label_->expectWidth(width() - 14);
    label_->setContent(render(source));
  }
  int naturalWidth() const { return label_->naturalWidth() + 14; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, 3, height()), AppPalette::of(this).clay);
  }

private:
  SelectableText* label_;
  QString source_;
};

// Labels stacked without gaps, each where its block would stand in one document of them all: line
// heights are fractions of a pixel, so rounding every block on its own would drift. A label that
// continues the paragraph above it starts where its line would: over the room above its first line.
class BlockStack : public QLayout {
public:
  ~BlockStack() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override {
    items_.append(item);
    kept_.append(Kept{label(item)});
    forgetRun();
  }
  void insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    items_.insert(index, new QWidgetItem(widget));
    kept_.insert(index, Kept{label(items_.at(index))});
    forgetRun();
    QLayout::invalidate();
  }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    kept_.removeAt(index);
    forgetRun();
    QLayout::invalidate();
    return item;
  }
  // What each label says (its unwrapped width, its height where the run stands) is kept beside it, read
  // again once its owner says it changed (new text, a cut, shown in part: hidden or not) or once it was laid
  // out at a width it had not stood at (its unwrapped width may then read otherwise). A long run is asked
  // over and over in a turn, and reading thousands of labels each time took most of it. The layout asked
  // again (invalidate: every activation asks it too) sums what is kept afresh.
  void invalidate() override {
    forgetRun();
    QLayout::invalidate();
  }
  void changed(const SelectableText* text) {
    // Mostly one of the last.
    for (qsizetype i = kept_.size() - 1; i >= 0; --i)
      if (kept_[i].label == text) {
        unknown(kept_[i]);
        break;
      }
    forgetRun();
  }
  // The widest label's unwrapped width.
  int naturalWidth() const {
    if (natural_ >= 0) return natural_;
    const bool settled = readAgain();
    int width = 1;
    for (const Kept& kept : kept_) width = std::max(width, kept.natural);
    if (settled) natural_ = width;
    return width;
  }
  QSize sizeHint() const override {
    const int width = naturalWidth();
    // The height where the run stands: laying it out at its unwrapped width would only be thrown away.
    // Before it stands anywhere, the labels' own hints (no layout at a width nobody gives it).
    if (placed_ > 0) return QSize(width, heightForWidth(std::min(width, placed_)));
    if (hinted_ >= 0) return QSize(width, hinted_);
    qreal height = 0;
    for (Kept& kept : kept_) {
      const quint64 layouts = kept.label->layoutCount();
      height += kept.label->sizeHint().height() - overlap(kept.label);
      if (kept.label->layoutCount() != layouts) laidOut(kept);
    }
    const int total = static_cast<int>(std::ceil(height));
    if (natural_ >= 0) hinted_ = total;
    return QSize(width, total);
  }
  QSize minimumSize() const override { return QSize(0, 0); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    if (const int* kept = heights_.find(width)) return *kept;
    qreal height = 0;
    if (width == placed_) {
      readAgain();
      for (const Kept& kept : kept_) height += kept.height - kept.overlap;
    } else {
      for (Kept& kept : kept_) {
        const quint64 layouts = kept.label->layoutCount();
        height += kept.label->exactHeightForWidth(width) - overlap(kept.label);
        if (kept.label->layoutCount() != layouts) laidOut(kept);
      }
    }
    return heights_.keep(width, static_cast<int>(std::ceil(height)));
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    if (rect.width() != placed_) {
      placed_ = rect.width();
      forget();
    }
    readAgain();
    qreal y = 0;
    for (int i = 0; i < kept_.size(); ++i) {
      Kept& kept = kept_[i];
      y -= kept.overlap;
      const int top = static_cast<int>(std::lround(y));
      y += kept.height;
      const int bottom = i + 1 == kept_.size() ? static_cast<int>(std::ceil(y)) : static_cast<int>(std::lround(y));
      // A long run grows at its end: the labels above stay where they are, untouched.
      const QRect place(rect.x(), rect.y() + top, rect.width(), bottom - top);
      if (kept.placed == place) continue;
      kept.placed = place;
      // Set on the label itself: a layout item skips a hidden widget, and a new label is placed before it shows.
      if (kept.label->geometry() != place) kept.label->setGeometry(place);
    }
  }

private:
  struct Kept {
    explicit Kept(SelectableText* text) : label(text) {}
    SelectableText* label;
    bool known = false;  // the values below are the label's now
    int natural = 1;
    qreal height = 0;  // at the width the run was placed at
    qreal overlap = 0;
    QRect placed;  // where the run put it last
  };
  static SelectableText* label(QLayoutItem* item) { return static_cast<SelectableText*>(item->widget()); }
  static qreal overlap(const SelectableText* label) { return label->continues() ? label->leadingMargin() : 0; }
  void forgetRun() const {
    natural_ = hinted_ = -1;
    heights_.clear();
  }
  static void unknown(Kept& kept) {
    kept.known = false;
    kept.placed = QRect();
  }
  void forget() {
    for (Kept& kept : kept_) unknown(kept);
    forgetRun();
  }
  // Laid out at a width it had not stood at: its unwrapped width is read again.
  void laidOut(Kept& kept) const {
    unknown(kept);
    forgetRun();
  }
  // Reads what changed again; false when a label was laid out anew meanwhile (its width is read once more).
  bool readAgain() const {
    bool settled = true;
    for (Kept& kept : kept_) {
      if (kept.known) continue;
      kept.known = true;
      kept.overlap = overlap(kept.label);
      kept.natural = kept.label->naturalWidth();
      if (placed_ <= 0) continue;
      const quint64 layouts = kept.label->layoutCount();
      kept.height = kept.label->exactHeightForWidth(placed_);
      if (kept.label->layoutCount() != layouts) {
        unknown(kept);
        settled = false;
      }
    }
    return settled;
  }
  QList<QLayoutItem*> items_;
  mutable QList<Kept> kept_;  // beside items_, one a label
  mutable int natural_ = -1;
  mutable int hinted_ = -1;  // the height before the run stands anywhere
  mutable KeptPerWidth<int, 3> heights_;
  int placed_ = 0;  // the width the run was last placed at
};

// Whether a paragraph's text reads the same cut anywhere: none of the characters that start inline
// markup, links, escapes or entities, and no line break.
bool plainProse(QStringView text) {
  // Asked of a growing paragraph with every piece: one look per character.
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\n': case u'\r': case u'\t': case u'*': case u'_': case u'`': case u'[': case u']': case u'<':
      case u'>': case u'!': case u'\\': case u'&': case u'~': case u'|': case u'@': case u'$': case u':':
        return false;
      default: break;
    }
  }
  for (qsizetype at = text.indexOf(u'w'); at >= 0; at = text.indexOf(u'w', at + 1))
    if (text.mid(at).startsWith(u"www.")) return false;
  return true;
}

// One paragraph of plain words: it starts with a letter and holds nothing markdown reads as markup, nor a
// character that breaks a line or a paragraph.
bool plainParagraph(QStringView text) {
  if (text.isEmpty() || !text.front().isLetter() || !plainProse(text)) return false;
  return std::none_of(text.begin(), text.end(), [](QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
  });
}

// A run of markdown as one label per block: a growing reply lays out only its last block again, the
// finished ones keep their layout. The run is as tall as the whole run in one label.
//
// A long paragraph that keeps growing is cut where one of its lines begins: the label above keeps the
// lines it has laid out (shown up to the cut, never laid out again) and a new label carries on from
// there, so each frame lays out the last lines and the new text, not the whole paragraph. The labels
// stand line for line where the paragraph's would; another width puts the paragraph back together.
class MarkdownBlocks : public QWidget {
public:
  using MakeLabel = std::function<SelectableText*(std::unique_ptr<QTextDocument> text, QWidget* parent)>;
  MarkdownBlocks(MakeLabel make, RenderMarkdown render, QWidget* parent)
      : QWidget(parent), make_(std::move(make)), render_(std::move(render)) {
    stack_ = new BlockStack;
    stack_->setContentsMargins(0, 0, 0, 0);
    setLayout(stack_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Draws nothing itself: a grown run repaints only its labels that changed.
    setAttribute(Qt::WA_StaticContents);
  }
  // Text past this many characters in the growing label is cut off into the label above: each frame
  // lays out and paints again only the last lines and the new text. Not much lower: a paragraph cut in
  // two reads as two texts to a screen reader while it streams.
  static constexpr int kCutAfter = 600;

  // `tail` follows every block's source (the link definitions of the whole text).
  void show(const QStringList& blocks, const QString& tail) {
    // New labels are shown together once they are all in: each one shown by itself would lay out the
    // whole run again (thousands of labels in a long text).
    stack_->setEnabled(false);
    place(blocks, tail);
    stack_->setEnabled(true);
    if (isVisible()) {
      // The labels stand where the run puts them (a grown one at its new height) before any shows: one
      // shown at its default geometry would repaint that corner of the run when placed.
      if (testAttribute(Qt::WA_Resized)) stack_->setGeometry(rect());
      for (int i = 0; i < stack_->count(); ++i)
        if (QWidget* w = stack_->itemAt(i)->widget(); w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
          w->show();
          // Painted in this frame: a shown child's own repaint request comes a turn later.
          QCoreApplication::removePostedEvents(w, QEvent::UpdateLater);
          w->update();
        }
    }
    // What asked for a layout meanwhile was turned away: asked again, once.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  }
  int naturalWidth() const { return stack_->naturalWidth(); }
  // Every label, top to bottom.
  QList<SelectableText*> labels() const {
    QList<SelectableText*> all;
    for (const Block& block : blocks_) all += block.leads + QList<SelectableText*>{block.label};
    return all;
  }
  QSize sizeHint() const override { return stack_->sizeHint(); }
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return stack_->heightForWidth(width); }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The cuts were made where lines began at another width.
    if (event->size().width() == cutWidth_) return;
    for (Block& block : blocks_) {
      if (block.leads.isEmpty()) continue;
      join(block);
      block.label->setContent(render_(block.source));
      stack_->changed(block.label);
    }
  }

private:
  struct Block {
    QString source;
    QString block, tail;  // what the source was made of
    SelectableText* label;         // the last label of the block: the one that grows
    QList<SelectableText*> leads;  // labels above it holding the first lines of a cut paragraph
    int start = 0;                 // where `label`'s text begins in the source
  };

  // The text given again: a label whose text moved on is the one growing (it keeps its shaped glyphs).
  void grow(SelectableText* label) {
    if (growing_ && growing_ != label) growing_->setGrowing(false);
    growing_ = label;
    label->setGrowing(true);
  }

  void place(const QStringList& blocks, const QString& tail) {
    for (int i = 0; i < blocks.size(); ++i) {
      // A block read before is the same string as then: found the same without comparing it.
      if (i < blocks_.size() && blocks_.at(i).block.constData() == blocks.at(i).constData() &&
          blocks_.at(i).block.size() == blocks.at(i).size() && blocks_.at(i).tail.constData() == tail.constData())
        continue;
      const QString source = tail.isEmpty() ? blocks.at(i) : blocks.at(i) + tail;
      if (i < blocks_.size()) {
        Block& block = blocks_[i];
        block.block = blocks.at(i);
        block.tail = tail;
        if (block.source == source) continue;
        // A paragraph that went on, the last one or the one a new block now follows (its last words came
        // with the next block's first).
        const bool goesOn = tail.isEmpty() && source.startsWith(block.source);
        if (goesOn && i + 1 == blocks.size())
          cut(block);
        else
          join(block);
        const QString before = block.source.mid(block.start);
        block.source = source;
        grow(block.label);
        const QString shown = source.mid(block.start);
        if (!goesOn || !goOnInPlace(block.label, before, shown)) block.label->setContent(render_(shown));
        stack_->changed(block.label);
        continue;
      }
      SelectableText* label = make_(render_(source), this);
      stack_->addWidget(label);
      blocks_.append(Block{source, blocks.at(i), tail, label, {}, 0});
    }
    while (blocks_.size() > blocks.size()) {
      Block gone = blocks_.takeLast();
      for (SelectableText* label : gone.leads) drop(label);
      drop(gone.label);
    }
    if (growing_ && (blocks_.isEmpty() || blocks_.last().label != growing_)) {
      growing_->setGrowing(false);
      growing_ = nullptr;
    }
  }

  // A paragraph of plain words that only went on is one paragraph in one format whatever its words, as
  // the label shows it: the new words go on at its end, not parsed and styled again with the rest.
  static bool goOnInPlace(SelectableText* label, const QString& before, const QString& shown) {
    // Markdown drops the spaces that end a paragraph.
    const auto shownPart = [](const QString& text) {
      qsizetype end = text.size();
      while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
      return QStringView(text).left(end);
    };
    const QStringView was = shownPart(before);
    const QStringView now = shownPart(shown);
    if (was.isEmpty() || !was.front().isLetter() || !now.startsWith(was) || !plainProse(shown)) return false;
    if (label->textLength() != was.size() || QStringView(label->plainText()) != was) return false;
    label->append(now.mid(was.size()).toString());
    return true;
  }

  // Freezes the growing label's lines but its last two, when it has become long: it stays as it is,
  // shown up to that line, and a new label below takes the text from there.
  void cut(Block& block) {
    SelectableText* label = block.label;
    const QString shown = block.source.mid(block.start);
    const int width = label->width();
    if (shown.size() < kCutAfter || width <= 0 || width != this->width()) return;
    // A block that does not start as a paragraph (a heading, a list, a fence) is never cut.
    if (block.start == 0 && !shown.front().isLetter()) return;
    const QList<int> lines = label->lineStarts(width);
    if (lines.size() < 3) return;
    // The lines above the last two stay as they are whatever follows: a line ends where its next word
    // did not fit. The text above the cut must read the same on its own as within the paragraph.
    const int at = lines.at(lines.size() - 2);
    if (at <= 0 || at >= shown.size() || !shown.at(at).isLetter() || !shown.at(at - 1).isSpace()) return;
    const QStringView above = QStringView(shown).left(at);
    if (!plainProse(above) || QStringView(label->plainText()).left(at) != above) return;
    label->setShownUntil(at);
    stack_->changed(label);
    auto* next = make_(nullptr, this);
    next->setContinues(true);
    stack_->insertWidget(stack_->indexOf(label) + 1, next);
    block.leads.append(label);
    block.label = next;
    block.start += at;
    cutWidth_ = width;
  }
  // Puts a cut paragraph back into its one label.
  void join(Block& block) {
    if (block.leads.isEmpty()) return;
    SelectableText* first = block.leads.takeFirst();
    for (SelectableText* label : std::exchange(block.leads, {})) drop(label);
    drop(block.label);
    first->setShownUntil(-1);
    stack_->changed(first);
    block.label = first;
    block.start = 0;
  }
  void drop(SelectableText* label) {
    stack_->removeWidget(label);
    letGo(label);
  }

  MakeLabel make_;
  RenderMarkdown render_;
  BlockStack* stack_;
  QList<Block> blocks_;
  int cutWidth_ = -1;
  QPointer<SelectableText> growing_;
};

}  // namespace

// ---- AssistantMarkdown

AssistantMarkdown::AssistantMarkdown(QString markdown, TextStyle base, QWidget* parent)
    : QWidget(parent), input_(std::move(markdown)), base_(std::move(base)), allowed_(kCharsPerTurn) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAttribute(Qt::WA_StaticContents);  // draws nothing itself
  rebuild();
  // Colours are part of the rendered text: render again once a theme change has settled.
  onThemeChange(this, [this] { restyle(); });
}

AssistantMarkdown::~AssistantMarkdown() = default;

void AssistantMarkdown::setMarkdown(const QString& markdown) {
  if (markdown == input_) return;
  input_ = markdown;
  rebuild();
}

void AssistantMarkdown::restyle() {
  const AppPalette& now = AppPalette::of(this);
  const bool settled = now == AppPalette::light() || now == AppPalette::dark();
  if (settled && now.isDark() != darkShown_) rebuild();
}

QString AssistantMarkdown::renderHtml(const QString& markdown, const TextStyle& base, const QWidget* context) {
  return renderDocument(markdown, base, context)->toHtml();
}

std::unique_ptr<QTextDocument> AssistantMarkdown::renderDocument(const QString& markdown, const TextStyle& base,
                                                                  const QWidget* context) {
  const AppPalette& palette = AppPalette::of(context);
  auto owned = std::make_unique<QTextDocument>();
  QTextDocument& doc = *owned;
  doc.setDocumentMargin(0);
  doc.setDefaultFont(base.font());
  QTextOption option = doc.defaultTextOption();
  option.setWrapMode(QTextOption::WordWrap);
  doc.setDefaultTextOption(option);
  doc.setMarkdown(withHardBreaks(markdown), QTextDocument::MarkdownDialectGitHub);
  const QColor text = base.color.isValid() ? base.color : palette.ink;
  struct Change {
    int from, length;
    QTextCharFormat format;
  };
  QList<Change> changes;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextCursor cursor(block);
    QTextBlockFormat blockFormat = block.blockFormat();
    const bool code = blockFormat.hasProperty(QTextFormat::BlockCodeFence) || blockFormat.nonBreakableLines();
    if (code) {
      blockFormat.setBackground(palette.sunken);
      blockFormat.setLeftMargin(10);
      blockFormat.setRightMargin(10);
    } else if (base.height) {
      // A style's line height is a factor of its size; Qt's proportional height would be a factor of
      // the face's own spacing, which already holds its leading. Headings keep their face's spacing.
      if (blockFormat.headingLevel() == 0) blockFormat.setLineHeight(base.lineHeight(), QTextBlockFormat::FixedHeight);
    }
    if (blockFormat.hasProperty(QTextFormat::BlockQuoteLevel)) blockFormat.setLeftMargin(14);
    cursor.setBlockFormat(blockFormat);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      if (format.isAnchor()) {
        format.setForeground(palette.primary);
        format.setFontUnderline(true);
      } else if (code || format.fontFixedPitch()) {
        format.setFont(monoFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setForeground(text);
        if (!code) format.setBackground(palette.sunken);
      } else if (blockFormat.hasProperty(QTextFormat::BlockQuoteLevel)) {
        format.setForeground(palette.muted);
      } else {
        format.setForeground(text);
      }
      // What the importer sets beyond a face, size and style (its system fixed font's strategy and hints)
      // would draw code other than the app's text: the face's rendering comes from the default font.
      for (const int property : {QTextFormat::FontStyleHint, QTextFormat::FontStyleStrategy, QTextFormat::FontKerning,
                                 QTextFormat::FontHintingPreference, QTextFormat::FontFixedPitch,
                                 QTextFormat::FontStretch})
        format.clearProperty(property);
      changes.append({fragment.position(), fragment.length(), format});
    }
  }
  for (const Change& change : changes) {
    QTextCursor cursor(&doc);
    cursor.setPosition(change.from);
    cursor.setPosition(change.from + change.length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(change.format);
  }
  return owned;
}

SelectableText* AssistantMarkdown::makeLabel(std::unique_ptr<QTextDocument> text, QWidget* parent) {
  // A new block of a placed run is as wide as the run; a run not placed yet has no width to go by.
  const int width = parent && parent->testAttribute(Qt::WA_Resized) ? parent->width() : -1;
  auto* label = new SelectableText(std::move(text), width, base_, parent);
  label->setObjectName(QStringLiteral("assistant-text"));
  connect(label, &SelectableText::linkActivated, this, [this](const QString& href) { openMessageLink(this, href); });
  label->installEventFilter(this);
  return label;
}

QList<SelectableText*> AssistantMarkdown::labels() const {
  QList<SelectableText*> all;
  for (int i = 0; i < column_->count(); ++i) {
    QWidget* w = column_->itemAt(i)->widget();
    if (auto* blocks = dynamic_cast<MarkdownBlocks*>(w))
      all += blocks->labels();
    else if (auto* quote = dynamic_cast<QuoteBar*>(w))
      all.append(quote->label());
  }
  return all;
}

void AssistantMarkdown::clearSelections(const SelectableText* except) {
  for (SelectableText* label : labels())
    if (label != except && label->hasSelectedText()) label->setSelection(0, 0);
}

void AssistantMarkdown::selectTo(const QList<SelectableText*>& all, int to, QPoint pointer) {
  const int from = static_cast<int>(all.indexOf(pressed_.data()));
  if (from < 0) return;
  SelectableText* over = all.at(to);
  const QPoint local = over->mapFrom(this, pointer);
  // Above a block (only the first one can be) is its start; below one, before the next, is its end.
  const int at = local.y() < 0 ? 0 : local.y() >= over->height() ? over->textLength() : over->positionAt(local);
  for (int i = 0; i < all.size(); ++i) {
    SelectableText* label = all.at(i);
    const int length = label->textLength();
    int start = 0, end = 0;
    if (i == from && i == to) {
      start = std::min(pressedAt_, at);
      end = std::max(pressedAt_, at);
    } else if (i == from) {
      start = to > from ? pressedAt_ : 0;
      end = to > from ? length : pressedAt_;
    } else if (i == to) {
      start = to > from ? 0 : at;
      end = to > from ? at : length;
    } else if (i > std::min(from, to) && i < std::max(from, to)) {
      end = length;
    }
    if (start == end) {
      if (label->hasSelectedText()) label->setSelection(0, 0);
    } else if (label->selectionStart() != start || label->selectedText().size() != end - start) {
      label->setSelection(start, end - start);
    }
  }
}

int AssistantMarkdown::selectedBlocks() const {
  const QList<SelectableText*> all = labels();
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const auto* l) { return l->hasSelectedText(); }));
}

QString AssistantMarkdown::selectedText() const {
  QString text;
  bool first = true;
  for (const SelectableText* label : labels()) {
    if (!label->hasSelectedText()) continue;
    // A paragraph cut into labels is one paragraph again (the label above ends with the space).
    if (!first && !label->continues()) text += QStringLiteral("\n\n");
    text += label->selectedFragment().toPlainText();
    first = false;
  }
  return text;
}

void AssistantMarkdown::copySelection() const {
  QTextDocument joined;
  QTextCursor into(&joined);
  bool first = true;
  for (const SelectableText* label : labels()) {
    if (!label->hasSelectedText()) continue;
    if (!first && !label->continues()) into.insertBlock();
    into.insertFragment(label->selectedFragment());
    first = false;
  }
  auto* data = new QMimeData;
  data->setText(selectedText());
  data->setHtml(joined.toHtml());
  QGuiApplication::clipboard()->setMimeData(data);
}

bool AssistantMarkdown::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<SelectableText*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;  // a right press keeps the selection for its menu
      // A selection over several blocks is not dragged away as the label's own would be: it goes.
      clearSelections(selectedBlocks() > 1 ? nullptr : label);
      spanning_ = false;
      pressed_ = label;
      if (label) pressedAt_ = label->positionAt(mouse->position().toPoint());
      break;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (!label || label != pressed_ || !(mouse->buttons() & Qt::LeftButton)) break;
      const QList<SelectableText*> all = labels();
      if (all.isEmpty()) break;
      const QPoint pointer = label->mapTo(this, mouse->position().toPoint());
      // The label under the pointer; between two, the one above.
      int to = 0;
      for (int i = 0; i < all.size(); ++i)
        if (all.at(i)->mapTo(this, QPoint(0, 0)).y() <= pointer.y()) to = i;
      // Within its own block the label selects as it always has (words on a double click too).
      if (!spanning_ && all.at(to) == label) break;
      spanning_ = true;
      selectTo(all, to, pointer);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pressed_ = nullptr;
        spanning_ = false;
      }
      break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
      if (label && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) && selectedBlocks() > 1) {
        event->accept();
        if (event->type() == QEvent::KeyPress) copySelection();
        return true;
      }
      break;
    case QEvent::ContextMenu:
      if (label && selectedBlocks() > 1) {
        // The label's own menu would copy its block alone.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* copy = menu->addAction(tr("&Copy"), this, [this] { copySelection(); });
        copy->setShortcut(QKeySequence::Copy);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
      }
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void AssistantMarkdown::mousePressEvent(QMouseEvent* event) {
  // A press between the blocks starts afresh too.
  if (event->button() == Qt::LeftButton) clearSelections(nullptr);
  QWidget::mousePressEvent(event);
}

std::unique_ptr<QTextDocument> AssistantMarkdown::render(const QString& source, bool quote) {
  ++renders_;
  const TextStyle style = quote ? base_.withColor(AppPalette::of(this).muted) : base_;
  if (quote || !plainParagraph(source)) return renderDocument(source, style, this);
  // A paragraph of plain words reads as its words in one format whatever they are (markdown drops the
  // spaces that end it): made in the formats a rendered one has, without reading it again.
  const QColor ink = base_.color.isValid() ? base_.color : AppPalette::of(this).ink;
  if (!plainLook_ || plainInk_ != ink) {
    plainLook_ = renderDocument(QStringLiteral("a"), style, this);
    plainInk_ = ink;
  }
  qsizetype end = source.size();
  while (end > 0 && source.at(end - 1) == QLatin1Char(' ')) --end;
  return paragraphLike(*plainLook_, source.left(end));
}

void AssistantMarkdown::take(MarkdownRead reading) {
  shown_ = std::move(reading.shown);
  linked_ = std::move(reading.linked);
  pieces_ = std::move(reading.pieces);
  tail_ = std::move(reading.tail);
  resume_ = std::move(reading.resume);
  readOnce_ = true;
}

void AssistantMarkdown::rebuild() {
  const bool dark = AppPalette::of(this).isDark();
  const bool restyled = dark != darkShown_;
  darkShown_ = dark;
  // A new look renders every block again: from the top, turn by turn.
  if (restyled) allowed_ = kCharsPerTurn;
  if (readOnce_ && input_ == readFrom_) {
    if (restyled) place(true);
    return;
  }
  if (input_.size() <= kReadOnUiThread) {
    readFrom_ = input_;
    take(readMarkdown(input_, kMaxBlockChars, std::move(resume_)));
    place(restyled);
    return;
  }
  // A long text is read on a worker (reading a few megabytes takes longer than a frame). Until the first
  // reading comes back its beginning shows; later, what was read last stays until the next reading.
  if (!readOnce_) {
    qsizetype cut = input_.lastIndexOf(QLatin1Char('\n'), kReadOnUiThread - 1);
    if (cut < kReadOnUiThread / 2) cut = kReadOnUiThread;
    if (input_.at(cut - 1).isHighSurrogate()) --cut;
    take(readMarkdown(input_.left(cut), kMaxBlockChars));
    place(restyled);
  } else if (!reading_ && input_.size() - readFrom_.size() > kReadOnUiThread && input_.startsWith(readFrom_)) {
    // A piece longer than this thread reads at once: its beginning shows now (the first two turns of it,
    // read on from where the text stood), and the rest once the worker has read it all.
    const qsizetype from = readFrom_.size();
    constexpr qsizetype kBeginning = 2 * kCharsPerTurn;
    qsizetype cut = input_.lastIndexOf(QLatin1Char('\n'), from + kBeginning - 1);
    if (cut < from + kBeginning / 2) cut = from + kBeginning;
    if (input_.at(cut - 1).isHighSurrogate()) --cut;
    take(readMarkdown(input_.left(cut), kMaxBlockChars, std::move(resume_)));
    place(restyled);
  } else if (restyled) {
    place(true);
  }
  readAway();
}

void AssistantMarkdown::readAway() {
  if (reading_) return;  // the reading under way reads again when it is done
  reading_ = true;
  readers().start([self = QPointer<AssistantMarkdown>(this), text = input_, resume = resume_]() mutable {
    yieldToTheWindow();
    auto reading = std::make_shared<MarkdownRead>(readMarkdown(text, kMaxBlockChars, std::move(resume)));
    // Back through the application object, which outlives the view.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = std::move(self), text = std::move(text), reading]() mutable {
          if (!self) return;
          self->reading_ = false;
          self->readFrom_ = std::move(text);
          self->take(std::move(*reading));
          self->place(false);
          if (self->input_ != self->readFrom_) self->rebuild();
        },
        Qt::QueuedConnection);
  });
}

void AssistantMarkdown::place(bool restyled) {
  // The pieces and blocks that fit in the characters allowed so far (at least one block).
  QList<MarkdownPiece> pieces;
  qsizetype chars = 0;
  bool more = false;
  for (const MarkdownPiece& piece : pieces_) {
    if (chars >= allowed_) {
      more = true;
      break;
    }
    MarkdownPiece shown = piece;
    if (piece.kind != MarkdownPiece::Kind::image) {
      shown.blocks.clear();
      for (const QString& block : piece.blocks) {
        if (chars >= allowed_) {
          more = true;
          break;
        }
        shown.blocks.append(block);
        chars += block.size();
      }
    }
    pieces.append(std::move(shown));
  }
  if (more && !continuing_) {
    continuing_ = true;
    QTimer::singleShot(0, this, [this] {
      continuing_ = false;
      allowed_ += kCharsPerTurn;
      place(false);
    });
  }
  const QString& tail = tail_;

  if (restyled)
    emptyLayout(column_);
  // Streamed text mostly grows the last block: a widget whose source stays is kept as it is.
  for (int i = 0; i < pieces.size(); ++i) {
    const MarkdownPiece& piece = pieces.at(i);
    QWidget* w = i < column_->count() ? column_->itemAt(i)->widget() : nullptr;
    auto* image = qobject_cast<MarkdownImage*>(w);
    auto* quote = dynamic_cast<QuoteBar*>(w);
    auto* text = dynamic_cast<MarkdownBlocks*>(w);
    switch (piece.kind) {
      case MarkdownPiece::Kind::image:
        if (image && image->address() == piece.image && image->target() == piece.target) continue;
        break;
      case MarkdownPiece::Kind::quote:
        if (quote) {
          quote->show(piece.blocks.first() + tail, [this](const QString& s) { return render(s, true); });
          continue;
        }
        break;
      case MarkdownPiece::Kind::text:
        if (text) {
          text->show(piece.blocks, tail);
          continue;
        }
        break;
    }
    QWidget* made = nullptr;
    Qt::Alignment alignment;
    if (piece.kind == MarkdownPiece::Kind::image) {
      made = new MarkdownImage(piece.image, piece.alt, piece.target, this);
      made->installEventFilter(this);  // a press on a picture clears the text's selection
      alignment = Qt::AlignLeft;
    } else if (piece.kind == MarkdownPiece::Kind::quote) {
      auto* bar = new QuoteBar(makeLabel(nullptr, nullptr), this);
      bar->show(piece.blocks.first() + tail, [this](const QString& s) { return render(s, true); });
      made = bar;
    } else {
      auto* blocks =
          new MarkdownBlocks([this](std::unique_ptr<QTextDocument> text,
                                    QWidget* parent) { return makeLabel(std::move(text), parent); },
                             [this](const QString& source) { return render(source, false); }, this);
      blocks->show(piece.blocks, tail);
      made = blocks;
    }
    if (w) {
      delete column_->takeAt(i);
      letGo(w);
    }
    column_->insertWidget(i, made, 0, alignment);
  }
  while (column_->count() > pieces.size()) {
    QLayoutItem* item = column_->takeAt(column_->count() - 1);
    if (QWidget* w = item->widget()) letGo(w);
    delete item;
  }
  updateGeometry();
}

QSize AssistantMarkdown::sizeHint() const {
  // Widths only: a label's own size hint lays its text out again at its unwrapped width.
  int width = 0;
  for (int i = 0; i < column_->count(); ++i) {
    QWidget* w = column_->itemAt(i)->widget();
    if (!w || w->isHidden()) continue;
    if (auto* blocks = dynamic_cast<MarkdownBlocks*>(w))
      width = std::max(width, blocks->naturalWidth());
    else if (auto* quote = dynamic_cast<QuoteBar*>(w))
      width = std::max(width, quote->naturalWidth());
    else
      width = std::max(width, w->sizeHint().width());
  }
  // The height where the text stands, when it stands anywhere: a wrapped text's unwrapped width is no
  // width it is ever laid out at, nor the default size of a widget not placed yet.
  if (!testAttribute(Qt::WA_Resized)) return QSize(width, column_->sizeHint().height());
  return QSize(width, heightForWidth(std::max(1, std::min(width, this->width()))));
}

int AssistantMarkdown::heightForWidth(int width) const { return layoutHeightFor(column_, width); }

}  // namespace vemba
#include "moc_assistant_markdown.cpp"
