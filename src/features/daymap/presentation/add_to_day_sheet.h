#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

class QPlainTextEdit;

namespace vemba {

class Container;
class InkPill;

// How the add-to-day sheet closed: a chat was started, with this conversation.
struct AddToDayResult {
  QString conversationId;
};

// "Tell Vemba": a field for what is happening, three examples, and "Understand this", which starts a
// chat with the text. A failed start keeps the sheet open with its text.
class AddToDaySheet : public QWidget {
  Q_OBJECT
public:
  AddToDaySheet(Container& container, QWidget* parent = nullptr);
  QString text() const;
  void setText(const QString& text);
  bool busy() const { return busy_; }
  void focusField();

private:
  void refreshAsk();
  void askVemba();

  Container* container_;
  QPlainTextEdit* field_ = nullptr;
  InkPill* ask_ = nullptr;
  bool busy_ = false;
};

// Opens the sheet (no drag handle); the result is nothing when it was closed any other way.
QCoro::Task<std::optional<AddToDayResult>> showAddToDaySheet(const QWidget* context, Container* container);

}  // namespace vemba
