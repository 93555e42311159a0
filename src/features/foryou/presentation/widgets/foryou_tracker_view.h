#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

#include "features/foryou/domain/foryou_card.h"

namespace vemba {

struct AppPalette;

// The colour of a pair for the palette's brightness; none without a pair.
std::optional<QColor> forYouPairInk(const AppPalette& palette, const std::optional<ForYouColorPair>& pair);
QColor forYouToneColor(const AppPalette& palette, ForYouTone tone);

// The progress row: segments up to 12 steps (a continuous bar past that, or when asked), and the label.
class ForYouProgressBar : public QWidget {
  Q_OBJECT
public:
  ForYouProgressBar(ForYouProgress progress, bool line, QWidget* parent = nullptr);
  bool continuous() const { return line_ || progress_.total > 12; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  ForYouProgress progress_;
  bool line_;
  qreal labelWidth_ = 0;
};

// A card's tracker: the parts its layout orders (bar, now line, steps), in the home or the full form.
// A reference tap is the signal `reference` (with the step as given); the section turns it into an
// action, a link or a mail.
class ForYouTrackerView : public QWidget {
  Q_OBJECT
public:
  struct Options {
    bool home = false;
    bool mailOn = false;
    bool busy = false;
    std::optional<QString> busyId;
  };
  ForYouTrackerView(const ForYouTracker& tracker, Options options, QWidget* parent = nullptr);

  // The parts shown, in order.
  QList<ForYouTrackerPart> parts() const { return parts_; }

signals:
  void reference(const vemba::ForYouStep& step, const vemba::ForYouStepRef& ref);

private:
  QList<ForYouTrackerPart> parts_;
};

// The tracker of a card with its reference handling: inline actions and "action" references become
// the `action` signal, links open outside (the link rule applies), mails open in the app when it can.
class ForYouTrackerSection : public QWidget {
  Q_OBJECT
public:
  ForYouTrackerSection(const ForYouCard& card, const ForYouTracker& tracker, ForYouTrackerView::Options options,
                       QWidget* parent = nullptr);
  ForYouTrackerView* view() const { return view_; }

signals:
  void action(const vemba::ForYouAction& action);

private:
  void onReference(const ForYouStep& step, const ForYouStepRef& ref);
  ForYouCard card_;
  ForYouTrackerView* view_;
};

// The action an "action" reference posts: its id and label, secondary, whatever the card's own is.
ForYouAction forYouRefAction(const ForYouStepRef& ref);

}  // namespace vemba
