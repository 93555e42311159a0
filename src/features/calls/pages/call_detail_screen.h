#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"
#include "features/calls/domain/phone_call.h"

class QVBoxLayout;

namespace vemba {

class CallComposer;
class CallDeleteButtons;
class CallLiveCard;
class CallNeedsAnswer;
class RecordingPlayer;

// "/calls/:id": who a call was with and when, its tags, the live card while it runs, the summary, the
// questions it left open, what Vemba was asked, the recording, the transcript and the delete buttons,
// with a pill over the page that opens the call's chat. The parts that hold what the user is doing (the
// live card's answer, the open questions' composer, the player, the delete buttons) stay while the call
// changes under them.
class CallDetailScreen : public QWidget {
  Q_OBJECT
public:
  CallDetailScreen(Container& container, QString id, QWidget* parent = nullptr);

  const QString& id() const { return id_; }
  // The call the sections show, when there is one.
  const std::optional<PhoneCall>& shown() const { return shown_; }
  CallComposer* chatPill() const { return chat_; }
  void openChat();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  void body(const PhoneCall& call);
  void placeChatPill();
  void refreshCall();

  Watcher watcher_;
  QString id_;
  std::optional<PhoneCall> shown_;
  QVBoxLayout* column_ = nullptr;
  QVBoxLayout* sections_ = nullptr;
  CallComposer* chat_ = nullptr;
  QPointer<CallLiveCard> live_;
  QPointer<CallNeedsAnswer> needs_;
  QPointer<RecordingPlayer> player_;
  QPointer<CallDeleteButtons> deletes_;
};

}  // namespace vemba
