#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/conversation.h"

class QLabel;
class QHBoxLayout;

namespace vemba {

class MascotOrb;
class PaletteText;

// The stop button of a working conversation; shows a small loader and ignores taps while it runs.
class EndButton : public QAbstractButton {
public:
  explicit EndButton(std::function<void()> onTap, QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool busy_ = false;
  QWidget* loader_;
};

// The chat layout's header: back, title, caption and, while the conversation works, End.
class ThreadHeader : public QWidget {
  Q_OBJECT
public:
  ThreadHeader(std::function<void()> onBack, std::function<void()> onEnd, QWidget* parent = nullptr);
  void show(const QString& title, const QString& caption, bool endShown);
  EndButton* endButton() const { return end_; }
  QString title() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  PaletteText* title_;
  PaletteText* caption_;
  EndButton* end_;
  QHBoxLayout* row_;
};

// The intent's top bar: back, emoji avatar, title and members, End, More.
class GroupTopBar : public QWidget {
  Q_OBJECT
public:
  GroupTopBar(std::function<void()> onBack, std::function<void()> onEnd, std::function<void()> onMore,
              QWidget* parent = nullptr);
  void show(const std::optional<Conversation>& conversation, bool endShown, bool moreEnabled);
  EndButton* endButton() const { return end_; }
  QString emoji() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  QLabel* emoji_;
  PaletteText* title_;
  EndButton* end_;
  QAbstractButton* more_;
  QHBoxLayout* row_;
};

// What the intent is doing now, under its top bar.
class WorkingOrbRow : public QWidget {
  Q_OBJECT
public:
  explicit WorkingOrbRow(QWidget* parent = nullptr);
  void show(const Conversation& conversation);
  QString text() const;
  static QString textFor(const Conversation& conversation);

private:
  MascotOrb* orb_;
  PaletteText* text_;
};

}  // namespace vemba
