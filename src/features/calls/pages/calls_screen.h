#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/container/watcher.h"
#include "features/calls/domain/phone_call.h"

class QVBoxLayout;

namespace vemba {

class CallRow;
class PaletteText;
class RowCard;
class Router;
class SearchPill;

// "/calls": every call the assistant made or answered, searchable, with the way to the call settings
// (and the banner while the user's number is not saved) and to asking Vemba to call someone. The rows are
// built once per list; a search key only shows and hides them.
class CallsScreen : public QWidget {
  Q_OBJECT
public:
  CallsScreen(Container& container, Router* router, QWidget* parent = nullptr);

  void setQuery(const QString& query);
  // The ids of the rows shown, in order.
  QStringList shownIds() const;
  SearchPill* search() const { return search_; }
  void place();
  void refresh();

private:
  void rebuild();
  void rebuildBanner();
  void filter();
  void open(const QString& location);

  QPointer<Router> router_;
  Watcher watcher_;
  QString query_;
  SearchPill* search_ = nullptr;
  QVBoxLayout* bannerSlot_ = nullptr;
  QVBoxLayout* slot_ = nullptr;
  bool bannerShown_ = false;
  std::optional<QList<PhoneCall>> listed_;
  RowCard* card_ = nullptr;
  QList<CallRow*> rows_;
  PaletteText* noMatch_ = nullptr;
};

}  // namespace vemba
