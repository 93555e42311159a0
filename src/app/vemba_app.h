#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/container/watcher.h"

class QVBoxLayout;

namespace vemba {

// The root view of a configured app: reads everything from the service container found through its
// parents, applies the theme, and hosts the routed page inside the focus-dropping area.
class VembaApp : public QWidget {
  Q_OBJECT

public:
  explicit VembaApp(QWidget* parent = nullptr);
  ~VembaApp() override;

  // The router's view, showing the routed page.
  QWidget* page() const { return page_; }

private:
  void rebuild();

  QPointer<QWidget> page_;
  std::shared_ptr<class Router> router_;
  std::shared_ptr<class AppLinks> links_;
  QVBoxLayout* layout_ = nullptr;
  Watcher watcher_{this, [this] { rebuild(); }};
};

}  // namespace vemba
