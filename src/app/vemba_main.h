#pragma once

class QMainWindow;

namespace vemba {

class PlatformRegistry;

// The library's entry point: the host calls it once with its main window and registered services.
void vembaMain(QMainWindow& window, PlatformRegistry& registry);

}  // namespace vemba
