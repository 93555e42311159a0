#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/pending_send.h"
#include "features/foryou/domain/foryou_card.h"

class QAbstractButton;

namespace vemba {

// A small ring for a button whose action is running.
class ForYouSpinner : public QWidget {
  Q_OBJECT
public:
  ForYouSpinner(qreal side, bool onPrimary, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal side_;
  bool onPrimary_;
};

struct ForYouButtonLook {
  bool primary = false;
  bool disabled = false;
  bool busy = false;
  bool compact = false;
  bool inRow = false;
};

// One action pill: filled ink when primary, outlined otherwise (with the style's icon unless compact);
// a spinner stands before the label while busy, else the action's art. Its about text is the tooltip.
QAbstractButton* makeForYouActionButton(const ForYouAction& action, const QString& key, ForYouButtonLook look,
                                        std::function<void()> onTap, QWidget* parent = nullptr);
// The style icon of an action (a Material icon name), none for most styles.
std::optional<QString> forYouActionIcon(const ForYouAction& action);

// The action pills of a card, or its send's compact countdown while a send it started is under way.
class ForYouActionButtons : public QWidget {
  Q_OBJECT
public:
  struct Options {
    std::optional<QList<ForYouAction>> actions;  // shown instead of the card's
    QString keyPrefix;                           // + action id is each button's key
    bool disabled = false;
    bool compact = false;
    bool noPrimary = false;
    std::optional<int> limit;
    bool firstIsPrimary = false;
    bool inRow = false;
    bool showAbout = false;
    std::optional<QString> busyId;
    std::optional<PendingSend> sending;  // the card's send being followed
  };

  ForYouActionButtons(const ForYouCard& card, Options options, QWidget* parent = nullptr);

  // The actions shown, in order (fill and toggle never are).
  const QList<ForYouAction>& shownActions() const { return shown_; }
  // The main action, whose about text shows under the buttons.
  std::optional<ForYouAction> mainAction() const { return main_; }
  QList<QAbstractButton*> buttons() const { return buttons_; }

signals:
  void triggered(const vemba::ForYouAction& action);

private:
  QList<ForYouAction> shown_;
  std::optional<ForYouAction> main_;
  QList<QAbstractButton*> buttons_;
};

// A toggle action as a row: its label and a switch in its on state; flipping runs the action unless
// disabled. Keyed "foryou-switch-" + the card id; announced as a check box in the action's state.
class ForYouSwitchRow : public QWidget {
  Q_OBJECT
public:
  ForYouSwitchRow(const ForYouAction& action, bool disabled, QWidget* parent = nullptr);
  static QString switchKey(const QString& cardId) { return QStringLiteral("foryou-switch-") + cardId; }
  QAbstractButton* toggle() const { return switch_; }

signals:
  void triggered(const vemba::ForYouAction& action);

private:
  QAbstractButton* switch_;
};

// The actions a row of pills shows: no fill or toggle actions, then the first `limit`.
QList<ForYouAction> forYouButtonActions(const QList<ForYouAction>& actions, std::optional<int> limit);

}  // namespace vemba
