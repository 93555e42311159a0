/*
 * Reads option and photo pairs by handing the value's fields to the shared template.
 */
#include "features/conversations/domain/option_photos.h"

#include "core/utils/json_fields.h"

namespace vemba {

QList<OptionPhoto> optionPhotosOf(const Json& value) { return optionPhotosFrom(fieldsOf(value)); }

}  // namespace vemba
