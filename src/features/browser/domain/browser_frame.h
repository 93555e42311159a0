#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

class EventData;

// One screenshot of the assistant's remote browser.
struct BrowserFrame {
  QString frameId{};
  QString url{};
  std::optional<QDateTime> at{};
  std::optional<QString> taskId{};
  // Only a JSON number counts (cut towards zero); a numeric text is no step.
  std::optional<int> step{};

  static BrowserFrame fromJson(const Json& value);
  static BrowserFrame fromEvent(const EventData& data);
  // "frameId", "url", "at" (UTC ISO-8601 or null); "taskId" and "step" only when present.
  Json toJson() const;
  // "/v1/browser/frames/" and the percent-encoded id.
  QString imagePath() const;

  bool operator==(const BrowserFrame&) const = default;
};

// How wide a frame image is asked for: as the window needs, for the zoomed view, or as stored.
enum class FrameWidth { screen, zoom, original };

namespace frame_widths {

inline constexpr int kServed[] = {400, 800, 1200};

// The smallest served width that covers `logical` × `ratio` device pixels (rounded up); 1200 past
// that; none below one pixel.
std::optional<int> servedWidthFor(double logical, double ratio);

// zoom: 1200; original: none; screen: servedWidthFor of the window's width and ratio, none without one.
std::optional<int> drawnWidth(FrameWidth mode, std::optional<double> windowWidth, double ratio);

// "?w=" or, when the address has a query already, "&w=" and the width; unchanged without a width.
QString withWidth(const QString& address, std::optional<int> width);

// The frame's image address: its path under the API base unless the path is absolute already.
QString frameAddress(const QString& apiBase, const BrowserFrame& frame, std::optional<int> width);

}  // namespace frame_widths

}  // namespace vemba
