#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

#include "features/whatsapp/domain/wa_link.h"

namespace vemba {

// What the chat picker shows and what it would save: the shown tab's chats page by page, the picked
// chats (in the order they were picked) within the link's caps.
struct ChatPickerState {
  WaTab tab = WaTab::contacts;
  QString query;  // trimmed
  QList<WaChat> items;
  std::optional<QString> next;
  bool loading = true;  // the first page is on its way and nothing is shown yet
  bool loadingMore = false;
  bool moreFailed = false;
  bool syncing = false;
  std::exception_ptr error;  // of the first page or of finding the picked chats
  QList<WaChat> picked;  // unique keys, in the order picked
  bool ready = false;  // picked is complete: saving is allowed
  int maxContacts = 10;
  int maxGroups = 5;

  bool isPicked(const QString& chatKey) const;
  int pickedIn(WaTab tab) const;
  int capOf(WaTab tab) const { return tab == WaTab::groups ? maxGroups : maxContacts; }
  bool atCap(WaTab tab) const { return pickedIn(tab) >= capOf(tab); }

  bool operator==(const ChatPickerState&) const = default;
};

// `picked` followed by the chats of `chats` the service marks followed that the user never touched, or
// none when that adds nothing.
std::optional<QList<WaChat>> mergeFollowed(const QList<WaChat>& picked, const QList<WaChat>& chats,
                                           const QSet<QString>& touched);

// `picked` after a tap on `chat`: unpicked when it was picked, else picked unless its tab is at its cap
// (none: nothing changes).
std::optional<QList<WaChat>> toggledPick(const ChatPickerState& state, const WaChat& chat);

}  // namespace vemba
