#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtPlugin>

#include <memory>

class QPainter;

namespace vemba {

// SVG pictures, drawn by Qt Svg in a module of its own (host/svg, libvemba_svg.so) loaded at the first
// picture parsed: the first frame draws brand art kept from an earlier run, so start-up neither loads nor
// binds Qt Svg. Qt Svg runs no script and fetches nothing.

// One parsed picture.
class SvgPicture {
public:
  virtual ~SvgPicture() = default;
  virtual bool isValid() const = 0;
  // The size the document asks for, in its own units.
  virtual QSize defaultSize() const = 0;
  virtual QRectF viewBox() const = 0;
  // Into the painter's whole viewport.
  virtual void render(QPainter* painter) = 0;
  virtual void render(QPainter* painter, const QRectF& bounds) = 0;
};

// The module's root object. Each picture may be used on the thread that opened it.
class SvgModule {
public:
  virtual ~SvgModule() = default;
  virtual std::unique_ptr<SvgPicture> open(const QString& path) = 0;
  virtual std::unique_ptr<SvgPicture> parse(const QByteArray& document) = 0;
};

// The module, loaded at the first call from `<program folder>/../<libdir>/vemba/` and kept for the rest
// of the process. Null, with `error` (if given) saying why, when it is missing or does not load.
SvgModule* svgModule(QString* error = nullptr);

// The picture in a file (a resource path too) or a document; never null: an invalid picture when it does
// not parse or the module did not load.
std::unique_ptr<SvgPicture> openSvg(const QString& path);
std::unique_ptr<SvgPicture> parseSvg(const QByteArray& document);

}  // namespace vemba

#define VembaSvgModule_iid "app.vemba.SvgModule/1"
Q_DECLARE_INTERFACE(vemba::SvgModule, VembaSvgModule_iid)
