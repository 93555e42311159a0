#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

namespace vemba {

// The desktop's colour-scheme preference, from the XDG desktop portal's settings
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer dark, 2 prefer light). It is read
// once at start and then followed through the portal's SettingChanged signal. Without a portal, or with
// "no preference", it says nothing and the platform palette decides.
class DesktopColorScheme : public QObject {
  Q_OBJECT
public:
  enum class Preference { none, dark, light };

  // Reads from the session bus (created on first use).
  static DesktopColorScheme& instance();

  explicit DesktopColorScheme(QDBusConnection bus, QObject* parent = nullptr);

  Preference preference() const { return preference_; }

  // A portal value (the variant as the portal sends it, possibly nested) to a preference.
  static Preference fromPortal(const QVariant& value);

signals:
  void changed(DesktopColorScheme::Preference preference);

private slots:
  void onSettingChanged(const QDBusMessage& message);

private:
  void set(Preference preference);

  QDBusConnection bus_;
  Preference preference_ = Preference::none;
};

}  // namespace vemba
