#pragma once

#include <QWidget>

#include <memory>

#include "core/container/watcher.h"
#include "features/apps/presentation/widgets/resume_listener.h"

namespace vemba {

class PaletteText;
class PillButton;

// The Link wallet's row: connect or remove; takes no space while there is no wallet to show.
class LinkWalletRow : public QWidget {
  Q_OBJECT
public:
  explicit LinkWalletRow(Container& container, QWidget* parent = nullptr);
  bool busy() const { return busy_; }

signals:
  void connectRequested();
  void removeRequested();

private:
  void rebuild();
  void guard(bool connecting);
  void runConnect();
  void runRemove();

  Watcher watcher_;
  std::unique_ptr<ResumeListener> resume_;
  QWidget* card_ = nullptr;
  PaletteText* line_ = nullptr;
  PillButton* connect_ = nullptr;
  PillButton* remove_ = nullptr;
  bool busy_ = false;
};

// "Payment options": how Vemba pays, the Link wallet, and the saved methods still to come.
class WalletScreen : public QWidget {
  Q_OBJECT
public:
  explicit WalletScreen(Container& container, QWidget* parent = nullptr);
};

}  // namespace vemba
