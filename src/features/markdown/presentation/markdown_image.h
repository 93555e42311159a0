#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QWidget>

#include <list>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_providers.h"

namespace vemba {

class HttpClient;

// Pictures of assistant text: fetched with the plain HTTP client (never the API client, so no bearer
// token leaves the app with them), decoded on a worker thread at the size they are shown, and kept
// decoded up to a byte budget, least recently used first out.
class MarkdownImages {
public:
  static constexpr qint64 kDefaultBudget = 24 * 1024 * 1024;
  static constexpr qint64 kMaxDownload = 10 * 1024 * 1024;

  explicit MarkdownImages(std::shared_ptr<HttpClient> http, qint64 budgetBytes = kDefaultBudget);

  // Only https with a host is ever fetched.
  static bool fetchable(const QUrl& url);
  // The picture fitted inside `box` (device pixels), from the cache or fetched; throws on failure.
  QCoro::Task<QImage> load(QUrl url, QSize box);
  std::optional<QImage> cached(const QUrl& url, QSize box);
  // Decodes the bytes scaled down to fit `box` (never up); a null image when they are not a picture.
  static QImage decode(const QByteArray& bytes, QSize box);

  void put(const QUrl& url, QSize box, const QImage& image);
  qint64 cachedBytes() const { return bytes_; }
  qint64 budget() const { return budget_; }

  // The fetch itself, without the https rule (tests use a loopback server).
  QCoro::Task<QImage> fetch(QUrl url, QSize box);

private:
  static QString keyOf(const QUrl& url, QSize box);
  void trim();

  std::shared_ptr<HttpClient> http_;
  qint64 budget_;
  qint64 bytes_ = 0;
  std::list<std::pair<QString, QImage>> order_;  // newest first
  QHash<QString, std::list<std::pair<QString, QImage>>::iterator> index_;
};

extern const Provider<std::shared_ptr<MarkdownImages>> markdownImagesProvider;

// One picture in assistant markdown: at most 160 × 160, rounded, at the left; a 200 × 140 box with a
// spinner while loading and "Couldn't load the photo" when it failed. Anything but https with a host
// draws nothing. A click opens the link target, else the picture's own address.
class MarkdownImage : public QWidget {
  Q_OBJECT
public:
  enum class Phase { hidden, loading, failed, shown };
  static constexpr int kMaxSide = 160;

  MarkdownImage(QUrl address, QString alt = {}, std::optional<QUrl> target = std::nullopt, QWidget* parent = nullptr);

  Phase phase() const { return phase_; }
  const QUrl& address() const { return address_; }
  const std::optional<QUrl>& target() const { return target_; }
  QString alt() const { return alt_; }
  // What a click opens.
  QUrl opens() const { return target_ ? *target_ : address_; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void setPhase(Phase phase);
  QSize box() const;

  QUrl address_;
  QString alt_;
  std::optional<QUrl> target_;
  Phase phase_ = Phase::loading;
  QImage image_;
  QWidget* spinner_ = nullptr;
  bool started_ = false;
};

}  // namespace vemba
