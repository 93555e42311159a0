#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/async/clock.h"
#include "features/foryou/data/send_watch.h"

class QPushButton;

namespace vemba {

class Container;
class PaletteText;
class PillButton;
class SendBar;

// The countdown of a scheduled send: its status, the draining bar while it is on its way, and Now,
// Stop, Edit and Again. The card form stands in a conversation; the one-line form (`compact`) on a
// For You card. The state comes from the send's shared watch, so every view of one send agrees and
// they poll once between them.
class SendCountdown : public QWidget {
  Q_OBJECT
public:
  static constexpr Duration kTick{200};
  static inline const QString kNotStopped = QStringLiteral("It could not be stopped, so it may still go out.");

  // `container`: the one the send's requests go through and its app's badge is drawn with; found from
  // the parents once shown when not given (then the card form shows no badge).
  SendCountdown(PendingSend send, bool compact, std::function<void()> onEdit = {}, Container* container = nullptr,
                QWidget* parent = nullptr);
  ~SendCountdown() override;

  // A send that differs from the last one given starts the countdown over.
  void setSend(const PendingSend& send);
  const PendingSend& shown() const { return send_; }
  QString statusText() const;
  bool ticking() const { return timer_.isActive(); }

protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  enum class Op { now, stop, again };
  void attach();
  void arm();
  void onTick();
  void refresh();
  void take(const PendingSend& send);
  QCoro::Task<bool> request(Op op);
  void run(Op op);
  void edit();

  PendingSend input_;
  PendingSend send_;
  bool compact_;
  std::function<void()> onEdit_;
  std::shared_ptr<SendsApi> api_;
  std::shared_ptr<SendWatch> watch_;
  Broadcast<PendingSend>::Subscription changes_;
  TimerHandle timer_;
  bool busy_ = false;

  PaletteText* status_ = nullptr;
  PaletteText* message_ = nullptr;
  QWidget* messageBox_ = nullptr;
  SendBar* bar_ = nullptr;
  QWidget* buttons_ = nullptr;
  Container* container_ = nullptr;
  PillButton* now_ = nullptr;
  PillButton* again_ = nullptr;
  PillButton* editButton_ = nullptr;
  PillButton* stopPill_ = nullptr;
  QPushButton* stopText_ = nullptr;
  QColor stopInk_;
};

}  // namespace vemba
