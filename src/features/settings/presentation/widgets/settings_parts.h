#pragma once

#include <QAbstractButton>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

#include "core/widgets/color_role.h"
#include "core/widgets/ink_pill.h"
#include "features/settings/domain/rule.h"

namespace vemba {

// A row of a settings list: a card at 60 % with a hairline border and 16 px corners around its child.
// With `onTap` it is a button too: a click, Enter or Space taps it.
class SettingsTile : public QWidget {
  Q_OBJECT
public:
  explicit SettingsTile(QWidget* child, QMargins padding = QMargins(16, 14, 12, 14), std::function<void()> onTap = {},
                        QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QWidget* child_;
  std::function<void()> onTap_;
  bool hovered_ = false;
};

// The filled "add" button under a settings page's header, as wide as its label.
class AddPill : public InkPill {
  Q_OBJECT
public:
  AddPill(const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);
};

// A compact button with the outlined delete icon in the muted colour; its tooltip names what it does.
class DeleteButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit DeleteButton(std::function<void()> onPressed, const QString& tooltip = QStringLiteral("Delete"),
                        QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(36, 36); }

protected:
  void paintEvent(QPaintEvent* event) override;
};

// ALLOW, ASK or NEVER on a 58 px pill tinted with the decision's colour.
class DecisionBadge : public QWidget {
  Q_OBJECT
public:
  explicit DecisionBadge(RuleDecision decision, QWidget* parent = nullptr);
  RuleDecision decision() const { return decision_; }
  void setDecision(RuleDecision decision);
  QSize sizeHint() const override { return QSize(58, 24); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  RuleDecision decision_;
};

// The title line of a settings form (title style, 22).
class FormTitle : public QWidget {
  Q_OBJECT
public:
  explicit FormTitle(const QString& text, QWidget* parent = nullptr);
};

// A text button with a leading icon, both in one colour.
class IconTextButton : public QAbstractButton {
  Q_OBJECT
public:
  IconTextButton(const QString& icon, const QString& text, ColorRole color, std::function<void()> onPressed,
                 QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString icon_;
  ColorRole color_;
};

}  // namespace vemba
