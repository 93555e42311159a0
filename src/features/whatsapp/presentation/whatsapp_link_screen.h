#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "core/ui/scoped_timer.h"
#include "features/whatsapp/domain/wa_link.h"

class QVBoxLayout;

namespace vemba {

class PillButton;
class Router;
class TabularText;
class VembaField;
class TextButton;

// Asks whether to unlink, runs `unlink` and says how it went: true when the link was removed. Shared by
// the link page and the chat picker.
QCoro::Task<bool> confirmUnlink(QWidget* context, std::function<QCoro::Task<>()> unlink);

// "/apps/whatsapp": linking the account by pairing code (the intro, the number, the code with its
// countdown, waiting for WhatsApp, a code that failed), then managing the link. While the link is pairing
// or importing chats it is read again every third second on the app's clock; when the first import ends
// with no chat followed, the chat picker opens on top.
class WhatsAppLinkScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr Duration kTick{1000};

  WhatsAppLinkScreen(Container& container, Router* router, QWidget* parent = nullptr);

  bool numberStepShown() const { return numberStep_; }
  bool busy() const { return busy_; }
  bool ticking() const { return ticker_.isActive(); }
  const std::optional<WaPairCode>& code() const { return code_; }

private:
  void rebuild();
  void linkChanged(const AsyncValue<WhatsAppLink>& value);
  void tick();
  void back();
  void requestCode(const QString& number);
  void newCode();
  void showNumberStep(bool on);
  void applyBusy();
  void updateCountdown();
  QString keyFor(const AsyncValue<WhatsAppLink>& value) const;

  void buildIntro(QVBoxLayout* column, const WhatsAppLink& link);
  void buildNumber(QVBoxLayout* column);
  void buildCode(QVBoxLayout* column, const WaPairCode& code);
  void buildWaiting(QVBoxLayout* column, const WhatsAppLink& link);
  void buildFailed(QVBoxLayout* column, const WhatsAppLink& link);
  void buildManage(QVBoxLayout* column, const WhatsAppLink& link);

  Watcher watcher_;
  QPointer<Router> router_;
  QWidget* body_ = nullptr;
  QWidget* content_ = nullptr;
  QString shownKey_;

  bool numberStep_ = false;
  std::optional<WaPairCode> code_;
  std::optional<QString> submitted_;
  bool busy_ = false;
  ScopedTimer ticker_;
  int ticks_ = 0;
  QDateTime clock_;
  std::optional<WhatsAppLink> lastLink_;

  // The shown step's controls that follow the busy flag and the countdown.
  QPointer<PillButton> codeButton_;
  QPointer<TextButton> quietNewCode_;
  QPointer<TextButton> copy_;
  QPointer<VembaField> phone_;
  QPointer<TabularText> countdown_;
  bool shownExpired_ = false;
};

}  // namespace vemba
