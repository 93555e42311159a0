#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message_list.h"
#include "features/conversations/presentation/thread/thread_entries.h"

class QScrollArea;

namespace vemba {

// The intent's two tabs; the handled tab shows its pending count above 0.
class GroupTabBar : public QWidget {
  Q_OBJECT
public:
  GroupTabBar(std::function<void(GroupTab)> onSelect, QWidget* parent = nullptr);
  void show(GroupTab tab, int pending);
  GroupTab tab() const { return tab_; }
  int pending() const { return pending_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QRectF tabRect(GroupTab tab) const;
  std::function<void(GroupTab)> onSelect_;
  GroupTab tab_ = GroupTab::conversation;
  int pending_ = 0;
  QList<QAbstractButton*> buttons_;
};

// The handled tab: the live card, the pending cards and what the assistant did.
class BeingHandledView : public QWidget {
  Q_OBJECT
public:
  using CardBuilder = std::function<QWidget*(const Message&, bool busy, QWidget* parent)>;
  explicit BeingHandledView(QWidget* parent = nullptr);
  ~BeingHandledView() override;
  // Pending cards are built with `cards`, busy while their message is in `resolving`. The live card is
  // lent: it goes back to its own parent, hidden, when a later call passes none and with this view.
  void show(const std::optional<Conversation>& conversation, const MessageList& messages, const CardBuilder& cards,
            const QSet<QString>& resolving, QWidget* liveCard);
  QString emptyText() const;
  QWidget* liveCard() const { return lent_; }

private:
  void giveBack();

  QScrollArea* scroll_;
  QWidget* content_ = nullptr;
  QString empty_;
  QPointer<QWidget> lent_;
  QPointer<QWidget> lentFrom_;
  // What the content was built from: the same again keeps it (and where it is scrolled to).
  struct Inputs {
    std::optional<Conversation> conversation;
    MessageList messages;
    QSet<QString> resolving;
    QWidget* liveCard = nullptr;
    bool operator==(const Inputs&) const = default;
  };
  std::optional<Inputs> built_;
};

}  // namespace vemba
