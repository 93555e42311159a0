#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/container/watcher.h"
#include "features/profile/domain/world.h"
#include "features/settings/domain/memory.h"

class QVBoxLayout;

namespace vemba {

class Router;
class SegmentedPills;

// One remembered fact with its three actions: confirm, edit and forget.
class LearnedRow : public QWidget {
  Q_OBJECT
public:
  LearnedRow(const Memory& memory, bool confirmed, std::function<void()> onConfirm, std::function<void()> onEdit,
             std::function<void()> onForget, QWidget* parent = nullptr);
  static QString confirmKey(const QString& id) { return QStringLiteral("you-confirm-") + id; }
  static QString editKey(const QString& id) { return QStringLiteral("you-edit-") + id; }
  static QString forgetKey(const QString& id) { return QStringLiteral("you-forget-") + id; }
};

// What the assistant understands of the user: the meter and summary, then the facts it learned
// ("Recently learned") or the life areas ("Your world"). It follows profileProvider, memoriesProvider,
// confirmedMemoriesProvider and worldProvider.
class KnowYouSection : public QWidget {
  Q_OBJECT
public:
  KnowYouSection(Container& container, Router* router, QWidget* parent = nullptr);
  int selectedTab() const { return tab_; }
  void selectTab(int tab);

private:
  void rebuild();
  void rebuildPicture();
  void rebuildTab();
  void edit(const Memory& memory);
  void forget(const Memory& memory);
  void openArea(const WorldArea& area);

  QPointer<Router> router_;
  Watcher watcher_;
  int tab_ = 0;
  QWidget* picture_ = nullptr;
  QVBoxLayout* pictureColumn_ = nullptr;
  QWidget* tabBody_ = nullptr;
  QVBoxLayout* tabColumn_ = nullptr;
  SegmentedPills* pills_ = nullptr;
  QString pictureShown_;
  QString tabShown_;
  std::optional<World> worldShown_;
  int worldGeneration_ = 0;
};

}  // namespace vemba
