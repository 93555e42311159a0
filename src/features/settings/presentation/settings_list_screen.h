#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/clock.h"
#include "core/async/fire_and_log.h"
#include "core/container/watcher.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/fade_in_slide.h"
#include "core/widgets/vemba_pose.h"

class QVBoxLayout;

namespace vemba {

// How long item `index` of a settings list takes to come in: 320 ms, 50 more for each item above it,
// the thirteenth and later all 920.
Duration settingsEntrance(int index);

// The untyped part of a settings page: header, the optional action view, then one of loading, the
// error with "Try again", the empty view or the items. F5 runs the refresh.
class SettingsListFrame : public QWidget {
  Q_OBJECT
public:
  struct EmptyTexts {
    QString title;
    std::optional<QString> message;
  };
  struct Texts {
    QString title;
    QString subtitle;
    VembaPose pose = VembaPose::thinking;
    // Asked each time the list shows empty; what it watches through the watcher rebuilds the page.
    std::function<EmptyTexts(Watcher& watcher)> empty;

    // Texts whose empty view always says the same.
    static Texts fixed(QString title, QString subtitle, VembaPose pose, QString emptyTitle, QString emptyMessage);
  };

  SettingsListFrame(Container& container, Texts texts, QWidget* action, QWidget* parent);

  // The ids of the items shown, in order.
  QList<QString> shownIds() const { return shown_; }
  // Builds the empty view again when it is shown and its texts changed.
  void refreshEmpty();

protected:
  enum class Phase { loading, failed, empty, items };
  Watcher& watcher() { return watcher_; }
  QVBoxLayout* itemsColumn() const { return itemsColumn_; }
  // Places the view of the items (shown in the items phase).
  void addItemsView(QWidget* view);
  void setRefresh(std::function<void()> refresh);
  void show(Phase phase, std::exception_ptr error = nullptr);
  void setShown(QList<QString> ids) { shown_ = std::move(ids); }
  // The typed screen's rebuild: reads its list through watcher() and calls show().
  virtual void rebuild() = 0;

private:
  Watcher watcher_;
  Texts texts_;
  std::function<void()> refresh_;
  Phase phase_ = Phase::loading;
  QWidget* loading_ = nullptr;
  QWidget* failed_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* items_ = nullptr;
  QVBoxLayout* itemsColumn_ = nullptr;
  QList<QString> shown_;
  std::optional<EmptyTexts> shownEmpty_;
};

// A settings page over one list entry (ListNotifier<T>): one view per item from `item`, kept by id
// while the list changes and brought up to date by `update`; each comes in with a FadeInSlide rising
// 16 px. A list being fetched again, or whose fetch failed, stays shown.
template <class T>
class SettingsListScreen : public SettingsListFrame {
public:
  struct Views {
    std::function<QWidget*(const T& item)> item;
    std::function<void(QWidget* view, const T& item)> update;
  };

  template <class N>
  SettingsListScreen(Container& container, const NotifierProvider<N>& entry, Texts texts, QWidget* action, Views views,
                     QWidget* parent = nullptr)
      : SettingsListFrame(container, std::move(texts), action, parent),
        views_(std::move(views)),
        read_([this, entry = &entry] { return watcher().watch(*entry); }) {
    Container* box = &container;
    setRefresh([box, entry = &entry] { fireAndLog(box->read(entry->notifier())->refresh(), QStringLiteral("[settings] refresh")); });
    // Only the items near the viewport have views: a list of thousands scrolls as a few dozen. A view
    // stays with its item's id while the list changes.
    rows_ = new VirtualColumn;
    rows_->setObjectName(QStringLiteral("settings-rows"));
    rows_->setSpacing(10);
    rows_->setEstimatedRowHeight(88);
    rows_->setPooling(false);
    rows_->setRows(
        [this](int i, QWidget* parent) -> QWidget* {
          QWidget* view = views_.item(items_.at(i));
          if (!view) return nullptr;
          // Items come in with their rise as the list first shows (within the longest entrance of the
          // change that brought them); those scrolled to later are there at once.
          const bool entering = Clock::current().monotonic() < enteringUntil_;
          return new FadeInSlide(view, entering ? settingsEntrance(i) : Duration(0), 16, parent);
        },
        [this](QWidget* slide, int i) {
          if (views_.update) views_.update(static_cast<FadeInSlide*>(slide)->child(), items_.at(i));
        });
    addItemsView(rows_);
  }

  // The view `item` made for the item with this id, or nullptr.
  QWidget* viewFor(const QString& id) const {
    const qsizetype i = shownIds().indexOf(id);
    auto* slide = static_cast<FadeInSlide*>(rows_->rowWidget(int(i)));
    return slide ? slide->child() : nullptr;
  }

protected:
  void rebuild() override {
    const AsyncValue<QList<T>> list = read_();
    QList<T> items;
    QStringList ids;
    if (list.hasValue()) {
      QSet<QString> seen;
      for (const T& item : *list.value()) {
        if (seen.contains(item.id)) continue;  // a repeated id is shown once, at its first place
        seen.insert(item.id);
        items.append(item);
        ids.append(item.id);
      }
    }
    items_ = std::move(items);
    enteringUntil_ = Clock::current().monotonic() + std::chrono::duration_cast<std::chrono::microseconds>(settingsEntrance(12));
    rows_->setKeys(ids);
    setShown(ids);
    if (!list.hasValue()) {
      show(list.hasError() ? Phase::failed : Phase::loading, list.error());
      return;
    }
    show(list.value()->isEmpty() ? Phase::empty : Phase::items);
  }

  // Call at the end of the page's constructor.
  void start() { watcher().rebuildNow(); }

private:
  Views views_;
  std::function<AsyncValue<QList<T>>()> read_;
  QList<T> items_;
  VirtualColumn* rows_ = nullptr;
  std::chrono::microseconds enteringUntil_{0};
};

}  // namespace vemba
