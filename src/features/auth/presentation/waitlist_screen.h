#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"

namespace vemba {

class InkPill;
class MascotOrb;
class OutlinePill;
class PaletteText;
class TextButton;
class VembaField;

// Shown while the account is held back (waitlisted or turned off): explains why, takes an invite
// code when the server allows one, checks again, signs out or deletes the account. The router
// decides when it goes.
class WaitlistScreen : public QWidget {
  Q_OBJECT
public:
  static inline const QString kEnterCode = QStringLiteral("Enter the code from your invite.");
  static inline const QString kNotYet = QStringLiteral("Not yet. We'll let you know.");

  explicit WaitlistScreen(Container& container, QWidget* parent = nullptr);

  bool checking() const { return checking_; }
  bool redeeming() const { return redeeming_; }
  bool leaving() const { return leaving_; }
  std::optional<QString> codeError() const { return codeError_; }
  QString code() const;

private:
  void rebuild();
  void sync();
  void redeem();
  void check();
  void signOut();
  void deleteAccount();
  QCoro::Task<> confirmAndDelete();

  Watcher watcher_;
  bool checking_ = false;
  bool redeeming_ = false;
  bool leaving_ = false;
  bool disabled_ = false;
  bool canRedeem_ = false;
  std::optional<QString> codeError_;

  MascotOrb* mascot_ = nullptr;
  PaletteText* title_ = nullptr;
  PaletteText* body_ = nullptr;
  QWidget* identityGap_ = nullptr;
  PaletteText* identity_ = nullptr;
  QWidget* codeBlock_ = nullptr;
  VembaField* field_ = nullptr;
  PaletteText* fieldError_ = nullptr;
  OutlinePill* redeemPill_ = nullptr;
  InkPill* checkPill_ = nullptr;
  TextButton* signOut_ = nullptr;
  TextButton* delete_ = nullptr;
};

}  // namespace vemba
