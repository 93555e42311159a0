/*
 * Declares the clipboard service for plain text, keeping no copy of its own.
 */
#pragma once

#include "core/platform/clipboard.h"

namespace vemba {

class ClipboardPlugin : public Clipboard {
public:
  void setText(const QString& text) override;
  std::optional<QString> text() const override;
};

}  // namespace vemba
