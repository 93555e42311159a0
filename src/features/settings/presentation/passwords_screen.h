#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "features/settings/domain/saved_password.h"
#include "features/settings/domain/saved_session.h"
#include "features/settings/presentation/settings_list_screen.h"

class QVBoxLayout;

namespace vemba {

class FormField;
class InkPill;
class PasswordField;
class Router;

// " · Kept in Vemba Vault (1Password)" for a secret kept there, else nothing.
QString vaultWords(SecretStore store);

// What the two password forms share: the password field and "Save" at their end, and the save itself,
// one at a time: once the server took the password the field is cleared and the sheet closes; a failure
// is a toast and the sheet stays with what was typed. The passwords list lives while the form is open.
class PasswordFormBase : public QWidget {
  Q_OBJECT
public:
  bool busy() const { return busy_; }
  virtual void save() = 0;

protected:
  PasswordFormBase(Container& container, const QString& key, QWidget* parent);
  QVBoxLayout* column() const { return column_; }
  // Puts the password field and the button under what the form added.
  void addPasswordAndSave(const QString& label, const QString& fieldKey, const QString& saveKey);
  virtual void setBusy(bool busy);
  void submit(QCoro::Task<SavedPassword> call);

  Watcher watcher_;
  PasswordField* password_ = nullptr;

private:
  QVBoxLayout* column_;
  InkPill* save_ = nullptr;
  bool busy_ = false;
};

// The save-a-password form: site, user name and the password, sent as typed (site and user name
// trimmed).
class AddPasswordForm : public PasswordFormBase {
  Q_OBJECT
public:
  explicit AddPasswordForm(Container& container, QWidget* parent = nullptr);
  void save() override;

protected:
  void setBusy(bool busy) override;

private:
  FormField* site_ = nullptr;
  FormField* username_ = nullptr;
};

// The form for a new password of one saved sign-in; the row keeps its place in the list.
class ChangePasswordForm : public PasswordFormBase {
  Q_OBJECT
public:
  ChangePasswordForm(Container& container, SavedPassword password, QWidget* parent = nullptr);
  void save() override;

private:
  SavedPassword saved_;
};

// "/passwords": the passwords the assistant may type into sites; never shown again once saved.
class PasswordsScreen : public SettingsListScreen<SavedPassword> {
  Q_OBJECT
public:
  PasswordsScreen(Container& container, Router* router, QWidget* parent = nullptr);
  void openChange(const SavedPassword& password);

private:
  Container* container_;
  QPointer<Router> router_;
};

// "/sign-ins": the sites the assistant's browser stays signed in to.
class SavedSessionsScreen : public SettingsListScreen<SavedSession> {
  Q_OBJECT
public:
  explicit SavedSessionsScreen(Container& container, QWidget* parent = nullptr);
};

}  // namespace vemba
