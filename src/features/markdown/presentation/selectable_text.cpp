#include "features/markdown/presentation/selectable_text.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/theme_notifier.h"

namespace vemba {

// ---- SelectableText

SelectableText::SelectableText(QString text, Qt::TextFormat format, TextStyle style, ColorRole color, QWidget* parent)
    : QLabel(parent), color_(std::move(color)) {
  setTextFormat(format);
  setWordWrap(true);
  setFont(style.font());
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse |
                          Qt::LinksAccessibleByKeyboard);
  setOpenExternalLinks(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  recolor();
  onThemeChange(this, [this] { recolor(); });
  setContent(text);
}

SelectableText::~SelectableText() { delete measure_; }

void SelectableText::recolor() {
  if (!color_) return;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color_(AppPalette::of(this)));
  p.setColor(QPalette::Text, color_(AppPalette::of(this)));
  setPalette(p);
}

void SelectableText::setContent(const QString& text) {
  if (text == this->text() && natural_ >= 0) return;
  setText(text);
  if (!measure_) {
    measure_ = new QTextDocument;
    measure_->setDocumentMargin(0);
    QTextOption option = measure_->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);  // as the label wraps
    measure_->setDefaultTextOption(option);
  }
  measure_->setDefaultFont(font());
  if (textFormat() == Qt::RichText)
    measure_->setHtml(text);
  else
    measure_->setPlainText(text);
  measure_->setTextWidth(-1);
  natural_ = static_cast<int>(std::ceil(measure_->idealWidth())) + 2;
  shownUntil_ = -1;
  heights_.clear();
  heights_.keep(natural_, measure_->size().height());
  updateGeometry();
}

int SelectableText::heightForWidth(int width) const {
  if (!measure_ || margin() != 0 || indent() > 0 || !contentsMargins().isNull()) return QLabel::heightForWidth(width);
  return static_cast<int>(std::ceil(exactHeightForWidth(width)));
}

void SelectableText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() != QEvent::FontChange || natural_ < 0) return;
  natural_ = -1;  // measured in the old face
  setContent(text());
}

void SelectableText::paintEvent(QPaintEvent* event) {
  // A label lays its text out at the first paint after a change; the layout then asks for the paint
  // under way once more.
  auto* shown = findChild<QTextDocument*>();
  const QSignalBlocker quiet(shown ? shown->documentLayout() : nullptr);
  QLabel::paintEvent(event);
}

qreal SelectableText::exactHeightForWidth(int width) const {
  if (const qreal* kept = heights_.find(width)) return *kept;
  if (!measure_) return 0;
  measure_->setTextWidth(std::max(0, width));
  qreal height = measure_->size().height();
  if (shownUntil_ >= 0) {
    // Up to where the first line not shown begins.
    const QTextBlock block = measure_->findBlock(shownUntil_);
    if (QTextLayout* layout = block.isValid() ? block.layout() : nullptr) {
      // A line stands below the room a fixed line height leaves over its text: the first line's.
      const QTextLine line = layout->lineForTextPosition(shownUntil_ - block.position());
      if (line.isValid()) height = layout->position().y() + line.y() - layout->lineAt(0).y();
    }
  }
  return heights_.keep(width, height);
}

QSize SelectableText::sizeHint() const {
  const int w = std::max(1, natural_);
  return QSize(w, heightForWidth(w));
}

QSize SelectableText::minimumSizeHint() const { return QSize(0, 0); }

int SelectableText::positionAt(const QPoint& point) const {
  if (!measure_) return 0;
  // As the label lays its document: in the contents less the margin, wrapped at that width, centred
  // or bottomed vertically by the alignment.
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  if (measure_->textWidth() != area.width()) measure_->setTextWidth(area.width());
  qreal top = area.top();
  const qreal spare = area.height() - measure_->size().height();
  if (alignment() & Qt::AlignVCenter)
    top += std::max(spare / 2, 0.0);
  else if (alignment() & Qt::AlignBottom)
    top += std::max(spare, 0.0);
  const int hit = measure_->documentLayout()->hitTest(QPointF(point) - QPointF(area.left(), top), Qt::FuzzyHit);
  return std::clamp(hit, 0, textLength());
}

int SelectableText::textLength() const {
  if (!measure_) return 0;
  const int all = measure_->characterCount() - 1;
  return shownUntil_ >= 0 ? std::min(shownUntil_, all) : all;
}

QString SelectableText::plainText() const { return measure_ ? measure_->toPlainText() : QString(); }

QList<int> SelectableText::lineStarts(int width) const {
  QList<int> starts;
  if (!measure_ || measure_->blockCount() != 1) return starts;
  if (measure_->textWidth() != width) measure_->setTextWidth(width);
  const QTextBlock block = measure_->firstBlock();
  const QTextLayout* layout = block.layout();
  if (!layout) return starts;
  starts.reserve(layout->lineCount());
  for (int i = 0; i < layout->lineCount(); ++i) starts.append(block.position() + layout->lineAt(i).textStart());
  return starts;
}

void SelectableText::setShownUntil(int position) {
  if (shownUntil_ == position) return;
  shownUntil_ = position;
  heights_.clear();
  updateGeometry();
}

qreal SelectableText::leadingMargin() const { return measure_ ? measure_->firstBlock().blockFormat().topMargin() : 0; }

QTextDocumentFragment SelectableText::selectedFragment() const {
  if (!measure_ || !hasSelectedText()) return {};
  // The measuring document holds the same text, so the label's positions hold in it.
  const int start = selectionStart();
  QTextCursor cursor(measure_);
  cursor.setPosition(std::clamp(start, 0, textLength()));
  cursor.setPosition(std::clamp(start + static_cast<int>(selectedText().size()), 0, textLength()),
                     QTextCursor::KeepAnchor);
  return QTextDocumentFragment(cursor);
}

void SelectableText::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copy = menu->addAction(QStringLiteral("Copy"), this, [this] {
    QGuiApplication::clipboard()->setText(hasSelectedText() ? selectedText() : plainText());
  });
  copy->setShortcut(QKeySequence::Copy);
  QAction* all = menu->addAction(QStringLiteral("Select all"), this, [this] { setSelection(0, textLength()); });
  all->setShortcut(QKeySequence::SelectAll);
  menu->popup(event->globalPos());
  event->accept();
}

}  // namespace vemba
#include "moc_selectable_text.cpp"
