#include "features/foryou/data/pill_art_cache.h"

#include <QRegularExpression>
#include <QUrl>

namespace vemba {

bool PillArtCache::isPillArtPath(const QString& path) {
  static const QRegularExpression plain(QStringLiteral("\\A/v1/pill-art/[A-Za-z0-9._-]+\\z"));
  return plain.match(path).hasMatch() && !path.contains(QStringLiteral(".."));
}

std::optional<QByteArray> PillArtCache::kept(const QString& path) const {
  auto it = bytes_.constFind(path);
  if (it == bytes_.constEnd()) return std::nullopt;
  return it.value();
}

void PillArtCache::keep(const QString& path, const QByteArray& bytes) {
  if (bytes_.contains(path)) {
    order_.removeOne(path);
    total_ -= bytes_.value(path).size();
  }
  bytes_.insert(path, bytes);
  order_.prepend(path);
  total_ += bytes.size();
  while (total_ > kMaxBytes && order_.size() > 1) {
    const QString oldest = order_.takeLast();
    total_ -= bytes_.take(oldest).size();
  }
}

QCoro::Task<std::optional<QByteArray>> PillArtCache::bytes(QString path) {
  if (!isPillArtPath(path)) co_return std::nullopt;
  if (auto it = bytes_.constFind(path); it != bytes_.constEnd()) {
    const QByteArray found = it.value();
    order_.removeOne(path);
    order_.prepend(path);
    co_return std::optional<QByteArray>(found);
  }
  HttpRequest request;
  request.url = QUrl(fullUrl(path));
  request.maxBodyBytes = kMaxFileBytes;
  auto http = http_;
  const std::weak_ptr<int> alive = alive_;
  std::optional<QByteArray> result;
  try {
    const HttpResponse response = co_await http->send(request);
    if (response.status == 200 && !response.body.isEmpty()) result = response.body;
  } catch (...) {
    result.reset();
  }
  if (result && !alive.expired()) keep(path, *result);
  co_return std::optional<QByteArray>(result);
}

}  // namespace vemba
