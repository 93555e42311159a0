#pragma once

#include <QWidget>

#include "core/container/watcher.h"
#include "features/apps/domain/connected_app.h"

namespace vemba {

class PillButton;

// The accounts of a connected Gmail or Google Calendar: one row per account with its group, a prompt to
// confirm a guessed group, and "Add another account". Shows `fallback` while the app has no accounts.
class AccountsSection : public QWidget {
  Q_OBJECT
public:
  static bool applies(const ConnectedApp& app);

  AccountsSection(Container& container, ConnectedApp app, QWidget* fallback, QWidget* parent = nullptr);
  void setApp(const ConnectedApp& app);
  bool adding() const { return adding_; }

signals:
  void addAnotherRequested();
  void accountOpened(const Account& account);
  void groupChosen(const Account& account, AccountGroup group);

private:
  void rebuild();
  void addAnother();

  Watcher watcher_;
  ConnectedApp app_;
  QWidget* fallback_;
  QWidget* body_ = nullptr;
  PillButton* add_ = nullptr;
  bool adding_ = false;
};

// Changes an account's group; a failure is a toast and a debug line, never raised.
void setAccountGroup(QWidget* context, Container& container, const QString& accountId, AccountGroup group);

// The sheet of one account: its group, the fallbacks standing in for it, and disconnecting it.
class AccountSheet : public QWidget {
  Q_OBJECT
public:
  AccountSheet(Container& container, Account account, QWidget* parent = nullptr);
  bool busy() const { return busy_; }

signals:
  void closeRequested();

private:
  void rebuild();
  void stopFallback(const QString& app);
  void disconnect();

  Watcher watcher_;
  Account account_;
  QWidget* body_ = nullptr;
  bool busy_ = false;
};

// Opens the account's sheet; completes when it closes.
QCoro::Task<> showAccountSheet(QWidget* context, Container& container, Account account);

}  // namespace vemba
