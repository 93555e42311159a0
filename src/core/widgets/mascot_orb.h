#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "core/design/app_palette.h"

namespace vemba {

enum class MascotState { idle, listening, needsYou, searching, thinking, done };

// The round mascot badge: a soft glow, a tinted disc and the mascot cut-out, coloured by state.
class MascotOrb : public QWidget {
  Q_OBJECT
public:
  explicit MascotOrb(MascotState state = MascotState::idle, qreal size = 56, QWidget* parent = nullptr);
  ~MascotOrb() override;

  static QColor colorFor(MascotState state, const AppPalette& palette);
  static qreal glowSigma(qreal size) { return qMin(0.23 * size, 24.0); }
  static qreal shadowScale(qreal size) { return qMin(0.92 * size / 96, 1.0); }
  // The room kept round an orb of that size for its glow.
  static int glowRoomFor(qreal size);

  MascotState state() const { return state_; }
  void setState(MascotState state);
  // The orb's own square; the widget keeps room around it for the glow.
  QRectF orbRect() const;

  QSize sizeHint() const override;
  // The orb paints as one picture drawn for its first paint (its layers paint nothing meanwhile).
  bool showsWhole() const { return !whole_.isNull(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void prepareFirstPaint();
  // Keeps the pictures drawn for the first paint, when they match what this paint draws.
  void takePrepared(qreal dpr, const AppPalette& palette);

  MascotState state_;
  qreal size_;
  QWidget* disc_;
  QWidget* cutout_;
  QString prepared_;  // the look whose pictures are being drawn for the first paint
  QImage whole_;
  QString wholeLook_;  // the look whole_ shows
};

}  // namespace vemba
