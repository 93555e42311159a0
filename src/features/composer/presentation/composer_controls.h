#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

namespace vemba {

// Where an attachment comes from, in picker order; the name keys the sheet's rows ("attach-" + name).
enum class AttachSource { camera, gallery, file, contact };
QString attachSourceName(AttachSource source);

// The round call button: an outgoing-call glyph on an ink square with a sparkles badge.
class ComposerCallButton : public QAbstractButton {
  Q_OBJECT
public:
  ComposerCallButton(std::function<void()> onCall, bool enabled, QWidget* parent = nullptr);
  void setTapsEnabled(bool enabled);
  void setOnCall(std::function<void()> onCall) { onCall_ = std::move(onCall); }
  bool tapsEnabled() const { return enabled_; }
  QSize sizeHint() const override { return QSize(58, 58); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<void()> onCall_;
  bool enabled_;
};

// The sheet that asks where an attachment comes from. Rows are keyed "attach-" + the source name.
// "Take a photo" shows only where a camera is connected (`camera`), the contact row only with
// `allowContact`.
class AttachSourceSheet : public QWidget {
  Q_OBJECT
public:
  AttachSourceSheet(bool allowContact, bool camera, std::function<void(AttachSource)> onChoose,
                    QWidget* parent = nullptr);
  static QString rowKey(AttachSource source) { return QStringLiteral("attach-") + attachSourceName(source); }
  static QList<AttachSource> sourcesFor(bool allowContact, bool camera);
};

// Drops the focus (the field gives up its caret) and asks; nothing when the sheet is dismissed.
QCoro::Task<std::optional<AttachSource>> showAttachSourceSheet(const QWidget* context, bool allowContact, bool camera);

// The paper-clip button: opens the sheet and hands a chosen source to `onPick`.
class ComposerAttachButton : public QAbstractButton {
  Q_OBJECT
public:
  ComposerAttachButton(std::function<void(AttachSource)> onPick, bool enabled, bool allowContact,
                       QWidget* parent = nullptr);
  void setOnPick(std::function<void(AttachSource)> onPick) { onPick_ = std::move(onPick); }
  // Asked each time the sheet opens (looking for a camera loads the media libraries, so not before).
  void setCameraProbe(std::function<bool()> probe) { cameraProbe_ = std::move(probe); }
  QSize sizeHint() const override { return QSize(36, 36); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QCoro::Task<> open();
  std::function<void(AttachSource)> onPick_;
  std::function<bool()> cameraProbe_;
  bool allowContact_;
  bool opening_ = false;
};

// The one-line status above the composer: a clay dot first while live; keeps its height when empty.
class ComposerAboveLine : public QWidget {
  Q_OBJECT
public:
  explicit ComposerAboveLine(QString text = {}, bool live = false, QWidget* parent = nullptr);
  void set(const QString& text, bool live);
  QString text() const { return text_; }
  bool isLive() const { return live_; }
  QSize sizeHint() const override { return QSize(120, 18); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString text_;
  bool live_;
};

}  // namespace vemba
