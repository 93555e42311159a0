#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "features/conversations/domain/conversation.h"
#include "features/conversations/presentation/widgets/pressable_row.h"

class QPainter;

namespace vemba {

// An emoji on a soft round fill; the emoji at 0.45 of the circle.
class IntentEmojiAvatar : public QWidget {
  Q_OBJECT
public:
  IntentEmojiAvatar(QString emoji, qreal size, QWidget* parent = nullptr);
  QString emoji() const { return emoji_; }
  QSize sizeHint() const override;
  static void paint(QPainter& painter, const QRectF& circle, const QString& emoji, const QColor& fill);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString emoji_;
  qreal size_;
};

// One intent on the intents page: its emoji, title, who is in it, the status line, a status dot and
// a chevron. Named "intent-<id>". Painted in one pass, like the conversation tile.
class IntentRow : public PressableRow {
  Q_OBJECT
public:
  explicit IntentRow(QWidget* parent = nullptr);

  void setConversation(const Conversation& conversation);
  const Conversation& conversation() const { return conversation_; }

  QString titleText() const { return conversation_.displayTitle(); }
  QString emojiText() const { return emoji_; }
  QString statusText() const { return status_; }
  // The status line is in ink (the user is needed) rather than muted.
  bool statusInInk() const { return conversation_.needsYou > 0; }
  bool dotLit() const { return lit_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  struct Layout;
  const Layout& layoutFor(int width) const;

  Conversation conversation_;
  QString emoji_;
  QString status_;
  bool lit_ = false;
  mutable std::shared_ptr<Layout> layout_;
  mutable int layoutWidth_ = -1;
};

}  // namespace vemba
