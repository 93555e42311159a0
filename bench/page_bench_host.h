#pragma once

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "features/auth/domain/auth_providers.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/run_task.h"

namespace vemba {

// A signed-in container over a fake HTTP client, and a shown offscreen window of the given width to host
// one page. The page benchmarks set the client's replies, then `load` what their page reads so its
// first frame finds it loaded.
struct PageBenchHost {
  explicit PageBenchHost(int width)
      : container({httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(http)),
                   authTokenProvider.overrideWithValue(std::make_shared<FixedTokenProvider>()),
                   apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                   currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })}) {
    container.attachTo(&window);
    window.resize(width, 900);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    new QVBoxLayout(&window);
    window.layout()->setContentsMargins(0, 0, 0, 0);
  }

  // Keeps the provider alive and waits for its first value.
  template <typename Provider>
  void load(const Provider& provider) {
    keep.push_back(container.listen(provider, [](const auto&) {}));
    runTask(container.future(provider));
  }

  void show() {
    window.show();
    QCoreApplication::processEvents();
  }

  // Puts the page in the window and paints its first frame.
  template <typename Page>
  Page* host(Page* page) {
    window.layout()->addWidget(page);
    page->show();
    frame();
    return page;
  }

  // Lays out and paints the window once, as its next frame would.
  void frame() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
  }

  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  Container container;
  std::vector<Subscription> keep;
  QWidget window;
};

}  // namespace vemba
