/*
 * Builds the pages for saved passwords and saved sign-ins, and the two password forms. Each page
 * hands its list provider, texts, a row builder and a row updater to SettingsListScreen, then
 * calls start() once its own setup is done. A row keeps a copy of its record: changing a password
 * goes through PasswordsScreen::openChange to a form sheet, while a removal goes through
 * confirmRemoval and then the list's notifier. The forms check their fields in save() and give the
 * notifier's task to PasswordFormBase::submit, which handles the busy state and closes the sheet.
 */
#include "features/settings/presentation/passwords_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/router.h"
#include "core/text/time_labels.h"
#include "core/ui/modal_route.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_card.h"
#include "core/widgets/run_for.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/settings/presentation/form_sheet.h"
#include "features/settings/presentation/settings_lists.h"
#include "features/settings/presentation/widgets/form_field.h"
#include "features/settings/presentation/widgets/settings_parts.h"

namespace vemba {

// The separator is part of the text, so callers append the result without testing it; for any
// other store it adds nothing.
QString vaultWords(SecretStore store) {
  return store == SecretStore::onePassword ? QStringLiteral(" · Kept in Vemba Vault (1Password)") : QString();
}

// --- the password forms ---

PasswordFormBase::PasswordFormBase(Container& container, const QString& key, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { (void)watcher_.watch(passwordsProvider); }, &container) {
  setObjectName(key);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

// A form's constructor calls this last, because widgets are stacked in the order they are added.
// Until it has run, password_ and save_ are null, so neither setBusy() nor submit() may be called
// before it. Enter in the field and a press on the button both lead to the subclass's save().
void PasswordFormBase::addPasswordAndSave(const QString& label, const QString& fieldKey, const QString& saveKey) {
  password_ = new PasswordField(label, fieldKey, [this] { save(); }, this);
  column_->addWidget(password_);
  column_->addSpacing(24);
  save_ = new InkPill(QStringLiteral("Save"), [this] { save(); }, PillOptions(), this);
  save_->setObjectName(saveKey);
  column_->addWidget(save_);
  watcher_.rebuildNow();
}

// Virtual so that a form with more fields can lock them too; an override has to call this one,
// which holds the flag that busy() reports.
void PasswordFormBase::setBusy(bool busy) {
  busy_ = busy;
  password_->setEnabled(!busy);
  save_->setText(busy ? QStringLiteral("Saving\u2026") : QStringLiteral("Save"));
  save_->setEnabled(!busy);
}

// Takes a task the caller has already obtained from the notifier, and locks the form until it
// settles. Both callbacks go through a QPointer, since the sheet may be dismissed and the form
// destroyed while the call is still running.
void PasswordFormBase::submit(QCoro::Task<SavedPassword> call) {
  setBusy(true);
  QPointer<PasswordFormBase> self(this);
  runFor(this, std::move(call),
         [self](const SavedPassword&) {
           if (!self) return;
           self->password_->setText(QString());
           self->setBusy(false);
           // The route is closed with true to tell a save from a dismissal. Without an enclosing
           // route the form just stays, emptied and enabled.
           if (ModalRoute* route = ModalRoute::of(self)) route->close(QVariant(true));
         },
         [self](std::exception_ptr error) {
           if (!self) return;
           // Unlocked before the toast, with the password left in its field, so the user can press
           // Save again.
           self->setBusy(false);
           showError(self, error);
         });
}

// Stacks site, user name and password in the order Enter walks through them: site moves to user
// name, user name to password, and Enter in the password saves.
AddPasswordForm::AddPasswordForm(Container& container, QWidget* parent)
    : PasswordFormBase(container, QStringLiteral("password-form"), parent) {
  column()->addWidget(new FormTitle(QStringLiteral("Save a password"), this));
  column()->addSpacing(18);

  FormField::Options site;
  site.label = QStringLiteral("Site");
  site.key = QStringLiteral("password-site");
  site.hint = QStringLiteral("example.com");
  site.autofocus = true;
  site.noAutocorrect = true;
  site.inputHints = Qt::ImhUrlCharactersOnly;
  // username_ is still null here. The lambda captures this and reads the member only when Enter is
  // pressed, by which time the constructor has finished; the same holds for password_ below.
  site.onSubmitted = [this] { username_->editor()->setFocus(Qt::TabFocusReason); };
  site_ = new FormField(site, this);
  column()->addWidget(site_);
  column()->addSpacing(14);

  FormField::Options username;
  username.label = QStringLiteral("Username or email");
  username.key = QStringLiteral("password-username");
  username.noAutocorrect = true;
  username.onSubmitted = [this] { password_->editor()->setFocus(Qt::TabFocusReason); };
  username_ = new FormField(username, this);
  column()->addWidget(username_);
  column()->addSpacing(14);
  addPasswordAndSave(QStringLiteral("Password"), QStringLiteral("password-secret"), QStringLiteral("password-save"));
}

// submit() reaches this override through the virtual call, so the two extra fields lock and unlock
// together with the password.
void AddPasswordForm::setBusy(bool busy) {
  site_->setEnabled(!busy);
  username_->setEnabled(!busy);
  PasswordFormBase::setBusy(busy);
}

// Marks every empty field before returning, so the user sees all that is missing at once. A site
// of only spaces counts as empty because it is trimmed first; the password is not trimmed, so
// spaces in it are kept and sent.
void AddPasswordForm::save() {
  if (busy()) return;
  const QString site = site_->text().trimmed();
  const QString username = username_->text().trimmed();
  const QString password = password_->text();
  if (site.isEmpty()) site_->setError(QStringLiteral("Required"));
  if (username.isEmpty()) username_->setError(QStringLiteral("Required"));
  if (password.isEmpty()) password_->setError(QStringLiteral("Required"));
  if (site.isEmpty() || username.isEmpty() || password.isEmpty()) return;
  // The password comes first in add(). All three arguments are strings, so a swapped order would
  // still compile.
  submit(watcher_.read(passwordsProvider.notifier())->add(password, site, username));
}

// Keeps its own copy of the record, so the title and the id used by save() do not depend on the
// row that opened the form. The base is built before saved_, which is why it receives only the
// container and the key.
ChangePasswordForm::ChangePasswordForm(Container& container, SavedPassword password, QWidget* parent)
    : PasswordFormBase(container, QStringLiteral("change-password-form"), parent), saved_(std::move(password)) {
  column()->addWidget(new FormTitle(QStringLiteral("Change the password for ") + saved_.site, this));
  column()->addSpacing(4);
  column()->addWidget(new PaletteText(saved_.username, {dmSans(13.5), role(&AppPalette::muted), 1.35, 1}, this));
  column()->addSpacing(18);
  addPasswordAndSave(QStringLiteral("New password"), QStringLiteral("password-new"), QStringLiteral("password-change-save"));
}

void ChangePasswordForm::save() {
  if (busy()) return;
  const QString password = password_->text();
  if (password.isEmpty()) {
    password_->setError(QStringLiteral("Required"));
    return;
  }
  // Only the id and the new password are sent; site and user name cannot be edited in this form.
  submit(watcher_.read(passwordsProvider.notifier())->change(saved_.id, password));
}

// --- PasswordsScreen ---

namespace {

// Asks with `title` (and `message`), then runs `removal` for the page; its failure is a toast while the
// page is open.
void confirmRemoval(QWidget* page, QString action, QString title, std::optional<QString> message,
                    std::function<QCoro::Task<>()> removal) {
  // The lambda captures nothing and takes everything as parameters. Parameters are copied into the
  // coroutine's frame and survive the wait for the answer, whereas captures would live in the
  // lambda object, which is gone once confirmRemoval returns.
  auto asking = [](QPointer<QWidget> page, QString action, QString title, std::optional<QString> message,
                   std::function<QCoro::Task<>()> removal) -> QCoro::Task<> {
    const bool yes = co_await confirm(page, action, title, message, true);
    // The page can be destroyed while the question is open, in which case even a yes removes
    // nothing.
    if (!yes || !page) co_return;
    // removal is called only here, so no request starts before the user has agreed.
    runFor(page, removal());
  };
  fireAndLog(asking(QPointer<QWidget>(page), std::move(action), std::move(title), std::move(message), std::move(removal)),
             QStringLiteral("[settings] remove"));
}

// A saved password: the site, the user name (and where it is kept), the note, change and delete.
class PasswordTile : public QWidget {
public:
  // Creates the labels empty and lets show() fill them, so a new tile and an updated one get their
  // content by the same path.
  PasswordTile(Container& container, PasswordsScreen* screen, const SavedPassword& password, QWidget* parent = nullptr)
      : QWidget(parent), container_(&container), screen_(screen) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconGlyph(QStringLiteral("lock_outline"), role(&AppPalette::muted), 20, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    site_ = new PaletteText(QString(), {dmSans(14.5, 500), role(&AppPalette::ink), 1.3, 1}, this);
    user_ = new PaletteText(QString(), {dmSans(12.5), role(&AppPalette::muted), 1.3, 2}, this);
    QFont italic = dmSans(12);
    italic.setItalic(true);
    note_ = new PaletteText(QString(), {italic, role(&AppPalette::muted), 1.3, 0}, this);
    texts->addWidget(site_);
    texts->addWidget(user_);
    texts->addWidget(note_);
    row->addLayout(texts, 1);
    edit_ = new IconTap(QStringLiteral("edit_outlined"), QStringLiteral("Change password"), [this] { change(); }, this);
    row->addWidget(edit_, 0, Qt::AlignVCenter);
    delete_ = new DeleteButton([this] { remove(); }, QStringLiteral("Delete"), this);
    row->addWidget(delete_, 0, Qt::AlignVCenter);
    show(password);
  }

  // Also called by the page's row updater to refresh an existing tile in place. It hides
  // QWidget::show() for this class, so a plain show() on a PasswordTile does not compile. The
  // object names contain the id and are therefore set again with each record.
  void show(const SavedPassword& password) {
    password_ = password;
    site_->setText(password.site);
    user_->setText(password.username + vaultWords(password.store));
    note_->setText(password.note.value_or(QString()));
    // A note that is present but empty is hidden just like a missing one, so it takes no line in
    // the tile.
    note_->setVisible(password.note && !password.note->isEmpty());
    edit_->setObjectName(QStringLiteral("password-change-") + password.id);
    delete_->setObjectName(QStringLiteral("password-delete-") + password.id);
    delete_->setAccessibleName(QStringLiteral("Delete the password for ") + password.site);
  }

  // Passes the record held at the moment of the press, which is the one from the latest show().
  void change() {
    if (screen_) screen_->openChange(password_);
  }

private:
  // The notifier and the id are taken before the question and captured by value, so the removal
  // does not need this tile to exist, or to show the same record, when the answer arrives.
  void remove() {
    auto passwords = container_->read(passwordsProvider.notifier());
    const QString id = password_.id;
    confirmRemoval(screen_, QStringLiteral("Delete"), QStringLiteral("Delete the password for ") + password_.site + u'?',
                   std::nullopt, [passwords, id] { return passwords->delete_(id); });
  }

  Container* container_;
  QPointer<PasswordsScreen> screen_;
  // The record on display; change() and remove() act on this copy.
  SavedPassword password_;
  PaletteText* site_;
  PaletteText* user_;
  PaletteText* note_;
  IconTap* edit_;
  DeleteButton* delete_;
};

// Wraps the tile in a SettingsTile whose press opens the change form, the same action as the edit
// icon. The row updater in PasswordsScreen relies on exactly this nesting.
SettingsTile* passwordRow(Container& container, PasswordsScreen* screen, const SavedPassword& password) {
  auto* tile = new PasswordTile(container, screen, password);
  auto* row = new SettingsTile(tile, QMargins(16, 14, 8, 14), [tile] { tile->change(); });
  row->setObjectName(QStringLiteral("password-") + password.id);
  row->setAccessibleName(password.site + QStringLiteral(", ") + password.username + vaultWords(password.store));
  return row;
}

// The block with the add button and the link to the saved sign-ins.
QWidget* passwordsAction(const std::function<void()>& openSignIns) {
  auto* action = new QWidget;
  auto* column = new QVBoxLayout(action);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The press action is left empty here; the PasswordsScreen constructor finds the pill by its
  // object name and sets it, so the two names must match.
  auto* add = new AddPill(QStringLiteral("Save a password"), {}, action);
  add->setObjectName(QStringLiteral("passwords-add"));
  column->addWidget(add);
  column->addSpacing(12);
  auto* circle = new SoftCircle({QStringLiteral("login"), std::nullopt, role(&AppPalette::ink)}, 36);
  auto* link = new LinkRow(QStringLiteral("Saved sign-ins"), QStringLiteral("Sites Vemba stays signed in to"), openSignIns, circle);
  link->setObjectName(QStringLiteral("passwords-saved-sign-ins"));
  column->addWidget(new RowCard({link}, 20, QMargins(), false, action));
  return action;
}

SettingsListFrame::Texts passwordsTexts() {
  return SettingsListFrame::Texts::fixed(
      QStringLiteral("Passwords"),
      QStringLiteral("Sign-ins Vemba can type into sites for you. Passwords are never shown again."), VembaPose::booking,
      QStringLiteral("No saved passwords"), QStringLiteral("Save one and Vemba can sign in for you."));
}

}  // namespace

// The base is constructed before container_ and router_. The callbacks given to it therefore
// either read the members later, on a press, or use the constructor's container argument, as the
// row builder does.
PasswordsScreen::PasswordsScreen(Container& container, Router* router, QWidget* parent)
    : SettingsListScreen<SavedPassword>(
          container, passwordsProvider, passwordsTexts(),
          passwordsAction([this] {
            // router_ is a QPointer, so the press does nothing if no router was given or it has
            // since been destroyed.
            if (router_) fireAndLog(router_->push(QStringLiteral("/sign-ins")), QStringLiteral("[settings] sign-ins"));
          }),
          {[this, &container](const SavedPassword& p) -> QWidget* { return passwordRow(container, this, p); },
           [](QWidget* view, const SavedPassword& p) {
             // The casts are unchecked and hold only because the row builder above returns a
             // SettingsTile around a PasswordTile; change both together.
             static_cast<PasswordTile*>(static_cast<SettingsTile*>(view)->child())->show(p);
           }},
          parent),
      container_(&container),
      router_(router) {
  setObjectName(QStringLiteral("passwords-screen"));
  if (auto* add = findChild<AddPill*>(QStringLiteral("passwords-add")))
    add->setOnPressed([this] {
      fireAndLog(showFormSheet(this, new AddPasswordForm(*container_)), QStringLiteral("[passwords] add"));
    });
  // Comes last, when the members are set and the add button has its action.
  start();
}

void PasswordsScreen::openChange(const SavedPassword& password) {
  fireAndLog(showFormSheet(this, new ChangePasswordForm(*container_, password)), QStringLiteral("[passwords] change"));
}

// --- SavedSessionsScreen ---

namespace {

// A saved sign-in: the site, since when, where it is kept, and "Remove" (after asking).
class SessionTile : public QWidget {
public:
  // Follows the same pattern as PasswordTile: empty labels first, then show() fills them. It holds
  // the page only as a QWidget, because all it needs from it is a place to ask.
  SessionTile(Container& container, QWidget* page, const SavedSession& session, QWidget* parent = nullptr)
      : QWidget(parent), container_(&container), page_(page) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconGlyph(QStringLiteral("login"), role(&AppPalette::muted), 20, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    site_ = new PaletteText(QString(), {dmSans(14.5, 500), role(&AppPalette::ink), 1.3, 1}, this);
    line_ = new PaletteText(QString(), {dmSans(12.5), role(&AppPalette::muted), 1.3, 2}, this);
    texts->addWidget(site_);
    texts->addWidget(line_);
    row->addLayout(texts, 1);
    remove_ = new DeleteButton([this] { remove(); }, QStringLiteral("Remove"), this);
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    show(session);
  }

  // Replaces the record that remove() works on, and hides QWidget::show() here as well.
  void show(const SavedSession& session) {
    session_ = session;
    site_->setText(session.site);
    // For a secret kept in 1Password the line has three parts: "Signed in", the date and time, and
    // the vault words, each set off by a middle dot.
    line_->setText(QStringLiteral("Signed in · ") + dateTimeLabel(session.savedAt) + vaultWords(session.store));
    remove_->setObjectName(QStringLiteral("remove-session-") + session.id);
    remove_->setAccessibleName(QStringLiteral("Remove the saved sign-in for ") + session.site);
  }

private:
  // Copies the id and site up front, for the same reason as in PasswordTile: the question may
  // outlive the tile or the record it shows.
  void remove() {
    auto sessions = container_->read(savedSessionsProvider.notifier());
    const QString id = session_.id;
    const QString site = session_.site;
    confirmRemoval(page_, QStringLiteral("Remove"), QStringLiteral("Remove the saved sign-in for ") + site + u'?',
                   QStringLiteral("The next task on ") + site + QStringLiteral(" on a fresh browser will need to sign in again."),
                   [sessions, id] { return sessions->delete_(id); });
  }

  Container* container_;
  QPointer<QWidget> page_;
  SavedSession session_;
  PaletteText* site_;
  PaletteText* line_;
  DeleteButton* remove_;
};

SettingsListFrame::Texts sessionsTexts() {
  SettingsListFrame::Texts texts;
  texts.title = QStringLiteral("Saved sign-ins");
  texts.subtitle =
      QStringLiteral("Sites Vemba stays signed in to, so the next task there starts where the last one left off.");
  texts.pose = VembaPose::booking;
  // A function rather than fixed text, because the wording depends on whether saved sign-ins are
  // enabled. Reading the setting through the given watcher lets the text follow a change of it.
  texts.empty = [](Watcher& watcher) {
    if (watcher.watch(savedSessionsEnabledProvider))
      return SettingsListFrame::EmptyTexts{QStringLiteral("No saved sign-ins"),
                                           QStringLiteral("Sites Vemba signs in to for you appear here.")};
    return SettingsListFrame::EmptyTexts{QStringLiteral("Saved sign-ins are off for now"),
                                         QStringLiteral("When they are on, sites Vemba signs in to for you appear here.")};
  };
  return texts;
}

}  // namespace

// The nullptr means that this page has no action block: sign-ins can be removed here but not
// added.
SavedSessionsScreen::SavedSessionsScreen(Container& container, QWidget* parent)
    : SettingsListScreen<SavedSession>(
          container, savedSessionsProvider, sessionsTexts(), nullptr,
          {[this, &container](const SavedSession& s) -> QWidget* {
             // Given no press action, unlike a password row; only the tile's "Remove" button does
             // something.
             auto* tile = new SettingsTile(new SessionTile(container, this, s));
             tile->setObjectName(QStringLiteral("session-") + s.id);
             return tile;
           },
           [](QWidget* view, const SavedSession& s) {
             // Relies on the builder above in the same way: a SettingsTile whose child is a
             // SessionTile.
             static_cast<SessionTile*>(static_cast<SettingsTile*>(view)->child())->show(s);
           }},
          parent) {
  setObjectName(QStringLiteral("saved-sessions-screen"));
  start();
}

}  // namespace vemba
#include "moc_passwords_screen.cpp"
