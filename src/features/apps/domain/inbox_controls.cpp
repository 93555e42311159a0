/*
 * Maps each inbox class to its JSON key and its display texts, and holds the on/off switch of each
 * class as a plain value. InboxControls is read from JSON, asked through of, and changed through
 * withClass, which returns a new value. Nothing here sends or stores a change.
 */
#include "features/apps/domain/inbox_controls.h"

#include "core/utils/json_helpers.h"

namespace vemba {

const QList<InboxClass>& InboxClasses::all() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. The list is written by hand: a new enumerator must be added here too.
  static const QList<InboxClass> classes{InboxClass::transactional, InboxClass::threads, InboxClass::money,
                                         InboxClass::health};
  return classes;
}

// These strings match the keys fromJson reads, so a renamed key has to change in both places.
QString InboxClasses::controlKey(InboxClass c) {
  switch (c) {
    case InboxClass::transactional: return QStringLiteral("transactional");
    case InboxClass::threads: return QStringLiteral("threads");
    case InboxClass::money: return QStringLiteral("money");
    case InboxClass::health: return QStringLiteral("health");
  }
  // Reached only by a value outside the enum. With no default label above, a compiler that warns
  // about switches can point out an unhandled enumerator.
  return {};
}

QString InboxClasses::title(InboxClass c) {
  switch (c) {
    case InboxClass::transactional: return QStringLiteral("Read receipts and bills");
    case InboxClass::threads: return QStringLiteral("Read my conversations");
    case InboxClass::money: return QStringLiteral("Read bank alerts and statements");
    case InboxClass::health: return QStringLiteral("Read health mail");
  }
  return {};
}

QString InboxClasses::description(InboxClass c) {
  switch (c) {
    case InboxClass::transactional: return QStringLiteral("Orders, bills, subscriptions, bookings and account alerts.");
    case InboxClass::threads: return QStringLiteral("Who is waiting on you, what you promised, questions you missed.");
    case InboxClass::money: return QStringLiteral("Card and UPI alerts, statements, pay slips.");
    case InboxClass::health: return QStringLiteral("Pharmacy orders, reports, appointments.");
  }
  return {};
}

QString InboxClasses::shortLabel(InboxClass c) {
  switch (c) {
    case InboxClass::transactional: return QStringLiteral("receipts and bills");
    case InboxClass::threads: return QStringLiteral("your conversations");
    case InboxClass::money: return QStringLiteral("bank alerts and statements");
    case InboxClass::health: return QStringLiteral("health mail");
  }
  return {};
}

InboxControls InboxControls::fromJson(const Json& json) {
  // A missing transactional key counts as on because of the explicit default, so an empty object
  // still leaves that class readable.
  return InboxControls{
      .transactional = readBool(json, "transactional", true),
      .threads = readBool(json, "threads"),
      .money = readBool(json, "money"),
      .health = readBool(json, "health"),
  };
}

bool InboxControls::of(InboxClass c) const {
  switch (c) {
    case InboxClass::transactional: return transactional;
    case InboxClass::threads: return threads;
    case InboxClass::money: return money;
    case InboxClass::health: return health;
  }
  // A value outside the enum counts as off, so nothing is allowed by accident.
  return false;
}

InboxControls InboxControls::withClass(InboxClass c, bool on) const {
  // Works on a copy: from the defaults, withClass(money, true) gives transactional and money on,
  // while the original keeps money off.
  InboxControls next = *this;
  switch (c) {
    case InboxClass::transactional: next.transactional = on; break;
    case InboxClass::threads: next.threads = on; break;
    case InboxClass::money: next.money = on; break;
    case InboxClass::health: next.health = on; break;
  }
  return next;
}

}  // namespace vemba
