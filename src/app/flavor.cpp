/*
 * Trims and lower-cases the build settings to settle on one flavour, and spells that flavour as
 * text.
 */
#include "app/flavor.h"

namespace vemba {

QString Flavor::name() const { return value_ == prod ? QStringLiteral("prod") : QStringLiteral("stage"); }

QString Flavor::toString() const { return QStringLiteral("Flavor.") + name(); }

Flavor Flavor::resolve(const BuildSettings& settings) {
  QString text;
  // A blank name is passed over: "  " followed by " Prod " gives "prod".
  for (const QString& candidate : {settings.flavorName, settings.appFlavor}) {
    text = candidate.trimmed().toLower();
    if (!text.isEmpty()) break;
  }
  if (text.isEmpty()) text = settings.vembaEnv.trimmed().toLower();
  return text == u"prod" ? Flavor(prod) : Flavor(stage);
}

}  // namespace vemba
