#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"
#include "features/foryou/domain/foryou_card.h"

class QLabel;
class QAbstractButton;
class QScrollArea;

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
  // The space inside the insets below which the column is laid out at this height in a scroll view.
  static constexpr int kMinSpace = 240;
  static constexpr int kTopInset = 20;
  static constexpr int kBottomInset = 16;

  // The router says when a page covers home; without one the section counts itself on screen.
  HomeForYouSection(Container& container, Router* router, QWidget* parent = nullptr);
  ~HomeForYouSection() override;

  HomeForYouStack* stack() const { return stack_; }
  QScrollArea* scroll() const { return scroll_; }
  QWidget* column() const { return column_; }
  const QList<ForYouCard>& cards() const { return cards_; }
  QString counterText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

signals:
  // The user began to drag the stack or the section's scroll view.
  void dragStarted();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  QWidget* buildCard(int index, QWidget* parent);
  void setStackCards();
  void reportSeen();
  void followRoute();
  void keepTurning();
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
  QStringList looks_;
  // What the cards were last built with besides the deck: the mail setting, the cards following a send.
  bool opensMail_ = false;
  QStringList sending_;
  bool placed_ = false;
  bool onScreen_ = true;
  QPointer<Router> router_;
  QScrollArea* scroll_;
  QWidget* column_;
  QWidget* header_;
  PaletteText* counter_;
  QAbstractButton* seeAll_;
  HomeForYouStack* stack_;
};

}  // namespace vemba
