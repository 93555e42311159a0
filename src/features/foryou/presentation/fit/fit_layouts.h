#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/palette_text.h"
#include "features/foryou/presentation/fit/fit_plans.h"

namespace vemba {

// The layouts that fit a home card's content into its fixed height instead of scrolling it. Each is a
// widget that places its children itself in resizeEvent and answers heightForWidth with its natural
// height (what it would take with room to spare).

// The height a widget asks for at a width.
int fitHeightOf(const QWidget* widget, int width);
// After a child's height rule changed: drops the cached heights from `from` up to, not including, `to`.
void invalidateHeightsUpTo(QWidget* from, const QWidget* to);

// An optional header, then rows; when they do not fit the gaps shrink (10 to 6), then only the first
// rows stay, followed by the more child for the number hidden.
class ForYouFitRows : public QWidget {
  Q_OBJECT
public:
  // `moreFor(n)` makes the child that stands for n hidden rows; it is called for 1 to the row count.
  ForYouFitRows(QWidget* header, QList<QWidget*> rows, const std::function<QWidget*(int hidden)>& moreFor,
                QWidget* parent = nullptr);

  int rowCount() const { return int(rows_.size()); }
  const FitRowsPlan& plan() const { return plan_; }
  bool allRowsShown() const { return plan_.shownRows == rowCount(); }
  // Measures and places the children for this size now; gives the plan.
  const FitRowsPlan& layOut(int width, int height);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* header_;
  QList<QWidget*> rows_;
  QList<QWidget*> more_;
  FitRowsPlan plan_;
};

class ForYouMessageLines;

// The message blocks of one set of rows, by the row's position.
class ForYouLineBudget {
public:
  void add(int index, ForYouMessageLines* block) { blocks_[index] = block; }
  void remove(int index, const ForYouMessageLines* block);
  // Ascending by index; blocks that went are left out.
  QList<ForYouMessageLines*> ordered() const;

private:
  QMap<int, QPointer<ForYouMessageLines>> blocks_;
};

// Chat messages, one per line of the text, of which the newest (at most the last 3) show within a line
// cap; the earliest shown one is cut with an ellipsis. An "N unread · " prefix of the text moves to
// whichever message ends up shown first.
class ForYouMessageLines : public QWidget {
  Q_OBJECT
public:
  ForYouMessageLines(const QString& text, PaletteText::Style style, std::shared_ptr<ForYouLineBudget> budget,
                     int index, QWidget* parent = nullptr);
  ~ForYouMessageLines() override;

  void setLineCap(std::optional<int> cap);
  std::optional<int> lineCap() const { return cap_; }
  // Lines the block needs without a cap, as of the last measure.
  int naturalLines() const { return natural_; }
  bool led() const { return led_; }
  int count() const { return count_; }
  // The texts placed by the last layout, first to last.
  QStringList shownTexts() const;
  // Places the messages for the current size and cap.
  void placeChildren();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  MessageLinesPlan planAt(int width) const;
  PaletteText* leadOf(int i) const { return children_[i * (led_ ? 2 : 1)]; }
  PaletteText* followOf(int i) const { return children_[i * (led_ ? 2 : 1) + (led_ ? 1 : 0)]; }

  std::shared_ptr<ForYouLineBudget> budget_;
  int index_;
  int count_ = 0;
  bool led_ = false;
  std::optional<int> cap_;
  mutable int natural_ = 0;
  mutable QHash<int, std::pair<QList<int>, QList<int>>> lines_;  // lead and follow lines by width
  QList<PaletteText*> children_;
};

// Around rows holding message blocks: the blocks give up lines, last first, until the rows fit.
class ForYouFitBudget : public QWidget {
  Q_OBJECT
public:
  ForYouFitBudget(std::shared_ptr<ForYouLineBudget> budget, ForYouFitRows* rows, QWidget* parent = nullptr);

  const LineCapSearch& lastSearch() const { return search_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return fitHeightOf(rows_, width); }
  QSize sizeHint() const override { return rows_->sizeHint(); }
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  std::shared_ptr<ForYouLineBudget> budget_;
  ForYouFitRows* rows_;
  LineCapSearch search_;
};

// A part of a ForYouFitOrShort's content that disappears when the content is taller than the space.
class ForYouHideWhenShort : public QWidget {
  Q_OBJECT
public:
  explicit ForYouHideWhenShort(QWidget* child, QWidget* parent = nullptr);

  bool hiddenWhenShort() const { return hidden_; }
  void setHiddenWhenShort(bool hidden);
  // While measuring, a hidden part still reports its full height.
  void setMeasuring(bool measuring);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  bool reportsNothing() const { return hidden_ && !measuring_; }
  QWidget* child_;
  bool hidden_ = false;
  bool measuring_ = false;
};

// Fits its content or, when the content is taller than the space, hides every ForYouHideWhenShort
// part in it. It does not clip: what still does not fit overflows into the card around it.
class ForYouFitOrShort : public QWidget {
  Q_OBJECT
public:
  explicit ForYouFitOrShort(QWidget* content, QWidget* parent = nullptr);

  bool isShort() const { return short_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QList<ForYouHideWhenShort*> parts() const;
  void setMeasuring(const QList<ForYouHideWhenShort*>& parts, bool measuring);
  QWidget* content_;
  bool short_ = false;
};

// The head first at its own height (cut when taller than the space), the fill below in what is left.
class ForYouHeadThenFill : public QWidget {
  Q_OBJECT
public:
  ForYouHeadThenFill(QWidget* head, QWidget* fill, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* head_;
  QWidget* fill_;
};

// A text showing as many whole lines as its height holds (with an ellipsis when cut); it asks for
// `fallbackLines` when nothing bounds it.
class ForYouFillText : public QWidget {
  Q_OBJECT
public:
  ForYouFillText(const QString& text, PaletteText::Style style, int fallbackLines = 3, QWidget* parent = nullptr);

  // Lines shown by the last layout; 0 when the height holds less than one.
  int shownLines() const { return shown_; }
  PaletteText* text() const { return text_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  PaletteText* text_;
  int fallbackLines_;
  int shown_ = 0;
};

}  // namespace vemba
