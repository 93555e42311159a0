#pragma once

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include "features/media/domain/media_ref.h"

namespace vemba {

// Stand-in for the media thumbnails of attachments until the media views land: one tile per file
// (a picture or document mark and the file name), `tile` pixels square.
class MediaTiles : public QWidget {
  Q_OBJECT
public:
  MediaTiles(QList<MediaRef> media, int tile, QWidget* parent = nullptr);
  const QList<MediaRef>& media() const { return media_; }
  void setDimmed(bool dimmed);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QList<MediaRef> media_;
  int tile_;
  bool dimmed_ = false;
};

// An outlined stadium chip for a link in a message: its short label, the full address on hover and for
// assistive technology; a click opens the address through the link rules.
class LinkChip : public QAbstractButton {
  Q_OBJECT
public:
  static constexpr int kMaxWidth = 220;
  explicit LinkChip(QUrl url, QWidget* parent = nullptr);
  const QUrl& url() const { return url_; }
  QString label() const { return label_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QUrl url_;
  QString label_;
};

}  // namespace vemba
