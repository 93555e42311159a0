#include "features/conversations/domain/option_photos.h"

#include "core/utils/json_helpers.h"

namespace vemba {

QList<OptionPhoto> optionPhotosOf(const Json& value) {
  QList<OptionPhoto> out;
  for (const Json& item : asJsonList(value)) {
    auto option = item.find("option");
    auto photo = item.find("photo");
    if (option == item.end() || !option->is_string() || option->get_ref<const std::string&>().empty()) continue;
    if (photo == item.end() || !photo->is_object()) continue;
    MediaRef ref = MediaRef::fromJson(*photo);
    if (ref.id.isEmpty()) continue;
    out.append(OptionPhoto{QString::fromStdString(option->get<std::string>()), std::move(ref)});
  }
  return out;
}

}  // namespace vemba
