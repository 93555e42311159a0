#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/card_rules.h"
#include "features/conversations/domain/message_card.h"

namespace vemba {

// A small rounded chip with the card's status ("Pending", "Approved", ...), or the caller's pair.
class CardStatusChip : public QWidget {
  Q_OBJECT
public:
  explicit CardStatusChip(const MessageCard& card, std::optional<CardChip> replacement = std::nullopt,
                          QWidget* parent = nullptr);
  const CardChip& chip() const { return chip_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  CardChip chip_;
};

// A label and its value: beside each other when the value is short and on one line, else the value
// under the label in a scroll area no taller than 240.
class CardRow : public QWidget {
  Q_OBJECT
public:
  CardRow(QString label, QString value, QWidget* parent = nullptr);
  bool stacked() const { return stacked_; }
  QString label() const { return label_; }
  QString value() const { return value_; }
  int heightForWidth(int width) const override;

private:
  QString label_;
  QString value_;
  bool stacked_;
};

// What a card shows for an answer: a secret answer is never shown.
QString shownAnswer(const MessageCard& card);

}  // namespace vemba
