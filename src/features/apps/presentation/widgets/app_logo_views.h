#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/async/broadcast.h"
#include "core/container/container.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/domain/connected_app.h"

namespace vemba {

// An app drawn with the best logo at hand: the catalogue's picture, else the logo the back-end names
// (decoded on a worker at the shown size), else the first letter of the trimmed name.
class AppLogoView : public QWidget {
  Q_OBJECT
public:
  enum class Shape { circle, badge };
  AppLogoView(Container& container, ConnectedApp app, int size, Shape shape, QWidget* parent = nullptr);

  void setApp(const ConnectedApp& app);
  // Whether a downloaded logo is drawn (else the catalogue picture or the letter).
  bool showsDownloaded() const { return !picture_.isNull() && !asset_; }
  // Whether the catalogue's own picture is drawn.
  bool showsAsset() const { return asset_.has_value(); }
  QString letter() const;
  QSize sizeHint() const override { return QSize(size_, size_); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void pick();
  void decode(const QString& address);

  Container* container_;
  ConnectedApp app_;
  int size_;
  Shape shape_;
  std::optional<QString> asset_;
  QImage picture_;
  QString decodedFor_;
  Broadcast<QString>::Subscription arrivals_;
  bool started_ = false;
};

// The round logo of the app page header (52) and the app rows (26).
class AppLogoCircle : public AppLogoView {
  Q_OBJECT
public:
  AppLogoCircle(Container& container, ConnectedApp app, int size, QWidget* parent = nullptr)
      : AppLogoView(container, std::move(app), size, Shape::circle, parent) {}
};

// The small rounded-square badge (28) with an outline.
class AppLogoBadge : public AppLogoView {
  Q_OBJECT
public:
  AppLogoBadge(Container& container, ConnectedApp app, int size, QWidget* parent = nullptr)
      : AppLogoView(container, std::move(app), size, Shape::badge, parent) {}
};

// A catalogue entry's logo: the brand mark for the built-in browser, else its picture, else its glyph on a tile.
class CatalogLogo : public QWidget {
  Q_OBJECT
public:
  CatalogLogo(CatalogApp entry, int size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(size_, size_); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage drawn(qreal ratio) const;

  CatalogApp entry_;
  int size_;
  QImage picture_;
  // The tile as last drawn, with what it was drawn for: text with font fallback is slow to shape.
  QImage cached_;
  QString cachedFor_;
};

}  // namespace vemba
