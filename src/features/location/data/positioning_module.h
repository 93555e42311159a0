#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtPlugin>

#include <functional>
#include <optional>

namespace vemba {

// Qt Positioning as the app uses it, in Qt Core types only. It lives in a module of its own
// (host/location, libvemba_location.so) loaded at the first use of the device location: start-up neither
// loads Qt Positioning, its plugins and Qt D-Bus under them nor binds their symbols.
//
// The sources run on the module's own thread: GeoClue's plugin reads and writes D-Bus properties
// synchronously, which must never hold up the window. Answers are handed to the callbacks on that
// thread; the caller takes them to its own.

enum class PositionAccuracy { medium, low };

// How one request for a position ended.
struct PositionReport {
  enum class Outcome {
    fix,
    // The location service refused this application.
    accessDenied,
    // No position within the time given.
    timedOut,
    // The source could not be made, went away or failed in another way.
    failed,
  };
  Outcome outcome = Outcome::failed;
  double lat = 0;
  double lng = 0;
  std::optional<double> accuracyM;
  // What went wrong, for the log.
  QString detail;
};

class PositioningModule {
public:
  virtual ~PositioningModule() = default;
  // Whether `source` can answer on this machine: its plugin is installed and, for "geoclue2", the
  // GeoClue service is on the system bus or can be started there.
  virtual void probe(const QString& source, std::function<void(bool available)> answer) = 0;
  // One position from a source of its own, made for this request with `parameters` and asked at
  // `accuracy` within `timeoutMs`; `report` is called once. The function returned ends the request
  // without a report.
  virtual std::function<void()> request(const QString& source, const QVariantMap& parameters,
                                        PositionAccuracy accuracy, int timeoutMs,
                                        std::function<void(PositionReport)> report) = 0;
};

// The module, loaded at the first call from `<program folder>/../<libdir>/vemba/` and kept for the rest
// of the process. Null, with `error` (if given) saying why, when it is missing or does not load.
PositioningModule* positioningModule(QString* error = nullptr);

}  // namespace vemba

#define VembaPositioningModule_iid "app.vemba.PositioningModule/1"
Q_DECLARE_INTERFACE(vemba::PositioningModule, VembaPositioningModule_iid)
