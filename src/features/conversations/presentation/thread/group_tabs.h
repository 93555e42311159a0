#pragma once

#include <QAbstractButton>
#include <QList>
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
  // Pending cards are built with `cards`, busy while their message is in `resolving`.
  void show(const std::optional<Conversation>& conversation, const MessageList& messages, const CardBuilder& cards,
            const QSet<QString>& resolving, QWidget* liveCard);
  QString emptyText() const;

private:
  QScrollArea* scroll_;
  QWidget* content_ = nullptr;
  QString empty_;
};

}  // namespace vemba
