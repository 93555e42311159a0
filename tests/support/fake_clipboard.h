/*
 * Holds copied text in memory, so text() answers nullopt until a test sets something.
 */
#pragma once

#include "core/platform/clipboard.h"

namespace vemba {

class FakeClipboard : public Clipboard {
public:
  std::optional<QString> content;

  void setText(const QString& text) override { content = text; }
  std::optional<QString> text() const override { return content; }
};

}  // namespace vemba
