#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

#include "features/calls/domain/phone_call.h"

namespace vemba {

// One row of the calls list, one tap target (click, Enter or Space): the badge, the title with the time,
// the summary or status in two lines, then the status, direction and length tags. Painted as one widget:
// a list of fifty is made in a frame.
class CallRow : public QAbstractButton {
  Q_OBJECT
public:
  CallRow(const PhoneCall& call, const QDateTime& now, std::function<void()> onTap, QWidget* parent = nullptr);
  static QString rowKey(const QString& id) { return QStringLiteral("call-") + id; }
  const PhoneCall& call() const { return call_; }
  // The tags' labels, in order.
  QStringList tags() const;
  QString title() const { return title_; }
  QString when() const { return when_; }
  QString line() const { return line_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  struct Tag {
    QString label;
    bool active;
    bool failure;
    QSizeF size;
  };
  // The summary or status cut to two lines at this text width.
  QStringList lineAt(qreal width) const;
  // The tags' boxes from (0, 0), wrapped at this width.
  QList<QRectF> tagBoxes(qreal width) const;
  qreal textWidth(int width) const;

  // What one width gives, kept: layouts ask for it many times, and paints use it again.
  struct Shape {
    int width = -1;
    QStringList lines;
    QList<QRectF> tags;
    int height = 0;
  };
  const Shape& shapeAt(int width) const;

  PhoneCall call_;
  // A layout asks at two or three widths in turn: the last few are kept.
  mutable Shape shapes_[3];
  mutable int nextShape_ = 0;
  QString title_;
  QString when_;
  QString line_;
  QList<Tag> tags_;
  bool live_;
  QString initial_;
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
