#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/single_flight.h"
#include "core/container/container.h"
#include "features/whatsapp/domain/wa_link.h"

namespace vemba {

// The linked account as the service last said, for the link page, the picker and the new-chats page.
// No live events reach it: the pages poll refresh() while something is being set up.
class WhatsAppLinkNotifier : public AsyncNotifier<WhatsAppLink> {
public:
  QCoro::Task<WhatsAppLink> build() override;

  // Asks for a pairing code for the number; the link then shows as pairing. Failures are raised and
  // change nothing.
  QCoro::Task<WaPairCode> pair(QString phone);
  // Reads the link again. One at a time: a call while one runs returns at once. A failure never
  // replaces a link on show; a change of status makes the connected apps load again.
  QCoro::Task<> refresh();
  // Follows exactly these chats; the number the service kept. Failures are raised.
  QCoro::Task<int> saveChats(QStringList chatKeys);
  // Removes the link and everything kept of it on this device. Failures are raised and change nothing.
  QCoro::Task<> unlink();

private:
  std::optional<QDateTime> pairingStart_;
  bool refreshing_ = false;
};

extern const NotifierProvider<WhatsAppLinkNotifier> whatsAppLinkProvider;

// A chat's picture: its bytes, or none when the service has none. Kept once loaded, read again for
// another user, dropped by an unlink.
extern const FamilyOf<AsyncProvider<std::optional<QByteArray>>, QString> waAvatarProvider;

// The chats the service found new since the user last chose.
extern const AsyncProvider<QList<WaChat>> waNewChatsProvider;

// The status reads of the home pills, shared while one is under way (per user).
extern const Provider<std::shared_ptr<SingleFlight<WhatsAppLink>>> waStatusReadsProvider;

// For home: the link while the WhatsApp app is connected and the link says connected, else none; worked
// out again whenever the For You deck or the connected apps change. Recomputations that come while a
// status read is under way share it: the deck changes often.
extern const AsyncProvider<std::optional<WhatsAppLink>> waPillsProvider;

}  // namespace vemba
