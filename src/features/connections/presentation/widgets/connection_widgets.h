#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "core/widgets/icon_tap.h"
#include "core/container/watcher.h"
#include "features/connections/domain/connection.h"

class QHBoxLayout;
class QLayout;

namespace vemba {

class MicOrSend;
class PaletteText;
class RecordingPill;

// Takes every widget out of the layout at once (a rebuilt part must not be found or shown again) and
// deletes them once the event loop is back.
void clearLayout(QLayout* layout);

// A person's initial, or a storefront for a business.
class ConnectionAvatar : public QWidget {
  Q_OBJECT
public:
  ConnectionAvatar(const Connection& connection, int size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(size_, size_); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Connection connection_;
  int size_;
};

// The detail lines a row shows under the name: role (or category) with "Disconnected", the routine
// count, the last summary.
QStringList connectionRowLines(const Connection& connection);

// One connection in the list: avatar, name over up to three detail lines, chevron.
class ConnectionRow : public QAbstractButton {
  Q_OBJECT
public:
  ConnectionRow(const Connection& connection, std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  Connection connection_;
  QStringList lines_;
};

// The box's text field: one line that grows to four as the text wraps, then scrolls. Enter sends (the
// keyboard's send action); Shift+Enter starts a new line.
class TellVembaField : public QPlainTextEdit {
public:
  static constexpr int kMaxLines = 4;
  explicit TellVembaField(std::function<void()> onSend, QWidget* parent = nullptr);
  // The lines shown now (1 to kMaxLines).
  int shownLines() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  int heightFor(int lines) const;
  void fit();

  std::function<void()> onSend_;
};

// The box in which the user describes a person in words, with the dictation button. While a
// dictation records or transcribes it shows the recording pill instead of the field. Send hands on the
// trimmed text once it has 3 characters; the text stays (the caller decides). Built inside a widget
// tree that finds its container (Container::find), as the dictation button is.
class TellVembaBox : public QWidget {
  Q_OBJECT
public:
  // `container`: the window's, for a box built before it is placed (else found through the parents).
  explicit TellVembaBox(bool enabled, QWidget* parent = nullptr, Container* container = nullptr);
  TellVembaField* field() const { return field_; }
  void setEnabledFlag(bool enabled);
  void send();

signals:
  void sent(const QString& text);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuild();

  bool enabled_;
  TellVembaField* field_;
  MicOrSend* button_;
  RecordingPill* pill_ = nullptr;
  QHBoxLayout* row_;
  Watcher watcher_;
};

}  // namespace vemba
