#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

#include "features/calls/domain/phone_call.h"

namespace vemba {

// One row of the calls list, one tap target (click, Enter or Space): the badge, the title with the time,
// the summary or status in two lines, then the status, direction and length tags.
class CallRow : public QAbstractButton {
  Q_OBJECT
public:
  CallRow(const PhoneCall& call, const QDateTime& now, std::function<void()> onTap, QWidget* parent = nullptr);
  static QString rowKey(const QString& id) { return QStringLiteral("call-") + id; }
  const PhoneCall& call() const { return call_; }
  // The tags' labels, in order.
  QStringList tags() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  PhoneCall call_;
};

// The card that invites the user to set up call forwarding; a tap (or Enter) runs the action.
class CallsSetupBanner : public QAbstractButton {
  Q_OBJECT
public:
  explicit CallsSetupBanner(std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Call mode's prompt: a bubble at the start of the row asking whom to call and what to say.
class CallQuestionBubble : public QWidget {
  Q_OBJECT
public:
  explicit CallQuestionBubble(QWidget* parent = nullptr);
  QString text() const;

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vemba
