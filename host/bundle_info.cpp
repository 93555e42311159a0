/*
 * Reads a compiled-in JSON resource into one object, which the getters look up by key, falling
 * back when a value is missing or not a string.
 */
#include "bundle_info.h"

#include <QFile>

namespace vemba {

BundleInfo BundleInfo::fromJson(const QByteArray& text) {
  BundleInfo info;
  // With exceptions off, malformed text gives a discarded value, which is not an object, so info_
  // keeps its initial empty object.
  auto parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_object()) info.info_ = std::move(parsed);
  return info;
}

BundleInfo BundleInfo::load() {
  QFile file(QStringLiteral(":/host/Info.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return fromJson(file.readAll());
}

QString BundleInfo::stringAt(const char* key, const QString& fallback) const {
  auto it = info_.find(key);
  if (it == info_.end() || !it->is_string()) return fallback;
  return QString::fromStdString(it->get<std::string>());
}

QString BundleInfo::windowTitle() const { return stringAt("CFBundleDisplayName", QStringLiteral("Vemba")); }

QString BundleInfo::version() const { return stringAt("CFBundleShortVersionString", {}); }

QString BundleInfo::buildNumber() const { return stringAt("CFBundleVersion", {}); }

}  // namespace vemba
