#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/container/watcher.h"
#include "features/auth/domain/app_user.h"
#include "features/auth/domain/auth_session.h"

class QVBoxLayout;

namespace vemba {

class InitialAvatar;
class PaletteText;
class PillButton;

// The signed-in user's card at the foot of the drawer: name and "You"; expanded, the e-mail with
// "Sign out" and "Delete account", and the confirmation that deleting asks for.
class DrawerAccountCard : public QWidget {
  Q_OBJECT
public:
  // `beforeSignOut` closes the drawer; `errorContext` outlives the drawer and shows a failed sign-out.
  DrawerAccountCard(Container& container, std::function<void()> beforeSignOut, QPointer<QWidget> errorContext,
                    QWidget* parent = nullptr);

  // The name shown: the record's name, the session's display name, else the uid (first not blank).
  static QString displayName(const std::optional<AppUser>& user, const AuthSession& session);
  // The record's e-mail, else the session's, else empty.
  static QString email(const std::optional<AppUser>& user, const AuthSession& session);
  // The sentence above the delete choice.
  static QString deleteWarning(const QString& email);

  bool expanded() const { return expanded_; }
  bool confirmingDelete() const { return confirming_; }
  bool deleting() const { return deleting_; }
  QString shownName() const { return name_; }

  void toggleExpanded();
  void signOut();
  void askDelete();
  void keepAccount();
  void confirmDelete();

private:
  class Section;
  void rebuild();
  void sync();

  std::function<void()> beforeSignOut_;
  QPointer<QWidget> errorContext_;
  bool expanded_ = false;
  bool confirming_ = false;
  bool deleting_ = false;
  QString name_;
  QString email_;
  InitialAvatar* avatar_ = nullptr;
  PaletteText* nameText_ = nullptr;
  Section* section_ = nullptr;
  PaletteText* emailText_ = nullptr;
  QWidget* actions_ = nullptr;
  QWidget* signOut_ = nullptr;
  QWidget* choice_ = nullptr;
  PaletteText* warning_ = nullptr;
  PillButton* confirm_ = nullptr;
  PillButton* keep_ = nullptr;
  Watcher watcher_;
};

}  // namespace vemba
