#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"
#include "features/foryou/domain/foryou_card.h"

class QLabel;
class QAbstractButton;

namespace vemba {

class CardSeenReporter;
class Router;
class HomeForYouStack;
class PaletteText;

// The For You block of home: "For You", the card counter and "See all" over the card stack. Tells the
// seen reporter which card is in front while the section shows, and remembers the place in the deck.
class HomeForYouSection : public QWidget {
  Q_OBJECT
public:
  explicit HomeForYouSection(Container& container, QWidget* parent = nullptr);
  ~HomeForYouSection() override;

  HomeForYouStack* stack() const { return stack_; }
  const QList<ForYouCard>& cards() const { return cards_; }
  QString counterText() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  QWidget* buildCard(int index);
  void reportSeen();
  void followRoute();
  CardSeenReporter* seen();
  void pageChanged(int index);
  void touch();
  void tap(const ForYouCard& card);
  void act(const ForYouCard& card, const ForYouAction& action);
  void openDeck(const ForYouCard& card);
  void remember(std::optional<QString> cardId, std::optional<int> index, std::optional<bool> touched);
  int stackHeight() const;

  Watcher watcher_;
  std::shared_ptr<CardSeenReporter> seen_;
  QList<ForYouCard> cards_;
  std::optional<QString> busy_;
  bool placed_ = false;
  bool onScreen_ = true;
  QPointer<Router> followed_;
  PaletteText* counter_;
  QAbstractButton* seeAll_;
  HomeForYouStack* stack_;
};

}  // namespace vemba
