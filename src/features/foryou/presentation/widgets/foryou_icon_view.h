#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/widgets/color_role.h"
#include "features/foryou/domain/foryou_parts.h"


namespace vemba {

class SvgPicture;

// A named icon of the For You table: the Material icon and its palette colour.
struct ForYouNamedIcon {
  QString material;
  ColorRole color;
};
// Exact, lower-case names; anything else gives none.
std::optional<ForYouNamedIcon> forYouNamedIcon(const std::optional<QString>& name);
// A row's icon: the named one, else an envelope in the muted colour.
ForYouNamedIcon forYouRowIcon(const QString& name);

// Served artwork is drawn as SVG only when its first 512 bytes hold "<svg" (read as UTF-8, malformed
// sequences allowed): a PNG or an HTML error page behind a ".svg" address shows the fallback instead.
bool looksLikeSvg(const QByteArray& bytes);

// A For You icon: an emoji, served artwork (bitmap, or SVG drawn by Qt Svg, which runs no script
// and fetches nothing) or a named glyph; the fallback shows while artwork loads, when it fails and for
// a name the table does not know.
class ForYouIconView : public QWidget {
  Q_OBJECT
public:
  enum class Shown { nothing, emoji, bitmap, svg, glyph, fallback };

  ForYouIconView(std::optional<ForYouIcon> icon, qreal size, QWidget* fallback = nullptr,
                 std::optional<ColorRole> color = std::nullopt, QWidget* parent = nullptr);
  ~ForYouIconView() override;

  Shown shown() const { return shown_; }
  QSize sizeHint() const override;

signals:
  // The served artwork finished loading (shown or fallen back).
  void loaded();

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void showFallback();
  void load();
  void take(std::optional<QByteArray> bytes, int generation);

  std::optional<ForYouIcon> icon_;
  qreal size_;
  QPointer<QWidget> fallback_;
  std::optional<ColorRole> color_;
  Shown shown_ = Shown::nothing;
  std::optional<ForYouNamedIcon> named_;
  QImage bitmap_;
  std::unique_ptr<SvgPicture> svg_;
  bool loadStarted_ = false;
  int generation_ = 0;
};

}  // namespace vemba

namespace vemba {

// A Material icon in a palette colour, at a fixed size.
class ForYouGlyph : public QWidget {
  Q_OBJECT
public:
  ForYouGlyph(QString material, qreal size, ColorRole color, QWidget* parent = nullptr);
  const QString& material() const { return material_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString material_;
  qreal size_;
  ColorRole color_;
};

}  // namespace vemba
