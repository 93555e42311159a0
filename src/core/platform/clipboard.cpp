/*
 * Chooses the clipboard the rest of the program uses: one found in the platform registry,
 * otherwise a stateless wrapper over Qt's own.
 */
#include "core/platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vemba {

namespace {

// The toolkit's clipboard, for runs without the host's plugin.
class ApplicationClipboard : public Clipboard {
public:
  void setText(const QString& text) override {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  }
  std::optional<QString> text() const override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty string counts as no text, so a clipboard holding only an image reads as nothing
    // too.
    if (!clipboard || clipboard->text().isEmpty()) return std::nullopt;
    return clipboard->text();
  }
};

}  // namespace

std::shared_ptr<Clipboard> applicationClipboard() { return std::make_shared<ApplicationClipboard>(); }

const Provider<std::shared_ptr<Clipboard>> clipboardProvider =
    Provider<std::shared_ptr<Clipboard>>("clipboardProvider", [](Ref&) -> std::shared_ptr<Clipboard> {
      // With several registered, find takes the latest.
      if (auto clipboard = PlatformRegistry::global().find<Clipboard>()) return clipboard;
      return applicationClipboard();
    });

}  // namespace vemba
