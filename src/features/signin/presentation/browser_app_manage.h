#pragma once

#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/signin/domain/browser_app.h"

namespace vemba {

// The sheet of a browser app that has a saved sign-in: where and since when, "Reconnect" or "Disconnect".
class BrowserAppManageSheet : public QWidget {
  Q_OBJECT
public:
  BrowserAppManageSheet(Container& container, BrowserApp app, SavedSession session, QWidget* parent = nullptr);
  // "Wed, Jun 11": the local day of a saved sign-in.
  static QString signedInLabel(const QDateTime& savedAt);

private:
  void build();
  void disconnect();

  Container& container_;
  BrowserApp app_;
  SavedSession session_;
  bool busy_ = false;
};

// The choice the sheet was closed with; none when dismissed.
QCoro::Task<std::optional<ManageChoice>> showBrowserAppManage(const QWidget* context, Container& container,
                                                              BrowserApp app, SavedSession session);

}  // namespace vemba
