#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "core/widgets/color_role.h"
#include "core/widgets/palette_text.h"
#include "features/foryou/domain/foryou_card.h"

class QAbstractButton;

namespace vemba {

// Labels of a card, pure.
QString forYouChip(const ForYouCard& card);
QString forYouStatusWords(const ForYouCard& card);
ColorRole tierFill(ForYouTier tier);
std::optional<QString> openedSubtitle(const ForYouCard& card);
QString expandedListBody(const ForYouCard& card);
QList<ForYouFact> listExpandFacts(const ForYouCard& card);
QString categoryEmoji(ForYouCategory category);
// Connect cards of the home stack: the layout says connect, or (without a style) the kind ends "_connect".
bool isForYouConnectCard(const ForYouCard& card);
// Cards the For You screen draws as channel cards (connect offers and call summaries).
bool isForYouChannelCard(const ForYouCard& card);
// A layout's title size: ink, weight 500, 21 / 23 / 26.
PaletteText::Style forYouTitleStyle(ForYouSize size, int maxLines);

// What the sources line shows: the first three publishers, how many more, and whether a shown source is
// below 50 credibility ("unverified").
struct SourcesLine {
  QList<ForYouSource> shown;
  int more = 0;
  bool unverified = false;
};
SourcesLine sourcesLineOf(const QList<ForYouSource>& sources);

// The rounded card panel (radius 22, card colour, hairline border) every For You card is drawn on.
void paintForYouPanel(QWidget* widget);

// A filled box with rounded corners (a negative radius rounds it fully: a circle or a stadium).
class ForYouFillBox : public QWidget {
  Q_OBJECT
public:
  ForYouFillBox(qreal radius, ColorRole fill, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal radius_;
  ColorRole fill_;
};

// A stadium pill of text on a fill (and an optional border).
class ForYouPill : public PaletteText {
  Q_OBJECT
public:
  ForYouPill(const QString& text, PaletteText::Style style, ColorRole fill, QMargins padding,
             std::optional<ColorRole> border = std::nullopt, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  ColorRole fill_;
  std::optional<ColorRole> border_;
};

// The card's chips in a wrapping row.
QWidget* makeForYouTags(const QStringList& tags, QWidget* parent = nullptr);
// "• " and the text on clay when highlighted, else on the soft fill; keyed "foryou-meeting-status".
QWidget* makeForYouStatusPill(const QString& text, bool highlighted, bool compact, QWidget* parent = nullptr);
// An invite's answer: green for "Accepted", else the soft fill; keyed "foryou-invite-answer".
QWidget* makeForYouAnswerPill(const QString& answer, bool compact, QWidget* parent = nullptr);
// The round "Dismiss" button; inert without a tap (the signal is the button's clicked).
QAbstractButton* makeForYouCloseButton(bool enabled, QWidget* parent = nullptr);
// The age of a card and its account ("2 h · me@work.com").
QWidget* makeForYouAge(const std::optional<QDateTime>& created, const std::optional<QString>& account, qreal size,
                       QWidget* parent = nullptr);
// A label and value on one line (home cards).
QWidget* makeForYouFactRow(const QString& label, const QString& value, QWidget* parent = nullptr);
// A fact of the full card: the label in capitals, the value under it.
QWidget* makeForYouFactLine(const ForYouFact& fact, QWidget* parent = nullptr);
// Items of a text, one a line, with a dot before each (an item beginning "+" is muted, no dot).
QWidget* makeForYouListRows(const QString& text, qreal fontSize, int maxLines, std::optional<int> maxItems,
                            QWidget* parent = nullptr);

// The sources of a card on one line: publishers that open their source, "+N more", "unverified".
class ForYouSourcesLine : public QWidget {
  Q_OBJECT
public:
  ForYouSourcesLine(const QList<ForYouSource>& sources, QWidget* parent = nullptr);
  const SourcesLine& line() const { return line_; }

signals:
  void openSource(const vemba::ForYouSource& source);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  SourcesLine line_;
};

// A card's sources as a list under a heading: WhatsApp chats, posts on X or mails. Each row opens its
// source; X and WhatsApp rows show the source's title under the publisher and the age of its date,
// mail rows when it was received.
class ForYouMailList : public QWidget {
  Q_OBJECT
public:
  enum class Kind { mail, x, whatsApp };
  ForYouMailList(const QList<ForYouSource>& sources, Kind kind, QWidget* parent = nullptr);
  static QString headingOf(Kind kind);

signals:
  void openSource(const vemba::ForYouSource& source);
};

// Whether the full card lists its sources (ForYouMailList) rather than putting them on one line.
bool forYouListsSources(const ForYouCard& card);

}  // namespace vemba
