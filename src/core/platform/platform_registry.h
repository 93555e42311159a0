#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace vemba {

// Base of every platform service the host registers. A service this desktop cannot provide
// registers an inert implementation whose isAvailable() is false.
class PlatformPlugin {
public:
  virtual ~PlatformPlugin() = default;
  virtual bool isAvailable() const { return true; }
};

// The host fills this before the library starts; the library looks services up by interface.
class PlatformRegistry {
public:
  void registerPlugin(const QString& name, std::shared_ptr<PlatformPlugin> plugin);
  void clear();

  std::shared_ptr<PlatformPlugin> plugin(const QString& name) const;
  // Names in registration order.
  QStringList names() const;

  // The most recently registered plugin implementing T (so a test's fake shadows the host's).
  template <class T>
  std::shared_ptr<T> find() const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (auto typed = std::dynamic_pointer_cast<T>(it->second)) return typed;
    return nullptr;
  }

  static PlatformRegistry& global();

private:
  std::vector<std::pair<QString, std::shared_ptr<PlatformPlugin>>> entries_;
};

}  // namespace vemba
