/*
 * Declares a widget that keeps an optional link as state beside pointers to the labels and buttons
 * that present it.
 */
#pragma once

#include <QWidget>

#include <optional>

#include "core/container/watcher.h"

namespace vemba {

class InkPill;
class OutlinePill;
class PaletteText;
class TextButton;

// "Invite friends": the user's invite code and link, with Copy and Share.
class InviteScreen : public QWidget {
  Q_OBJECT
public:
  static inline const QString kCopied = QStringLiteral("Link copied");
  static inline const QString kCopiedFallback = QStringLiteral("Link copied — paste it anywhere");
  static inline const QString kShareText = QStringLiteral("Join me on Vemba — here is your early access invite:");

  explicit InviteScreen(Container& container, QWidget* parent = nullptr);

  QString codeLine() const;
  // The confirmation defaults to kCopied; a caller with another outcome to announce passes its own
  // text, such as kCopiedFallback.
  void copy(const QString& confirmation = kCopied);
  void share();

private:
  void rebuild();

  Watcher watcher_;
  std::optional<QString> url_;
  // These pointers start null, so code that may run before they are set has to check them.
  PaletteText* code_ = nullptr;
  PaletteText* note_ = nullptr;
  TextButton* retry_ = nullptr;
  QWidget* retryGap_ = nullptr;
  OutlinePill* copy_ = nullptr;
  InkPill* share_ = nullptr;
};

}  // namespace vemba
