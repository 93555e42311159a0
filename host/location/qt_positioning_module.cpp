#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QGeoPositionInfoSource>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>

#include "features/location/data/positioning_module.h"

namespace vemba {
namespace {

const QString kGeoClue = QStringLiteral("org.freedesktop.GeoClue2");

// GeoClue's name is on the system bus, or the bus can start it.
bool geoClueReachable() {
  const QDBusConnection bus = QDBusConnection::systemBus();
  QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
  if (!names) return false;
  if (names->isServiceRegistered(kGeoClue)) return true;
  const QDBusReply<QStringList> activatable = names->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kGeoClue);
}

// Qt's GeoClue plugin asks GeoClue for street level when satellites are left out (Wi-Fi, cell towers and
// the network's address, no satellite receiver to warm up) and for exact otherwise; it has nothing
// coarser. So both accuracies ask for street level: the second attempt after a time-out gives the
// slower of those sources another window. Sources that only know satellites (NMEA) take any request.
QGeoPositionInfoSource::PositioningMethods methodsFor(PositionAccuracy) {
  return QGeoPositionInfoSource::NonSatellitePositioningMethods;
}

PositionReport reportOf(QGeoPositionInfoSource::Error error) {
  PositionReport report;
  switch (error) {
    case QGeoPositionInfoSource::AccessError:
      report.outcome = PositionReport::Outcome::accessDenied;
      report.detail = QStringLiteral("the location service refused");
      break;
    case QGeoPositionInfoSource::UpdateTimeoutError:
      report.outcome = PositionReport::Outcome::timedOut;
      report.detail = QStringLiteral("no position within the time limit");
      break;
    case QGeoPositionInfoSource::ClosedError:
      report.detail = QStringLiteral("the location source closed");
      break;
    default: report.detail = QStringLiteral("the location source failed (%1)").arg(int(error)); break;
  }
  return report;
}

// One request, on the module's thread, with a source of its own (parented to it).
struct Ticket {
  std::atomic<bool> cancelled{false};
  QPointer<QObject> request;  // read and written on the module's thread only
};

class SourceRequest : public QObject {
public:
  SourceRequest(std::shared_ptr<Ticket> ticket, std::function<void(PositionReport)> report, QObject* parent)
      : QObject(parent), ticket_(std::move(ticket)), report_(std::move(report)) {}

  void start(const QString& name, const QVariantMap& parameters, PositionAccuracy accuracy, int timeoutMs) {
    auto* source = QGeoPositionInfoSource::createSource(name, parameters, this);
    if (!source) {
      PositionReport none;
      none.detail = QStringLiteral("no location source \"%1\"").arg(name);
      return finish(none);
    }
    source->setPreferredPositioningMethods(methodsFor(accuracy));
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
      if (!info.isValid() || !info.coordinate().isValid()) return;
      PositionReport fix;
      fix.outcome = PositionReport::Outcome::fix;
      fix.lat = info.coordinate().latitude();
      fix.lng = info.coordinate().longitude();
      if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
        const qreal accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
        if (std::isfinite(accuracy) && accuracy >= 0) fix.accuracyM = accuracy;
      }
      finish(fix);
    });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
      if (error != QGeoPositionInfoSource::NoError) finish(reportOf(error));
    });
    source->requestUpdate(timeoutMs);
  }

private:
  void finish(PositionReport report) {
    if (!report_) return;
    auto told = std::exchange(report_, {});
    if (!ticket_->cancelled) told(std::move(report));
    deleteLater();
  }

  std::shared_ptr<Ticket> ticket_;
  std::function<void(PositionReport)> report_;
};

// The thread the sources live on, with an object there that owns them. Stopped as the application
// object goes, so that no source outlives it.
class PositioningThread {
public:
  static PositioningThread& instance() {
    static PositioningThread* const thread = new PositioningThread;
    return *thread;
  }

  // Runs `work` on the thread.
  void post(std::function<void(QObject* home)> work) {
    QMutexLocker lock(&mutex_);
    if (!home_) return;
    QObject* home = home_;
    QMetaObject::invokeMethod(home, [home, work = std::move(work)] { work(home); }, Qt::QueuedConnection);
  }

private:
  PositioningThread() {
    thread_.setObjectName(QStringLiteral("vemba-location"));
    thread_.start();
    home_ = new QObject;
    home_->moveToThread(&thread_);
    qAddPostRoutine(&PositioningThread::stop);
  }

  static void stop() {
    PositioningThread& self = instance();
    QObject* home = nullptr;
    {
      QMutexLocker lock(&self.mutex_);
      home = std::exchange(self.home_, nullptr);
    }
    if (home) QMetaObject::invokeMethod(home, [home] { delete home; }, Qt::BlockingQueuedConnection);
    self.thread_.quit();
    self.thread_.wait();
  }

  QMutex mutex_;
  QThread thread_;
  QObject* home_ = nullptr;
};

class QtPositioningModule : public QObject, public PositioningModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VembaPositioningModule_iid)
  Q_INTERFACES(vemba::PositioningModule)

public:
  void probe(const QString& source, std::function<void(bool)> answer) override {
    PositioningThread::instance().post([source, answer = std::move(answer)](QObject*) {
      const bool installed = QGeoPositionInfoSource::availableSources().contains(source);
      answer(installed && (source != u"geoclue2" || geoClueReachable()));
    });
  }

  std::function<void()> request(const QString& source, const QVariantMap& parameters, PositionAccuracy accuracy,
                                int timeoutMs, std::function<void(PositionReport)> report) override {
    auto ticket = std::make_shared<Ticket>();
    PositioningThread::instance().post(
        [ticket, source, parameters, accuracy, timeoutMs, report = std::move(report)](QObject* home) mutable {
          if (ticket->cancelled) return;
          auto* request = new SourceRequest(ticket, std::move(report), home);
          ticket->request = request;
          request->start(source, parameters, accuracy, timeoutMs);
        });
    return [ticket] {
      ticket->cancelled = true;
      PositioningThread::instance().post([ticket](QObject*) { delete ticket->request.data(); });
    };
  }
};

}  // namespace
}  // namespace vemba

#include "qt_positioning_module.moc"
