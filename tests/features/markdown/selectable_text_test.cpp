#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/design/text_style.h"
#include "features/markdown/presentation/assistant_markdown.h"
#include "features/markdown/presentation/selectable_text.h"

namespace vemba {
namespace {

// What a screen reader moves through in a message: the text as painted, list numbers and emphasis
// included, and the user's selection in its terms.
TEST(SelectableTextReading, ATextReadsWithItsListNumbersEmphasisAndSelection) {
  QWidget window;
  window.resize(400, 300);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  const TextStyle style;
  auto* text = new SelectableText(AssistantMarkdown::renderDocument(QStringLiteral("Two places:\n\n1. Lume\n2. **Ponte**"),
                                                                    style, &window),
                                  380, style, &window);
  text->setGeometry(0, 0, 380, 200);
  window.show();
  QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(text)->textInterface();
  ASSERT_TRUE(read);
  const QString all = read->text(0, -1);
  EXPECT_EQ(all, QStringLiteral("Two places:\n1. Lume\n2. Ponte"));
  EXPECT_EQ(read->characterCount(), all.size());

  const int ponte = int(all.indexOf(QStringLiteral("Ponte")));
  int start = 0, end = 0;
  EXPECT_TRUE(read->attributes(ponte + 1, &start, &end).contains(QStringLiteral("font-weight:bold")));
  EXPECT_EQ(start, ponte);
  EXPECT_EQ(end, ponte + 5);
  EXPECT_FALSE(read->attributes(int(all.indexOf(QStringLiteral("Lume"))), &start, &end).contains(QStringLiteral("bold")));

  // A selection made through the interface is the widget's, and reads back the same.
  const int lume = int(all.indexOf(QStringLiteral("Lume")));
  read->setSelection(0, lume, lume + 4);
  EXPECT_EQ(text->selectedText(), QStringLiteral("Lume"));
  read->selection(0, &start, &end);
  EXPECT_EQ(std::pair(start, end), std::pair(lume, lume + 4));
  EXPECT_EQ(read->selectionCount(), 1);
}

// Where a screen reader shows (or a magnifier follows) each character: its box on screen, on its own line,
// and the point inside it reads back as that character. The text stands below the window's top and
// wraps, so neither the widget's place nor its lines can be left out.
TEST(SelectableTextReading, EachCharacterHasItsBoxOnScreenAndThePointInItReadsBackAsIt) {
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.setGeometry(100, 80, 300, 400);
  const TextStyle style;
  auto* text = new SelectableText(
      AssistantMarkdown::renderDocument(
          QStringLiteral("Trattoria Lume has a table at eight, by the river.\n\n1. Lume\n2. **Ponte**"), style, &window),
      160, style, &window);
  text->setGeometry(20, 50, 160, text->heightForWidth(160));
  window.show();
  QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(text)->textInterface();
  ASSERT_TRUE(read);
  const QString all = read->text(0, -1);
  const QRect widget(text->mapToGlobal(QPoint(0, 0)), text->size());
  // The text fills the widget: its first character stands at the top left, its last on the bottom line.
  EXPECT_LE((read->characterRect(0).topLeft() - widget.topLeft()).manhattanLength(), 3);
  EXPECT_LE(widget.bottom() - read->characterRect(int(all.size()) - 1).bottom(), 3);
  const char* const kMarkers[] = {"1. ", "2. "};
  int lines = 1;
  QRect previous;
  for (int i = 0; i < all.size(); ++i) {
    const QRect box = read->characterRect(i);
    if (all.at(i) == u'\n' || all.at(i).isSpace()) continue;  // a space may hang at a line's end
    ASSERT_FALSE(box.isEmpty()) << i;
    EXPECT_TRUE(widget.contains(box)) << i;
    const bool marker = std::any_of(std::begin(kMarkers), std::end(kMarkers), [&](const char* m) {
      const qsizetype at = all.indexOf(QLatin1String(m));
      return i >= at && i < at + 2;
    });
    if (!marker) {
      EXPECT_EQ(read->offsetAtPoint(box.center()), i) << i;
    }
    if (!previous.isNull() && box.top() > previous.top()) ++lines;
    if (!previous.isNull() && box.top() == previous.top() && !marker) {
      EXPECT_GT(box.left(), previous.left()) << i;
    }
    previous = box;
  }
  EXPECT_GE(lines, 4);  // the paragraph wraps, and each item has its line
  // A list's number stands before its item, on its line.
  const QRect number = read->characterRect(int(all.indexOf(QStringLiteral("1."))));
  const QRect lume = read->characterRect(int(all.indexOf(QStringLiteral("Lume"), all.indexOf(u'\n'))));
  EXPECT_LT(number.right(), lume.left());
  EXPECT_TRUE(number.top() < lume.bottom() && number.bottom() > lume.top());
  EXPECT_EQ(read->offsetAtPoint(widget.topLeft() - QPoint(5, 5)), -1);
  EXPECT_EQ(read->characterRect(int(all.size())), QRect());
}

// A paragraph given piece by piece, however its text is split, lays out as the whole text given at once:
// the same lines, the same height, the same pixels (each glyph where it was), the same text to copy and
// read; and a paragraph of a few lines is not laid out again whole for each piece.
TEST(SelectableText, AParagraphGivenPieceByPieceLaysOutAsTheWholeTextAtOnce) {
  QWidget window;
  window.resize(400, 600);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  const TextStyle style = TextStyle().withSize(16).withHeight(1.55);
  const QString text = QStringLiteral("The answer goes on, and on: caf\u00e9 na\u00efve words, 42 of them, "
                                      "paragraph after paragraph. AVA Wo To kerns; the end comes later.");
  constexpr int kWidth = 180;
  const auto shown = [&](const QString& markdown) {
    auto* label = new SelectableText(AssistantMarkdown::renderDocument(markdown, style, &window), kWidth, style, &window);
    label->setGeometry(0, 0, kWidth, label->heightForWidth(kWidth));
    return label;
  };
  SelectableText* whole = shown(text);
  const QList<int> lines = whole->lineStarts(kWidth);
  ASSERT_GT(lines.size(), 4);
  const QImage painted = whole->grab().toImage();
  // Every first piece, the rest in pieces of a few characters or of about a line.
  for (const int step : {7, 31})
    for (int first = 1; first < text.size(); ++first) {
      SCOPED_TRACE(testing::Message() << "first piece " << first << ", then " << step);
      SelectableText* grown = shown(text.left(first));
      grown->setGrowing(true);
      // (Markdown drops the spaces that end a paragraph: the words go on from what it shows.)
      for (int at = grown->textLength(); at < text.size(); at += step) {
        grown->append(text.mid(at, step));
        grown->resize(kWidth, grown->heightForWidth(kWidth));
      }
      ASSERT_EQ(grown->lineStarts(kWidth), lines);
      EXPECT_EQ(grown->exactHeightForWidth(kWidth), whole->exactHeightForWidth(kWidth));
      EXPECT_EQ(grown->height(), whole->height());
      EXPECT_EQ(grown->grab().toImage(), painted);
      if (first < lines.at(1)) {
        EXPECT_EQ(grown->document()->firstBlock().layout()->lineCount(), 0) << "laid out again whole";
      }
      EXPECT_EQ(grown->text(), whole->text());
      EXPECT_EQ(grown->accessibleName(), whole->accessibleName());
      // Asked where its characters are, it answers from the whole text's own layout, as the one given at once.
      for (const int position : {0, lines.at(2) + 3, int(text.size()) - 2})
        EXPECT_EQ(grown->characterBox(position), whole->characterBox(position)) << position;
      grown->setSelection(lines.at(1) - 4, 12);
      whole->setSelection(lines.at(1) - 4, 12);
      EXPECT_EQ(grown->selectedText(), whole->selectedText());
      EXPECT_EQ(grown->grab().toImage(), whole->grab().toImage());
      whole->setSelection(0, 0);
      delete grown;
    }
}

// A paint device that draws nothing and counts the runs of text drawn on it.
class TextCounter : public QPaintDevice {
public:
  explicit TextCounter(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  int texts() const { return engine_.texts; }

protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 96;
    }
  }

private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override { ++texts; }
    Type type() const override { return User; }
    int texts = 0;
  };
  QSize size_;
  mutable Engine engine_;
};

// Asked to paint two strips far apart (the line under a list's top fade and the room a growing answer
// took at its bottom), a long text draws the lines meeting them, not every line between, and paints
// them as a whole paint does.
TEST(SelectableText, APaintOfTwoStripsFarApartDrawsOnlyTheLinesMeetingThem) {
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  const TextStyle style = TextStyle().withSize(16).withHeight(1.55);
  const QString text = QStringLiteral("The answer goes on and on, paragraph after paragraph. ").repeated(40);
  for (const bool pieces : {false, true}) {
    SCOPED_TRACE(pieces ? "grown piece by piece" : "given whole");
    constexpr int kWidth = 300;
    auto* label = new SelectableText(AssistantMarkdown::renderDocument(pieces ? text.left(10) : text, style, &window),
                                     kWidth, style, &window);
    if (pieces) {
      label->setGrowing(true);
      for (qsizetype at = label->textLength(); at < text.size(); at += 10) label->append(text.mid(at, 10));
    }
    label->setGeometry(0, 0, kWidth, label->heightForWidth(kWidth));
    ASSERT_GT(label->lineStarts(kWidth).size(), 30);
    const QRect top(0, 0, kWidth, 8);
    const QRect bottom(0, label->height() - 40, kWidth, 40);
    const QRegion strips = QRegion(top) + bottom;
    const auto texts = [&](const QRegion& region) {
      TextCounter counter(label->size());
      label->render(&counter, QPoint(), region);
      return counter.texts();
    };
    EXPECT_GT(texts(top), 0);
    EXPECT_EQ(texts(strips), texts(top) + texts(bottom));
    EXPECT_LT(texts(strips) * 3, texts(label->rect()));
    QImage part(label->size(), QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::white);
    label->render(&part, QPoint(), strips);
    QImage whole(label->size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::white);
    label->render(&whole);
    for (const QRect& strip : strips) EXPECT_EQ(part.copy(strip), whole.copy(strip)) << strip.y();
    delete label;
  }
}

// A paragraph growing where it is shown repaints from its last line down, frame by frame: the lines above it
// stay as painted, and the window's pixels read as the text painted afresh.
TEST(SelectableText, AGrowingParagraphRepaintsFromItsLastLineAndReadsAsPaintedAfresh) {
  QWidget window;
  window.resize(400, 600);
  // As the rows and boxes of a thread are: a child that grows repaints only what changed in it.
  window.setAttribute(Qt::WA_StaticContents);
  window.show();
  QCoreApplication::processEvents();
  const TextStyle style = TextStyle().withSize(16).withHeight(1.55);
  constexpr int kWidth = 240;
  const QString text = QStringLiteral("The answer goes on and on, paragraph after paragraph, caf\u00e9 and na\u00efve "
                                      "words \u2014 \u201cquoted\u201d too, 42 of them. ")
                           .repeated(4);
  auto* label = new SelectableText(AssistantMarkdown::renderDocument(text.left(20), style, &window), kWidth, style, &window);
  label->setGeometry(0, 0, kWidth, label->heightForWidth(kWidth));
  label->setGrowing(true);
  label->show();
  struct Paints : QObject {
    QWidget* watched = nullptr;
    int top = -1;
    bool eventFilter(QObject* object, QEvent* event) override {
      if (object == watched && event->type() == QEvent::Paint) {
        const int y = static_cast<QPaintEvent*>(event)->region().boundingRect().top();
        top = top < 0 ? y : std::min(top, y);
      }
      return false;
    }
  } paints;
  paints.watched = label;
  label->installEventFilter(&paints);
  const auto frame = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); };
  const auto paintedAfresh = [&] {
    const auto shot = [&] { return window.screen()->grabWindow(window.winId()).toImage().copy(label->geometry()); };
    const QImage painted = shot();
    label->repaint();
    return painted == shot();
  };
  frame();
  int checked = 0;
  for (int at = label->textLength(); at < text.size(); at += 17) {
    SCOPED_TRACE(at);
    const QList<int> lines = label->lineStarts(kWidth);
    // Where the last line stands, read from the same text given at once.
    SelectableText same(AssistantMarkdown::renderDocument(text.left(at), style, &window), kWidth, style, nullptr);
    same.setGeometry(0, 0, kWidth, same.heightForWidth(kWidth));
    const qreal lastTop = same.characterBox(lines.last()).top();
    paints.top = -1;
    label->append(text.mid(at, 17));
    label->resize(kWidth, label->heightForWidth(kWidth));
    frame();
    // (A last line that starts with a word after a space: the text goes on from there, the lines above kept.)
    const int last = lines.last();
    if (lines.size() >= 2 && text.at(last).isLetter() && text.at(last - 1).isSpace()) {
      EXPECT_GE(paints.top, static_cast<int>(std::floor(lastTop)) - 1);
      ++checked;
    }
    EXPECT_TRUE(paintedAfresh());
  }
  EXPECT_GT(checked, 10);
}

// A block of plain words is shown as its markdown renders, though it is not read as markdown: the same
// document (text, formats, colours) and the same pixels.
TEST(AssistantMarkdown, APlainParagraphShowsAsItsMarkdownRendered) {
  QWidget window;
  window.resize(400, 600);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  const TextStyle style = TextStyle().withSize(16).withHeight(1.55);
  for (const QString& source :
       {QStringLiteral("Plain words."), QStringLiteral("x"),
        QStringLiteral("Words,  two spaces, 42 (in brackets) - a dash; 'quotes' \"too\" = 100% # 1 + 2? ^ / ok"),
        QStringLiteral("Caf\u00e9 na\u00efve \u00fcn\u00efc\u00f6de words go on and on until they wrap onto a second line"),
        QStringLiteral("Ends in spaces   ")}) {
    SCOPED_TRACE(source.toStdString());
    auto* markdown = new AssistantMarkdown(source, style, &window);
    markdown->setGeometry(0, 0, 300, markdown->heightForWidth(300));
    markdown->show();
    QCoreApplication::processEvents();  // its labels placed
    ASSERT_EQ(markdown->labels().size(), 1);
    SelectableText* label = markdown->labels().first();
    auto* rendered = new SelectableText(AssistantMarkdown::renderDocument(source, style, &window), 300, style, &window);
    rendered->setGeometry(0, 0, 300, rendered->heightForWidth(300));
    EXPECT_EQ(label->text(), rendered->text());
    EXPECT_EQ(label->height(), rendered->height());
    EXPECT_EQ(label->grab().toImage(), rendered->grab().toImage());
    delete markdown;
    delete rendered;
  }
}

}  // namespace
}  // namespace vemba
