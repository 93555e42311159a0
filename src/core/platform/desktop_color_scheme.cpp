/*
 * Follows the desktop's light or dark preference over D-Bus. The constructor subscribes to the
 * portal's change signal and then makes one blocking read for the starting value. Both the reply
 * and later signals go through fromPortal, which strips the variant wrapping; later values then
 * pass through set, which emits changed only when the preference really differs. Whatever fails
 * along the way leaves the preference at none.
 */
#include "core/platform/desktop_color_scheme.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include "core/utils/debug_log.h"

namespace vemba {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// A portal that does not answer in this time does not hold up the start: the palette decides.
constexpr int kReadTimeoutMs = 400;

}  // namespace

DesktopColorScheme& DesktopColorScheme::instance() {
  static auto* scheme = new DesktopColorScheme(QDBusConnection::sessionBus());  // lives as long as the process
  return *scheme;
}

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  if (!bus_.isConnected()) return;
  // Subscribing comes before the read so that a change made between the two still reaches the
  // slot.
  if (!bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QDBusMessage))))
    debugLog(QStringLiteral("[theme] cannot follow the desktop portal's colour scheme"));
  QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  read << kGroup << kKey;
  // This blocks the calling thread until the reply or the timeout; a timeout comes back as an
  // error message and ends in the branch below.
  const QDBusMessage reply = bus_.call(read, QDBus::Block, kReadTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    // ServiceUnknown just means that no portal is running, which is normal on some desktops, so it
    // is not logged.
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"))
      debugLog(QStringLiteral("[theme] the desktop portal gave no colour scheme: ") + reply.errorName());
    return;
  }
  // Assigned directly rather than through set: nobody can be connected to changed during
  // construction.
  preference_ = fromPortal(reply.arguments().first());
}

DesktopColorScheme::Preference DesktopColorScheme::fromPortal(const QVariant& value) {
  QVariant v = value;
  // Read answers a variant inside a variant; unwrap however deep it comes.
  for (int depth = 0; depth < 4; ++depth) {
    // For example, a QDBusVariant holding a QDBusVariant holding 1 loses one layer in each of two
    // passes; the third finds a plain number and breaks, and the result is dark.
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
      v = v.value<QDBusVariant>().variant();
    } else if (v.userType() == qMetaTypeId<QDBusArgument>()) {
      const auto argument = v.value<QDBusArgument>();
      if (argument.currentType() != QDBusArgument::VariantType) break;
      QDBusVariant inner;
      argument >> inner;
      v = inner.variant();
    } else {
      break;
    }
  }
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  if (!ok) return Preference::none;
  switch (scheme) {
    case 1: return Preference::dark;
    case 2: return Preference::light;
    default: return Preference::none;
  }
}

void DesktopColorScheme::onSettingChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  // The signal carries group, key and value, and is sent for other settings as well, so both names
  // must match.
  if (args.size() < 3 || args[0].toString() != kGroup || args[1].toString() != kKey) return;
  set(fromPortal(args[2]));
}

void DesktopColorScheme::set(Preference preference) {
  if (preference == preference_) return;
  preference_ = preference;
  emit changed(preference_);
}

}  // namespace vemba
#include "moc_desktop_color_scheme.cpp"
