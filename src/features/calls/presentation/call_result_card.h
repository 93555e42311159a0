#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"
#include "features/calls/domain/phone_call.h"

class QVBoxLayout;

namespace vemba {

// What a thread shows for an assistant message that reports a call's outcome: the call found for it
// (from the calls list, then kept current through the call's own entry) with its state, summary and
// "Open the call"; without one, the name from the message's title, "Call ended" and "All Calls".
// It finds its container once it sits in a window.
class CallResultCard : public QWidget {
  Q_OBJECT
public:
  CallResultCard(QString conversationId, QString title, QDateTime createdAt, QWidget* parent = nullptr);
  // The call the card shows, when one was found.
  const std::optional<PhoneCall>& shown() const { return shown_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuild();
  void fill(const std::optional<PhoneCall>& call);
  void open();

  QString conversationId_;
  QString title_;
  QDateTime createdAt_;
  std::optional<PhoneCall> shown_;
  bool filled_ = false;
  QVBoxLayout* column_ = nullptr;
  Watcher watcher_;
};

}  // namespace vemba
