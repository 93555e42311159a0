#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "features/browser/domain/browser_frame.h"

namespace vemba {

class Container;
class FramePlaceholder;

// One browser frame's picture, from the signed-in user's frame store. A new frame keeps the old
// picture on screen while it loads behind it and replaces it only once decoded; loads start at least
// 500 ms apart, one at a time, always for the newest frame, and a failed load keeps the old picture.
// Before the first picture the browsing placeholder shows; when the picture cannot be shown at all,
// the broken one.
class VembaFrameImage : public QWidget {
  Q_OBJECT
public:
  // width: scaled to the view's width, aligned to the top; contain: fitted whole and centred.
  enum class Fit { width, contain };

  // The picture of an address at a width (none: as stored): bytes fetched and decoded off the UI thread.
  using Loader = std::function<QCoro::Task<QImage>(QString address, std::optional<int> width)>;

  VembaFrameImage(Container& container, BrowserFrame frame, FrameWidth mode, Fit fit, QWidget* parent = nullptr);
  ~VembaFrameImage() override;

  void setFrame(const BrowserFrame& frame);
  const BrowserFrame& frame() const { return frame_; }

  // The store-backed loader of a container: the frame store of its signed-in user.
  static Loader storeLoader(Container& container);

  struct Source {
    QString address;
    std::optional<int> width;
    bool operator==(const Source&) const = default;
  };
  std::optional<Source> shownSource() const { return shown_; }
  std::optional<Source> pendingSource() const { return pending_; }
  bool painted() const { return painted_; }
  bool showsBroken() const;
  const QImage& picture() const { return picture_; }
  // Decoded pictures held now (the shown one and one loading): never more than two.
  int heldPictures() const;

  static constexpr Duration kGate{500};

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return fit_ == Fit::width; }
  int heightForWidth(int width) const override;

signals:
  // A new picture is on show (its size may differ from the last one's).
  void pictureChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  Source sourceFor(const BrowserFrame& frame) const;
  void advance();
  void loaded(const Source& source, QImage image);
  QCoro::Task<> load(Source source, bool first);
  void syncPlaceholder();

  Loader loader_;
  QString apiBase_;
  BrowserFrame frame_;
  FrameWidth mode_;
  Fit fit_;
  std::optional<Source> shown_;
  std::optional<Source> wanted_;
  std::optional<Source> pending_;
  QImage picture_;
  bool shownFailed_ = false;
  bool painted_ = false;
  bool advanceQueued_ = false;
  TimerHandle gate_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  FramePlaceholder* placeholder_ = nullptr;
};

}  // namespace vemba
