#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "core/navigation/router.h"
#include "features/foryou/domain/foryou_deck.h"

class QAbstractButton;
class QStackedLayout;

namespace vemba {

class AnimationController;
class CardSeenReporter;
class PaletteText;

// The deck's cards as vertical pages: one card fills the view; a turn slides to the next in 280 ms.
class ForYouPager : public QWidget {
  Q_OBJECT
public:
  explicit ForYouPager(QWidget* parent = nullptr);
  // Pages by key, built on demand near the position; a key that stays keeps its page.
  void setPages(QStringList keys, std::function<QWidget*(int index)> build);
  int count() const { return int(keys_.size()); }
  qreal position() const { return position_; }
  void jumpTo(int index);
  void animateTo(int index);
  QWidget* pageAt(int index) const { return pages_.value(keys_.value(index)); }

signals:
  void settled(int index);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void place();
  QStringList keys_;
  std::function<QWidget*(int)> build_;
  QHash<QString, QPointer<QWidget>> pages_;
  qreal position_ = 0;
  qreal from_ = 0;
  qreal to_ = 0;
  AnimationController* motion_;
};

// "/feed": the deck one card a page, the counter and arrows in the header, Up/Down and Page Up/Down
// turning pages, a focused card from the query (refocused when "at" changes), the empty deck with its
// refresh (F5), and one action at a time.
class ForYouScreen : public QWidget, public LocatedScreen {
  Q_OBJECT
public:
  ForYouScreen(const ScreenContext& context, QWidget* parent = nullptr);
  ~ForYouScreen() override;

  void locationChanged(const RouteState& state) override;

  int index() const;
  QString counterText() const;
  ForYouPager* pager() const { return pager_; }
  std::optional<QString> acting() const { return acting_; }
  // Turns to that page (animated); the header arrows and the keys use it.
  void go(int index);
  QCoro::Task<> regenerate();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void rebuild();
  void focusLater(std::optional<QString> cardId);
  QCoro::Task<> focus(QString cardId);
  void clampToDeck();
  void reportSeen();
  void setIndex(int index);
  QWidget* buildPage(int index);
  QCoro::Task<> act(ForYouCard card, ForYouAction action);

  Container& container_;
  Watcher watcher_;
  std::optional<QString> card_;
  std::optional<QString> at_;
  QList<ForYouCard> cards_;
  std::optional<QString> acting_;
  bool regenerating_ = false;
  bool shown_ = false;
  qreal wheelPast_ = 0;
  std::shared_ptr<CardSeenReporter> seen_;
  QHash<QString, std::pair<ForYouCard, int>> built_;  // the card each page was built from
  int generation_ = 0;

  PaletteText* counter_ = nullptr;
  QAbstractButton* prev_ = nullptr;
  QAbstractButton* next_ = nullptr;
  QStackedLayout* body_ = nullptr;
  ForYouPager* pager_ = nullptr;
  QWidget* empty_ = nullptr;
  PaletteText* emptyNote_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
};

// The tracker behind one row of a card, with its actions or its stop; a successful action closes it.
class ForYouTrackSheet : public QWidget {
  Q_OBJECT
public:
  ForYouTrackSheet(ForYouCard card, ForYouRowTrack track, QWidget* parent = nullptr);
  static QString actionKey(const QString& id) { return QStringLiteral("for-you-track-action-") + id; }
  std::optional<QString> running() const { return running_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void build();
  QCoro::Task<> run(ForYouAction action);
  ForYouCard card_;
  ForYouRowTrack track_;
  std::optional<QString> running_;
  bool reported_ = false;
  QWidget* content_ = nullptr;
};

QCoro::Task<> showForYouTrackSheet(QWidget* context, ForYouCard card, ForYouRowTrack track);

}  // namespace vemba
