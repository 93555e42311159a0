#pragma once

#include <QList>
#include <QString>

#include "core/utils/json.h"

namespace vemba {

// The kinds of mail the assistant may read in the connected Gmail account.
enum class InboxClass { transactional, threads, money, health };

namespace InboxClasses {
const QList<InboxClass>& all();
QString controlKey(InboxClass c);
QString title(InboxClass c);
QString description(InboxClass c);
QString shortLabel(InboxClass c);
}  // namespace InboxClasses

struct InboxControls {
  bool transactional = true;
  bool threads = false;
  bool money = false;
  bool health = false;

  // Only real booleans count; receipts and bills stay on unless the back-end says false.
  static InboxControls fromJson(const Json& json);
  bool of(InboxClass c) const;
  InboxControls withClass(InboxClass c, bool on) const;
  bool operator==(const InboxControls&) const = default;
};

}  // namespace vemba
