#pragma once

#include <QString>
#include <QStringList>

namespace vemba {

// The one place debug lines go ("[events] reconnecting in 2s"). Never pass a secret.
void debugLog(const QString& line);

// Collects debug lines while alive (tests); lines still go to any outer capture.
class DebugLogCapture {
public:
  DebugLogCapture();
  ~DebugLogCapture();
  DebugLogCapture(const DebugLogCapture&) = delete;
  DebugLogCapture& operator=(const DebugLogCapture&) = delete;

  const QStringList& lines() const { return lines_; }
  bool contains(const QString& fragment) const;
  void clear() { lines_.clear(); }

private:
  friend void debugLog(const QString& line);
  QStringList lines_;
  DebugLogCapture* outer_ = nullptr;
};

}  // namespace vemba
