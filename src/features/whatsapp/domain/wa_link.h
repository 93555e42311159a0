#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// Where the linked account stands, as the service says. Any other wire value (a missing one, one
// spelt in capitals) is unlinked.
enum class WaLinkStatus { unlinked, pairing, connected, loggedOut, banned };

namespace WaLinkStatuses {
WaLinkStatus fromWire(const std::optional<QString>& wire);
// "unlinked" for unlinked, which the service never sends.
QString wire(WaLinkStatus status);
}  // namespace WaLinkStatuses

enum class WaChatKind { contact, group };

// The picker's tabs, in their order; each holds the chats of one kind. The name is the wire form.
enum class WaTab { contacts, groups };

namespace WaTabs {
QString name(WaTab tab);
WaChatKind kind(WaTab tab);
WaTab of(WaChatKind kind);
inline constexpr WaTab all[] = {WaTab::contacts, WaTab::groups};
}  // namespace WaTabs

// A contact's digits as people write them: twelve digits after "91" as "+91 " and two groups of five,
// anything else as "+" and the text unchanged.
QString formatWaNumber(const QString& digits);

// Whether a typed number may be sent for a code: at least ten digits among whatever else it holds.
bool waNumberLooksComplete(const QString& text);

// One chat of the linked account; the chat key names it everywhere.
struct WaChat {
  QString chatKey;
  QString name;
  WaChatKind kind = WaChatKind::contact;
  std::optional<QString> number;  // a contact's digits
  std::optional<int> memberCount;
  bool selected = false;  // the assistant already reads it
  std::optional<QString> label;  // "Business", "Archived", "Muted" or "You"
  int unread = 0;
  bool cook = false;  // never dropped to make room

  static WaChat fromJson(const Json& json);
  // What the cache keeps: neither the unread count nor the cook flag.
  Json toJson() const;
  // This chat itself when the flag already matches; else a copy with the flag and no unread count.
  WaChat withSelected(bool value) const;
  // The members of a group ("Group" without a count), a contact's number, else empty.
  QString detail() const;

  bool operator==(const WaChat&) const = default;
};

QStringList chatKeysOf(const QList<WaChat>& chats);

struct WhatsAppLink {
  WaLinkStatus status = WaLinkStatus::unlinked;
  std::optional<QString> phone;
  std::optional<QString> reason;  // why a code failed, the log-out, the restriction
  std::optional<QDateTime> linkedAt;  // none: never linked
  int selectedChats = 0;
  int maxContacts = 10;
  int maxGroups = 5;
  int unread = 0;
  int newChats = 0;
  int newUnread = 0;
  // None when the service did not say which chats are followed (an empty list says none are).
  std::optional<QList<WaChat>> picked;
  bool settingUp = false;  // the chat list is still being imported
  bool linkedBefore = false;

  static WhatsAppLink fromJson(const Json& json);
  // What a code request leaves behind before the service is asked again.
  static WhatsAppLink pairing(std::optional<QString> phone);
  // What an unlink leaves behind.
  static WhatsAppLink afterUnlink();

  // Logged out without ever having been linked: the code was never accepted.
  bool codeFailed() const { return status == WaLinkStatus::loggedOut && !linkedAt; }

  bool operator==(const WhatsAppLink&) const = default;
};

struct WaPairCode {
  QString code;
  QDateTime expiresAt;  // local time; 1970 when the reply had none, so the code is expired at once
  std::optional<QString> phone;

  static WaPairCode fromJson(const Json& json);
  // Expired once less than a microsecond is left.
  bool expiredAt(const QDateTime& now) const;
  // The whole minutes, ":" and two-digit seconds left ("4:05"); "0:00" once nothing is left.
  QString timeLeftAt(const QDateTime& now) const;
  bool operator==(const WaPairCode&) const = default;
};

// One chat list page, also what the cache keeps per tab and cursor.
struct WaChatPage {
  QList<WaChat> items;
  std::optional<QString> next;  // none on the last page
  bool syncing = false;  // the service is still fetching chats: the list is incomplete

  static WaChatPage fromJson(const Json& json);
  bool operator==(const WaChatPage&) const = default;
};

}  // namespace vemba
