// SVG pictures through Qt Svg (host/CMakeLists.txt).
#include <QObject>
#include <QSvgRenderer>

#include "core/platform/svg_module.h"

namespace vemba {
namespace {

// Owns one QSvgRenderer and forwards to it, so a document is loaded once, in the constructor, and
// can then be drawn repeatedly.
class QtSvgPicture : public SvgPicture {
public:
  // The argument's type picks the QSvgRenderer constructor: a QString is a file name to load, a
  // QByteArray is the document itself.
  template <class Source>
  explicit QtSvgPicture(const Source& source) : renderer_(source) {}

  bool isValid() const override { return renderer_.isValid(); }
  QSize defaultSize() const override { return renderer_.defaultSize(); }
  QRectF viewBox() const override { return renderer_.viewBoxF(); }
  void render(QPainter* painter) override { renderer_.render(painter); }
  void render(QPainter* painter, const QRectF& bounds) override { renderer_.render(painter, bounds); }

private:
  QSvgRenderer renderer_;
};

}  // namespace

class QtSvgModule : public QObject, public SvgModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VembaSvgModule_iid)
  Q_INTERFACES(vemba::SvgModule)

public:
  // A failed load still gives a non-null picture, so callers learn of it from isValid().
  std::unique_ptr<SvgPicture> open(const QString& path) override { return std::make_unique<QtSvgPicture>(path); }
  std::unique_ptr<SvgPicture> parse(const QByteArray& document) override {
    return std::make_unique<QtSvgPicture>(document);
  }
};

}  // namespace vemba

#include "qt_svg_module.moc"
