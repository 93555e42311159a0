/*
 * Declares the widgets for adding or editing a connection: a screen that serves both routes, the
 * form it holds, and the form's folding preferences section. The form keeps its state in two
 * parts, a base draft for values without a text box and plain strings behind the text boxes, and
 * draft() gives the two as one. The preferences section works on a caller's texts through a
 * pointer and reports its other changes by signals.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "features/connections/domain/connection.h"

class QLabel;
class QVBoxLayout;

namespace vemba {

class AnimationController;
class CheckRow;
class IconTap;
class InkPill;
class PaletteText;
class PillDropdown;
class Router;
class TellVembaBox;
class TextButton;
class TimeField;
class TwoWaySwitch;
class VembaField;

// The nine preference texts of a connection, in the form's order.
struct PreferenceTexts {
  QString role, services, instructions, language, address, location, contactPerson, hours, contactTimes;
  // fill() and into() are the two directions of one mapping, draft to texts and texts to draft. A
  // new preference text has to appear in both, or it is lost on loading or on saving.
  void fill(const ConnectionDraft& draft);
  void into(ConnectionDraft& draft) const;
};

// The folding "Preferences & private notes" section. Values come from the form; every change goes back
// to it through the signals.
class ConnectionPreferences : public QWidget {
  Q_OBJECT
public:
  // The widget keeps the raw pointer in texts_, so the texts must stay in place for as long as the
  // widget uses them.
  ConnectionPreferences(PreferenceTexts* texts, bool initiallyOpen, QWidget* parent = nullptr);
  bool isOpen() const { return open_; }
  void setOpen(bool open);
  // The values without a text box, and whether the business fields show.
  void showValues(bool business, ConnectionChannel channel, const QString& quietStart, const QString& quietEnd,
            bool optedOut);
  TimeField* quietStartField() const { return start_; }
  TimeField* quietEndField() const { return end_; }
  QWidget* clearQuietButton() const;

signals:
  void channelChosen(ConnectionChannel channel);
  void quietChosen(const QString& start, const QString& end);
  void optedOutChosen(bool value);

private:
  // A coroutine: the widget can be destroyed while it is suspended, so members may be touched
  // after a wait only if the widget still exists.
  QCoro::Task<> pick(bool start);
  VembaField* addField(const QString& label, QString* text, const QString& key, int lines);

  PreferenceTexts* texts_;
  bool open_;
  QWidget* header_ = nullptr;
  QWidget* fields_ = nullptr;
  QVBoxLayout* fieldColumn_ = nullptr;
  QList<QWidget*> businessOnly_;
  PillDropdown* channel_ = nullptr;
  TimeField* start_ = nullptr;
  TimeField* end_ = nullptr;
  TextButton* clear_ = nullptr;
  CheckRow* optedOut_ = nullptr;
  AnimationController* turn_ = nullptr;
  QString quietStart_, quietEnd_;
};

// Adds a trusted person or place, or edits one (given).
class ConnectionForm : public QWidget {
  Q_OBJECT
public:
  // With no value in editing the form adds a connection; with one it edits that connection.
  ConnectionForm(Container& container, Router* router, std::optional<Connection> editing, QWidget* parent = nullptr);

  // The draft as the form holds it now: the fields without a text box and what the boxes hold.
  ConnectionDraft draft() const;
  bool busy() const { return busy_; }
  std::optional<QString> problem() const { return problem_; }
  QList<Connection> duplicates() const { return duplicates_; }
  ConnectionPreferences* preferences() const { return preferences_; }

  void save(bool keepBoth = false);
  void tellVemba(const QString& text);
  void pickContact();
  void addCategory();
  void mergeInto(const Connection& target);

private:
  VembaField* field(const QString& label, QString* text, const QString& key, const QString& hint);
  void set(const std::function<void(ConnectionDraft&)>& change);
  void showBase();
  void showExtras();
  void setBusy(bool busy);
  void fill(const ConnectionDraft& draft);
  void rebuildPreferences();
  // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so action
  // has to stay alive until its task has ended.
  void run(std::function<QCoro::Task<>()> action);

  // Becomes null when the router is destroyed, so test it before each use, above all after a wait.
  QPointer<Router> router_;
  Watcher watcher_;
  std::optional<Connection> editing_;
  ConnectionDraft base_;
  QString name_, phone_, whatsapp_, newCategory_;
  PreferenceTexts prefs_;
  int refills_ = 0;
  bool busy_ = false;
  std::optional<QString> problem_;
  QList<Connection> duplicates_;

  TellVembaBox* tell_ = nullptr;
  InkPill* save_ = nullptr;
  QWidget* pick_ = nullptr;
  TwoWaySwitch* kind_ = nullptr;
  VembaField* nameField_ = nullptr;
  VembaField* phoneField_ = nullptr;
  VembaField* whatsappField_ = nullptr;
  VembaField* newCategoryField_ = nullptr;
  PillDropdown* category_ = nullptr;
  IconTap* addCategory_ = nullptr;
  QVBoxLayout* preferencesSlot_ = nullptr;
  ConnectionPreferences* preferences_ = nullptr;
  QWidget* notice_ = nullptr;
  QVBoxLayout* noticeColumn_ = nullptr;
  PaletteText* problemLine_ = nullptr;
};

// "/connections/new" and "/connections/:id/edit".
class ConnectionFormScreen : public QWidget {
  Q_OBJECT
public:
  ConnectionFormScreen(Container& container, Router* router, std::optional<QString> id, QWidget* parent = nullptr);
  ConnectionForm* form() const { return form_; }

private:
  void rebuild();

  QPointer<Router> router_;
  Watcher watcher_;
  std::optional<QString> id_;
  // Null until a form is built, so form() can return null.
  ConnectionForm* form_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* waiting_ = nullptr;
};

}  // namespace vemba
