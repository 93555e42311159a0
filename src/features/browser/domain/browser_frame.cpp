/*
 * Converts browser frames between JSON, events and the domain type, and builds the image addresses
 * for them. One template reads both sources, so a frame has the same rules whether it came from a
 * reply or an event. The width helpers pick one of the served widths and add it to the address as
 * a query value.
 */
#include "features/browser/domain/browser_frame.h"

#include <QUrl>

#include <cmath>

#include "core/network/event_data.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

template <class Fields>
BrowserFrame readFrame(const Fields& fields) {
  BrowserFrame frame;
  frame.frameId = fields.string("frameId");
  frame.url = fields.string("url");
  frame.at = fieldDateOrNull(fields, "at");
  frame.taskId = fields.stringOrNull("taskId");
  // Casting NaN or an out-of-range double to int is undefined, so such steps are left unset.
  // Fractions are cut toward zero: 3.9 becomes 3.
  if (const std::optional<double> step = fields.number("step"); step && std::isfinite(*step) &&
                                                                 std::abs(*step) < 2147483647.0)
    frame.step = static_cast<int>(std::trunc(*step));
  return frame;
}

}  // namespace

BrowserFrame BrowserFrame::fromJson(const Json& value) { return readFrame(JsonFields(value)); }

BrowserFrame BrowserFrame::fromEvent(const EventData& data) { return readFrame(data); }

Json BrowserFrame::toJson() const {
  Json out = Json::object();
  out["frameId"] = frameId.toStdString();
  out["url"] = url.toStdString();
  // A missing date is written as null, while a missing taskId or step leaves its key out.
  out["at"] = at ? Json(iso(*at).toStdString()) : Json(nullptr);
  if (taskId) out["taskId"] = taskId->toStdString();
  if (step) out["step"] = *step;
  return out;
}

QString BrowserFrame::imagePath() const {
  return QStringLiteral("/v1/browser/frames/") + QString::fromLatin1(QUrl::toPercentEncoding(frameId));
}

namespace frame_widths {

std::optional<int> servedWidthFor(double logical, double ratio) {
  // Rounded up so the image is not narrower than the pixels it fills: 400.5 at ratio 1.5 is
  // 600.75, so 601.
  const double product = std::ceil(logical * ratio);
  if (!std::isfinite(product) || product < 1) return std::nullopt;
  // Picks the first width that is large enough, which relies on kServed being in ascending order.
  for (int width : kServed)
    if (width >= product) return width;
  return kServed[2];
}

std::optional<int> drawnWidth(FrameWidth mode, std::optional<double> windowWidth, double ratio) {
  switch (mode) {
    case FrameWidth::original: return std::nullopt;
    case FrameWidth::zoom: return kServed[2];
    case FrameWidth::screen: return windowWidth ? servedWidthFor(*windowWidth, ratio) : std::nullopt;
  }
  return std::nullopt;
}

QString withWidth(const QString& address, std::optional<int> width) {
  if (!width) return address;
  // With width 640, "a" becomes "a?w=640" and "a?x=1" becomes "a?x=1&w=640".
  return address + (address.contains(u'?') ? QStringLiteral("&w=") : QStringLiteral("?w=")) + QString::number(*width);
}

QString frameAddress(const QString& apiBase, const BrowserFrame& frame, std::optional<int> width) {
  const QString path = frame.imagePath();
  // The path starts with a slash, so those ending the base are removed to avoid doubling it.
  QString base = apiBase;
  while (base.endsWith(u'/')) base.chop(1);
  return withWidth(path.startsWith(QStringLiteral("http")) ? path : base + path, width);
}

}  // namespace frame_widths

}  // namespace vemba
