/*
 * Gives callers an SVG picture they can use without a null check. openSvg and parseSvg get the
 * module through loaded(), let it do the parsing, and pass the result through orNone, which puts a
 * NoPicture in place of null.
 */
#include "core/platform/svg_module.h"

#include "core/platform/program_module.h"
#include "core/utils/debug_log.h"

namespace vemba {
namespace {

// Reports itself invalid, has empty sizes and draws nothing, so painting it leaves the target
// untouched.
class NoPicture : public SvgPicture {
public:
  bool isValid() const override { return false; }
  QSize defaultSize() const override { return {}; }
  QRectF viewBox() const override { return {}; }
  void render(QPainter*) override {}
  void render(QPainter*, const QRectF&) override {}
};

// The module, its failure told once.
SvgModule* loaded() {
  static SvgModule* const module = [] {
    QString error;
    SvgModule* found = svgModule(&error);
    if (!found) debugLog(QStringLiteral("[svg] ") + error);
    return found;
  }();
  return module;
}

// Covers both ways to end up with null: no module, or a module that returned no picture.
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
