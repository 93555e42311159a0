#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "core/container/container.h"
#include "core/platform/platform_registry.h"

namespace vemba {

// The system clipboard, plain text only.
class Clipboard : public PlatformPlugin {
public:
  virtual void setText(const QString& text) = 0;
  // Nothing when the clipboard holds no text.
  virtual std::optional<QString> text() const = 0;
};

// The toolkit's clipboard (QClipboard).
std::shared_ptr<Clipboard> applicationClipboard();

// The system clipboard (the host's), or the toolkit's own (QClipboard) when the host registers none.
extern const Provider<std::shared_ptr<Clipboard>> clipboardProvider;

}  // namespace vemba
