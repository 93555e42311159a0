#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/container/watcher.h"
#include "core/platform/app_lifecycle.h"
#include "features/dictation/data/ai_consent_store.h"
#include "features/dictation/presentation/dictation_notifier.h"

class QShortcut;

namespace vemba {

class ComposerActionButton;

// The compact mic-or-send button of an answer field (a line edit or a plain text edit): a mic while the
// field holds fewer than `minChars`
// characters, send once it has enough; it runs a whole dictation by itself (consent, start, stop, the
// transcript into the field, send). Escape cancels its own recording.
class MicOrSend : public QWidget {
  Q_OBJECT
public:
  // `container`: the window's, for a control built before it is placed (else found through the parents).
  MicOrSend(QWidget* field, std::function<void()> onSend, bool enabled, bool busy, int minChars, QString micKey,
            QString sendKey, QWidget* parent = nullptr, Container* container = nullptr);
  ~MicOrSend() override;

  void setField(QWidget* field);
  void setEnabledFlag(bool enabled);
  void setBusy(bool busy);
  ComposerActionButton* button() const { return button_; }
  // The dictation this control started and has not seen end (empty otherwise).
  DictationToken token() const { return token_; }

private:
  void rebuild();
  QCoro::Task<> tapMic();
  QCoro::Task<> stop(bool send);
  void lifecycleChanged(AppLifecycleState state);
  DictationNotifier& dictation();

  QPointer<QWidget> field_;
  std::function<void()> onSend_;
  bool enabled_;
  bool busy_;
  int minChars_;
  QString micKey_;
  QString sendKey_;
  bool preparing_ = false;
  DictationToken token_;
  std::optional<QString> lastNotice_;
  ComposerActionButton* button_;
  QShortcut* escape_;
  QMetaObject::Connection textListener_;
  Broadcast<AppLifecycleState>::Subscription lifecycle_;
  std::shared_ptr<DictationNotifier> dictation_;
  Watcher watcher_;
};

// The key the consent is stored under: the signed-in uid, else "signed-out".
QString consentUserKey(Container& container);

// The user's answer through the gate: at once when they agreed before, else the consent sheet over
// `context` (a decline when the context is gone).
QCoro::Task<bool> askConsent(std::shared_ptr<AiConsentGate> gate, QString userKey, QPointer<QWidget> context);

}  // namespace vemba
