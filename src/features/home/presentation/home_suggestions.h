#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/container/watcher.h"
#include "features/home/domain/home_suggestion.h"

class QSpacerItem;

namespace vemba {

class AnimationController;
class DriftingRow;
class Router;

// One suggestion: its artwork (or the app's icon) and its label, 40 high, at most 280 wide.
class HomeSuggestionChip : public QAbstractButton {
  Q_OBJECT
public:
  HomeSuggestionChip(const HomeSuggestion& suggestion, QWidget* parent = nullptr);
  const HomeSuggestion& suggestion() const { return suggestion_; }
  QSize sizeHint() const override;

signals:
  // Its artwork arrived (or fell back): the row's picture of it is out of date.
  void artChanged();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  HomeSuggestion suggestion_;
};

// "Discover" with a sheen sweeping across it every 3.4 s (held in the middle under reduced motion).
class DiscoverPill : public QAbstractButton {
  Q_OBJECT
public:
  explicit DiscoverPill(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  qreal sheen() const { return sheen_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  AnimationController* motion_;
  qreal sheen_ = 0.5;
};

// The row of one-tap suggestions above the home composer: the Discover pill when the switch allows it,
// then the served pills or the composed chips drifting endlessly.
class HomeSuggestions : public QWidget {
  Q_OBJECT
public:
  using OnSuggestion = std::function<void(const QString& text, const std::optional<QString>& pillId)>;
  HomeSuggestions(Container& container, Router* router, OnSuggestion onSuggestion, QWidget* parent = nullptr);

  static QString chipKey(const QString& id) { return QStringLiteral("home-suggestion-") + id; }
  static QString discoverKey() { return chipKey(QStringLiteral("discover")); }

  const QList<HomeSuggestion>& suggestions() const { return list_; }
  DriftingRow* carousel() const { return drifting_; }
  DiscoverPill* discover() const { return discover_; }
  bool opening() const { return opening_; }
  void tap(const HomeSuggestion& suggestion);
  QSize sizeHint() const override;

private:
  void rebuild();
  QCoro::Task<> openChat(std::function<QCoro::Task<std::optional<QString>>()> opener, QString empty, bool fromPill,
                         bool whatsapp);

  QPointer<Router> router_;
  Watcher watcher_;
  OnSuggestion onSuggestion_;
  QList<HomeSuggestion> list_;
  bool discoverOn_ = false;
  bool built_ = false;
  bool opening_ = false;
  DiscoverPill* discover_;
  QSpacerItem* leftGap_;
  DriftingRow* drifting_ = nullptr;
  QWidget* fadeLeft_;
  QWidget* fadeRight_;
};

}  // namespace vemba
