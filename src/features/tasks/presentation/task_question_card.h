#pragma once

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/message_card.h"
#include "features/tasks/domain/task_texts.h"

class QLineEdit;

namespace vemba {

class ChipPill;
class Container;
class PillButton;
class VembaField;

// The typed answer of a question card: a field of the answer's kind and a send button. Sends the trimmed
// text (never an empty one) and clears the field. Object names "answer-field", "answer-send".
class AnswerField : public QWidget {
  Q_OBJECT
public:
  AnswerField(AnswerKind kind, bool busy, std::function<void(QString)> onAnswer, QWidget* parent = nullptr);
  AnswerKind kind() const { return kind_; }
  QString text() const;
  void setText(const QString& text);
  // What the send button does.
  void send();
  static QString hintFor(AnswerKind kind);

private:
  AnswerKind kind_;
  bool busy_;
  std::function<void(QString)> onAnswer_;
  VembaField* field_;
};

// A browser task's question: pick an option, tick several, press an action, or type an answer (a code,
// a password, card details, plain text), with the account and the keep-in-vault offer when asked. A task
// step that asks for a person's number is answered by description or from the address book instead of
// the typed answer (which needs `container`, the window's, for its controls). Once settled, the question
// and the user's reply. Object name "task-question".
class TaskQuestionCard : public QWidget {
  Q_OBJECT
public:
  using OnAnswer = std::function<void(QString)>;
  using OnAnswerWithLogin = std::function<void(QString, bool save, std::optional<QString> username)>;

  TaskQuestionCard(const MessageCard& card, bool busy, OnAnswer onAnswer, OnAnswerWithLogin onAnswerWithLogin,
                   QWidget* parent = nullptr, Container* container = nullptr);

  AnswerKind kind() const { return kind_; }
  // Whether the account field is shown (an account is asked for a password that is not kept elsewhere).
  bool asksUser() const;
  // Whether the keep-in-vault switch is shown (a keep offer on a password question).
  bool offersKeep() const;
  bool missingAccount() const { return missingAccount_; }
  // Every control hands its answer here.
  void answer(const QString& value);
  int heightForWidth(int width) const override;

  // The option labels shown as chips: readable, not empty, not an action's label.
  static QList<std::pair<QString, QString>> optionsOf(const MessageCard& card);
  // The shown question: readable, or "Vemba has a question for you.".
  static QString questionOf(const MessageCard& card);
  // Whether the settled answer is shown as bullets.
  static bool masked(const MessageCard& card);

private:
  void build();
  void syncAccount();

  MessageCard card_;
  bool busy_;
  Container* container_;
  OnAnswer onAnswer_;
  OnAnswerWithLogin onAnswerWithLogin_;
  AnswerKind kind_;
  bool save_;
  bool missingAccount_ = false;
  QWidget* account_ = nullptr;
  QLineEdit* accountEdit_ = nullptr;
  QWidget* accountError_ = nullptr;
};

}  // namespace vemba
