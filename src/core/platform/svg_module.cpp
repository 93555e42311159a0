#include "core/platform/svg_module.h"

#include "core/platform/program_module.h"
#include "core/utils/debug_log.h"

namespace vemba {
namespace {

class NoPicture : public SvgPicture {
public:
  bool isValid() const override { return false; }
  QSize defaultSize() const override { return {}; }
  QRectF viewBox() const override { return {}; }
  void render(QPainter*) override {}
  void render(QPainter*, const QRectF&) override {}
};

SvgModule* loaded() {
  QString error;
  SvgModule* module = svgModule(&error);
  static const bool told = [&] {
    if (!module) debugLog(QStringLiteral("[svg] ") + error);
    return true;
  }();
  (void)told;
  return module;
}

std::unique_ptr<SvgPicture> orNone(std::unique_ptr<SvgPicture> picture) {
  return picture ? std::move(picture) : std::make_unique<NoPicture>();
}

}  // namespace

SvgModule* svgModule(QString* error) { return programModule<SvgModule>("libvemba_svg.so", "SVG", error); }

std::unique_ptr<SvgPicture> openSvg(const QString& path) {
  SvgModule* module = loaded();
  return orNone(module ? module->open(path) : nullptr);
}

std::unique_ptr<SvgPicture> parseSvg(const QByteArray& document) {
  SvgModule* module = loaded();
  return orNone(module ? module->parse(document) : nullptr);
}

}  // namespace vemba
