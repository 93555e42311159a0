#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/message_card.h"

class QCheckBox;
class QLabel;

namespace vemba {

class PillButton;

// "Don't ask again: <permission>": a tick box and its text; a click on the box sets what it shows, a
// click elsewhere on the row flips it. Without a change action it is disabled. Object name
// "dont-ask-again".
class DontAskAgain : public QWidget {
  Q_OBJECT
public:
  DontAskAgain(QString text, bool value, std::function<void(bool)> onChange, QWidget* parent = nullptr);
  QCheckBox* box() const { return box_; }
  bool value() const { return value_; }
  void setValue(bool value);
  QString label() const;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString text_;
  bool value_;
  std::function<void(bool)> onChange_;
  QCheckBox* box_;
};

// The approve button, a secondary control and, when a standing permission is offered, "Don't ask
// again"; ticked, the approve button sends always instead of approve. While busy everything is
// disabled and a spinner follows the buttons. The primary button's object name is "card-approve".
class ApprovalActions : public QWidget {
  Q_OBJECT
public:
  ApprovalActions(QString primaryLabel, QWidget* secondary, std::optional<QString> alwaysAllows, bool busy,
                  std::function<void(CardChoice)> choose, QWidget* parent = nullptr);
  bool always() const { return always_; }
  PillButton* primary() const { return primary_; }
  DontAskAgain* dontAskAgain() const { return dontAsk_; }
  QWidget* spinner() const { return spinner_; }

  int heightForWidth(int width) const override;

private:
  void setAlways(bool value);

  std::optional<QString> alwaysAllows_;
  bool busy_;
  bool always_ = false;
  std::function<void(CardChoice)> choose_;
  PillButton* primary_ = nullptr;
  DontAskAgain* dontAsk_ = nullptr;
  QWidget* spinner_ = nullptr;
};

}  // namespace vemba
