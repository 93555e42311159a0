#pragma once

#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/platform/url_launcher.h"
#include "features/apps/domain/connect_outcomes.h"

namespace vemba {

// Where the user grants an app access.
class ConsentPage {
public:
  virtual ~ConsentPage() = default;
  virtual QCoro::Task<ConsentOutcome> open(QString url) = 0;
};

// The desktop page: the system browser. Only http(s) addresses with a host are handed over.
class ConsentSheet : public ConsentPage {
public:
  explicit ConsentSheet(std::shared_ptr<UrlLauncher> launcher) : launcher_(std::move(launcher)) {}
  QCoro::Task<ConsentOutcome> open(QString url) override;

private:
  std::shared_ptr<UrlLauncher> launcher_;
};

extern const Provider<std::shared_ptr<ConsentPage>> consentPageProvider;

}  // namespace vemba
