#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"
#include "features/calls/domain/phone_call.h"

class QVBoxLayout;

namespace vemba {

class Container;
class ThreadComposer;

// The open questions a finished call left, not yet answered here: "Needs your answer", one tile per
// question, its options as chips and, under the question that takes typed words (the last tapped one
// without options, else the first without options), the message composer. Nothing for a running call or
// one without such questions. Every answer goes out with the call's chat.
class CallNeedsAnswer : public QWidget {
  Q_OBJECT
public:
  CallNeedsAnswer(Container& container, const PhoneCall& call, QWidget* parent = nullptr);
  void setCall(const PhoneCall& call);

  // The questions shown, in order.
  QList<CallQuestion> shown() const { return shown_; }
  // The question the composer answers; none without a question that takes typed words.
  std::optional<QString> typedQuestion() const;
  ThreadComposer* composer() const { return composer_; }

  void choose(const QString& questionId);
  void answer(const QString& questionId, const QString& text);

private:
  void rebuild();

  Container& container_;
  PhoneCall call_;
  std::optional<QString> tapped_;
  QList<CallQuestion> shown_;
  QVBoxLayout* column_ = nullptr;
  QPointer<ThreadComposer> composer_;
  Watcher watcher_;
};

}  // namespace vemba
