#pragma once

#include <QString>

#include <optional>

#include "core/platform/platform_registry.h"

namespace vemba {

// The system clipboard, plain text only.
class Clipboard : public PlatformPlugin {
public:
  virtual void setText(const QString& text) = 0;
  // Nothing when the clipboard holds no text.
  virtual std::optional<QString> text() const = 0;
};

}  // namespace vemba
