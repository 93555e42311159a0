#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/container/watcher.h"

class QStackedLayout;

namespace vemba {

class HomeForYouSection;
class HomeSuggestions;
class PaletteText;
class Router;

// "Routines", how many are active, "New Routine" and "See All", on one 32 px line.
class HomeRoutinesRow : public QWidget {
  Q_OBJECT
public:
  explicit HomeRoutinesRow(Container& container, QWidget* parent = nullptr);
  // The count shown ("3 active"), empty while the list is unknown.
  QString countText() const;

signals:
  // "See All": the list of routines.
  void allRequested();

private:
  void rebuild();
  // Where the count goes in the row's layout: after the spacing, icon, spacing, title and spacing.
  static constexpr int kCountAt = 5;
  Watcher watcher_;
  PaletteText* count_ = nullptr;
};

// The idle home: the routines row, the For You section and the suggestions; or the first-run page.
class HomeIdleView : public QWidget {
  Q_OBJECT
public:
  using OnSuggestion = std::function<void(const QString& text, const std::optional<QString>& pillId)>;
  HomeIdleView(Container& container, Router* router, std::function<void()> onConnect, OnSuggestion onSuggestion,
               QWidget* parent = nullptr);
  void setFirstRun(bool firstRun);
  bool firstRun() const { return firstRun_; }
  // Built the first time it shows: none before.
  QWidget* firstRunPage() const { return firstRunPage_; }
  HomeForYouSection* forYou() const { return forYou_; }
  HomeSuggestions* suggestions() const { return suggestions_; }

private:
  bool firstRun_ = false;
  QStackedLayout* pages_;
  QWidget* idle_;
  QWidget* firstRunPage_ = nullptr;
  std::function<void()> onConnect_;
  HomeForYouSection* forYou_;
  HomeSuggestions* suggestions_;
};

// Home's idle view, or the live task card of the newest running chat in its place. The idle view stays
// the same widget underneath, so its scroll, stack and carousel keep their state.
class HomeLiveTask : public QWidget {
  Q_OBJECT
public:
  // The idle view is made inside the live task: made elsewhere and moved in, it would be polished again
  // with everything it holds (the app's style sheet repolishes a widget that changes parent).
  HomeLiveTask(Container& container, const std::function<QWidget*(QWidget* parent)>& makeIdle,
               QWidget* parent = nullptr);
  QWidget* idle() const { return idle_; }
  QWidget* liveCard() const { return card_; }
  const std::optional<QString>& running() const { return running_; }

private:
  void rebuild();
  Watcher watcher_;
  QWidget* idle_;
  QStackedLayout* pages_;
  QPointer<QWidget> card_;
  bool cardShown_ = false;
  std::optional<QString> running_;
};

}  // namespace vemba
