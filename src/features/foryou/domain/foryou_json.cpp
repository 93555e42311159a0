#include "features/foryou/domain/foryou_json.h"

namespace vemba::foryou_json {

const Json& at(const Json& object, std::string_view key) {
  static const Json none;
  if (!object.is_object()) return none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

std::optional<QString> textOf(const Json& value) {
  if (value.is_null() || value.is_discarded()) return std::nullopt;
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> trimmedAt(const Json& object, std::string_view key) {
  auto text = textAt(object, key);
  if (!text) return std::nullopt;
  return orNone(text->trimmed());
}

std::optional<QString> trimmedStringAt(const Json& object, std::string_view key) {
  const Json& value = at(object, key);
  if (!value.is_string()) return std::nullopt;
  return orNone(QString::fromStdString(value.get_ref<const std::string&>()).trimmed());
}

std::optional<QString> readableAt(const Json& object, std::string_view key) {
  return orNone(readableText(textAt(object, key)).trimmed());
}

std::optional<QString> readableTitleAt(const Json& object, std::string_view key) {
  return orNone(readableTitle(textAt(object, key)).trimmed());
}

std::optional<QDateTime> timeAt(const Json& object, std::string_view key) {
  const Json& value = at(object, key);
  if (!value.is_string()) return std::nullopt;
  return parseIsoDateTime(QString::fromStdString(value.get_ref<const std::string&>()));
}

bool isIconName(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_')) return false;
  }
  return true;
}

std::optional<QString> pillArtUrl(const Json& value) {
  static const QString prefix = QStringLiteral("/v1/pill-art/");
  auto url = textAt(value, "url");
  if (!url || !at(value, "url").is_string()) return std::nullopt;
  const QString trimmed = url->trimmed();
  if (!trimmed.startsWith(prefix)) return std::nullopt;
  const QString name = trimmed.mid(prefix.size());
  if (name.isEmpty() || name.contains(QStringLiteral(".."))) return std::nullopt;
  for (QChar c : name) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
                    u == u'_' || u == u'-';
    if (!ok) return std::nullopt;
  }
  return trimmed;
}

}  // namespace vemba::foryou_json
