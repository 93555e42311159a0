#pragma once

#include <QAbstractButton>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "features/calls/domain/phone_call.h"

namespace vemba {

struct AppPalette;

// The small views every call view shares.

// A call's round badge: the phone while the call runs (primary), else the title's initial.
class CallBadge : public QWidget {
  Q_OBJECT
public:
  CallBadge(const PhoneCall& call, int size, QWidget* parent = nullptr);
  void setCall(const PhoneCall& call);
  bool live() const { return live_; }
  // The badge drawn into `box`, for views that paint their own rows.
  static void paint(QPainter& painter, const QRectF& box, bool live, const QString& initial, const AppPalette& palette);
  QString initial() const { return initial_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool live_ = false;
  QString initial_;
};

// A small fully rounded tag: active (primary) wins over failure (danger on its tint); else quiet.
class CallTag : public QWidget {
  Q_OBJECT
public:
  CallTag(QString label, bool active, bool failure, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  bool active() const { return active_; }
  bool failure() const { return failure_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The tag's size and its drawing, for views that paint their own rows.
  static QSizeF measure(const QString& label);
  static void paint(QPainter& painter, const QRectF& box, const QString& label, bool active, bool failure,
                    const AppPalette& palette);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString label_;
  bool active_;
  bool failure_;
};

// A pill that looks like the message composer but is one button: the attach mark, the label and the
// round microphone. A click, Enter or Space anywhere runs it.
class CallComposer : public QAbstractButton {
  Q_OBJECT
public:
  CallComposer(std::function<void()> onTap, const QString& label, const QString& key = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<void()> onTap_;
};

// The rounded card of the call pages around one child: card colour, hairline edge, radius 22, padding 16.
class CallCard : public QWidget {
  Q_OBJECT
public:
  explicit CallCard(QWidget* child, const QString& key = {}, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

// An open question's options: one unselected chip per option, in order, wrapping; a chip picks its text.
class CallQuestionOptions : public QWidget {
  Q_OBJECT
public:
  CallQuestionOptions(const QStringList& options, std::function<void(const QString&)> onPick, QWidget* parent = nullptr);
};

}  // namespace vemba
