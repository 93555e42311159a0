#pragma once

#include <QList>
#include <QSet>

#include <utility>

#include "core/platform/url_launcher.h"

namespace vemba {

// Records opened links; `openable` schemes can be opened (all when empty), `openResult` is what open answers.
class FakeUrlLauncher : public UrlLauncher {
public:
  QList<std::pair<QUrl, LaunchMode>> opened;
  QSet<QString> openable;
  bool openResult = true;

  QCoro::Task<bool> open(QUrl url, LaunchMode mode) override {
    opened.append({url, mode});
    co_return openResult&& accepts(url);
  }
  QCoro::Task<bool> canOpen(QUrl url) override { co_return accepts(url); }

private:
  bool accepts(const QUrl& url) const { return openable.isEmpty() || openable.contains(url.scheme()); }
};

}  // namespace vemba
