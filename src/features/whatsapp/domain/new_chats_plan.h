#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "features/whatsapp/domain/wa_link.h"

namespace vemba {

// How many chats of each kind the assistant may read.
struct WaCaps {
  int contacts = 10;
  int groups = 5;
  int of(WaTab tab) const { return tab == WaTab::groups ? groups : contacts; }
};

// The followed chats that stop being read so that the chosen new chats fit, tab by tab: never more than
// are added, never a cook chat, the ones in `letGo` first, then the most recently followed. A tab whose
// followed chats are all cook chats stays above its cap.
QSet<QString> makeRoom(const WaCaps& caps, const QList<WaChat>& newChats, const QList<WaChat>& followed,
                       const QSet<QString>& letGo, const QSet<QString>& chosen);

// What the new-chats page shows and sends for one choice.
struct NewChatsPlan {
  QSet<QString> drop;  // followed chats that stop being read
  // The followed chats kept, in followed order, then the chosen new ones, in their order.
  QStringList toSend;
  // Shown under "To make room": from the last followed to the first, the chats that are no cook chats
  // in a tab that overflows.
  QList<WaChat> toMakeRoom;
  int adds[2] = {0, 0};
  int counts[2] = {0, 0};

  int addsIn(WaTab tab) const { return adds[int(tab)]; }
  // What the tab holds once sent.
  int countIn(WaTab tab) const { return counts[int(tab)]; }
};

NewChatsPlan planNewChats(const WaCaps& caps, const QList<WaChat>& newChats, const QList<WaChat>& followed,
                          const QSet<QString>& letGo, const QSet<QString>& chosen);

// The let-go choices after a tap on a kept chat under "To make room": the dropped chat of the same kind
// that was followed earliest is kept instead of the tapped one.
QSet<QString> swapIn(const WaChat& tapped, const QSet<QString>& drop, const QList<WaChat>& followed);

}  // namespace vemba
