#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/clock.h"
#include "core/async/fire_and_log.h"
#include "core/container/watcher.h"
#include "core/ui/keyed_child_sync.h"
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
    sync_ = std::make_unique<KeyedChildSync<T>>(
        itemsColumn(), [](const T& item) { return item.id; },
        [this](const T& item) -> QWidget* {
          QWidget* view = views_.item(item);
          if (!view) return nullptr;
          return new FadeInSlide(view, settingsEntrance(index_.value(item.id)), 16);
        },
        [this](QWidget* slide, const T& item) {
          if (views_.update) views_.update(static_cast<FadeInSlide*>(slide)->child(), item);
        });
  }

  // The view `item` made for the item with this id, or nullptr.
  QWidget* viewFor(const QString& id) const {
    auto* slide = static_cast<FadeInSlide*>(sync_->widgetFor(id));
    return slide ? slide->child() : nullptr;
  }

protected:
  void rebuild() override {
    const AsyncValue<QList<T>> list = read_();
    if (!list.hasValue()) {
      sync_->sync({});
      setShown({});
      show(list.hasError() ? Phase::failed : Phase::loading, list.error());
      return;
    }
    index_.clear();
    for (qsizetype i = 0; i < list.value()->size(); ++i)
      if (!index_.contains(list.value()->at(i).id)) index_.insert(list.value()->at(i).id, int(i));
    sync_->sync(*list.value());
    setShown(sync_->keys());
    show(list.value()->isEmpty() ? Phase::empty : Phase::items);
  }

  // Call at the end of the page's constructor.
  void start() { watcher().rebuildNow(); }

private:
  Views views_;
  std::function<AsyncValue<QList<T>>()> read_;
  std::unique_ptr<KeyedChildSync<T>> sync_;
  QHash<QString, int> index_;
};

}  // namespace vemba
