#pragma once

#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

class QAbstractButton;

namespace vemba {

class Container;
class TellVembaBox;

// The answer of a task question that asks for a person's phone number: described in words ("Tell
// Vemba", read by the service for a name and number) or chosen from the address book. Either way the
// answer is one line, the name, ": " and the number (or the words as typed when no number comes back).
class ContactStepField : public QWidget {
  Q_OBJECT
public:
  // `container`: the window's, for a field built before it is placed (else found through the parents).
  ContactStepField(bool busy, std::function<void(QString)> onAnswer, QWidget* parent = nullptr,
                   Container* container = nullptr);
  bool busy() const { return busy_ || telling_; }
  // The describe-it box's send; acts on more than two characters while not busy.
  void told(const QString& text);
  void pick();

private:
  QCoro::Task<> reading(QString text);
  QCoro::Task<> picking();
  void sync();

  Container* container() const;

  bool busy_;
  Container* container_;
  bool telling_ = false;
  std::function<void(QString)> onAnswer_;
  TellVembaBox* box_;
  QAbstractButton* pick_;
};

}  // namespace vemba
