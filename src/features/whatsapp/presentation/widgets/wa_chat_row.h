#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/container/watcher.h"
#include "features/whatsapp/domain/wa_link.h"

namespace vemba {

class AnimationController;

// A chat's picture, 42 across: its initials until the service's picture has been decoded (off the UI
// thread, at the size shown), the old picture kept while a new one decodes; bytes that do not decode
// leave the initials.
class WaAvatar : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSize = 42;

  WaAvatar(Container& container, WaChat chat, QWidget* parent = nullptr);

  void setChat(const WaChat& chat);
  // Drawn at this opacity (a dimmed row).
  void setOpacity(qreal opacity);
  bool showsPicture() const { return !picture_.isNull(); }
  QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuild();

  Watcher watcher_;
  WaChat chat_;
  QImage picture_;
  QByteArray decodedFrom_;
  QString pictureFor_;
  qreal opacity_ = 1;
};

// One chat as a row with a check: avatar, name, what it is, the new messages, and whether it is picked.
// Without a tap action it is inert and drawn at 45 %. A click, Space or Enter taps it; the arrow keys ask
// the list to move the focus to the row above or below.
class WaChatRow : public QAbstractButton {
  Q_OBJECT
public:
  WaChatRow(Container& container, WaChat chat, bool picked, std::function<void()> onTap, int unread = 0,
            QWidget* parent = nullptr);

  static QString keyOf(const QString& chatKey) { return QStringLiteral("wa-chat-") + chatKey; }
  // The title and the line under it, as the row shows them.
  static QString titleOf(const WaChat& chat);
  static QString subtitleOf(const WaChat& chat);

  void setChat(const WaChat& chat, bool picked, std::function<void()> onTap, int unread = 0);
  const WaChat& chat() const { return chat_; }
  bool picked() const { return picked_; }
  bool tappable() const { return bool(onTap_); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  // -1: the row above, +1: the row below.
  void stepRequested(int delta);

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void describe();

  WaChat chat_;
  bool picked_ = false;
  std::function<void()> onTap_;
  int unread_ = 0;
  WaAvatar* avatar_;
  AnimationController* tint_;
  bool hovered_ = false;
};

}  // namespace vemba
