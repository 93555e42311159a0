#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <map>

#include "core/design/theme_animator.h"
#include "core/design/theme_notifier.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// A view that paints a palette colour, as the custom-painted views do.
class Swatch : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).primary); }
};

// Counts, per widget, the events a theme step causes.
class EventCounter : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWidgetType()) ++counts[{watched, event->type()}];
    return false;
  }
  int count(const QObject* widget, QEvent::Type type) const {
    const auto it = counts.find({widget, type});
    return it == counts.end() ? 0 : it->second;
  }
  int total(QEvent::Type type) const {
    int n = 0;
    for (const auto& [key, value] : counts) n += key.second == type ? value : 0;
    return n;
  }
  std::map<std::pair<const QObject*, QEvent::Type>, int> counts;
};

TEST(ThemeAnimatorTest, ThemeChangeBlendsThePaletteLinearlyOver200ms) {
  FakeClock clock;
  ThemeAnimator& animator = ThemeAnimator::instance();
  animator.apply(AppTheme::light(), false);
  QWidget field;
  EXPECT_EQ(AppPalette::of(&field), AppPalette::light());

  QSignalSpy notified(&ThemeNotifier::instance(), &ThemeNotifier::changed);
  animator.apply(AppTheme::dark());
  EXPECT_TRUE(animator.isAnimating());
  EXPECT_EQ(AppTheme::of(&field).brightness, Brightness::dark);
  clock.advance(96ms);  // the sixth 16 ms frame
  EXPECT_EQ(AppPalette::of(&field), AppPalette::light().lerp(AppPalette::dark(), 0.48));
  clock.advance(4ms);
  clock.advance(100ms);
  EXPECT_EQ(AppPalette::of(&field), AppPalette::dark());
  EXPECT_FALSE(animator.isAnimating());
  EXPECT_GE(notified.count(), 10);  // a repaint per frame

  // The standard controls follow: the application palette and style sheet are the theme's.
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), AppPalette::dark().card);
  EXPECT_TRUE(qApp->styleSheet().contains(AppPalette::dark().card.name(QColor::HexArgb)));

  // Applying the same theme again does nothing; a change mid-blend starts from where it is.
  notified.clear();
  animator.apply(AppTheme::dark());
  EXPECT_EQ(notified.count(), 0);
  animator.apply(AppTheme::light());
  clock.advance(50ms);
  animator.apply(AppTheme::dark());
  const AppPalette turned = AppPalette::of(&field);
  EXPECT_NE(turned, AppPalette::dark());
  clock.advance(200ms);
  EXPECT_EQ(AppPalette::of(&field), AppPalette::dark());
  animator.apply(AppTheme::light(), false);
}

TEST(ThemeAnimatorTest, BlendFramesRepaintOnlyPaletteViewsAndRestyleOnceAtTheEnd) {
  FakeClock clock;
  ThemeAnimator& animator = ThemeAnimator::instance();
  animator.apply(AppTheme::light(), false);
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* swatch = new Swatch();
  swatch->setMinimumSize(40, 40);
  auto* field = new QLineEdit(QStringLiteral("field"));  // its outline paints the palette
  auto* button = new QPushButton(QStringLiteral("button"));
  auto* label = new QLabel(QStringLiteral("label"));
  for (QWidget* widget : {static_cast<QWidget*>(swatch), static_cast<QWidget*>(field), static_cast<QWidget*>(button),
                          static_cast<QWidget*>(label)})
    column->addWidget(widget);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  clock.flush();
  EXPECT_TRUE(paintsPalette(swatch));
  EXPECT_TRUE(paintsPalette(field));
  EXPECT_FALSE(paintsPalette(button));
  EXPECT_FALSE(paintsPalette(label));

  EventCounter events;
  qApp->installEventFilter(&events);
  const QString lightSheet = qApp->styleSheet();
  animator.apply(AppTheme::dark());
  clock.advance(16ms);
  clock.advance(16ms);
  EXPECT_EQ(qApp->styleSheet(), lightSheet);
  for (QEvent::Type type : {QEvent::Polish, QEvent::StyleChange, QEvent::PaletteChange, QEvent::FontChange})
    EXPECT_EQ(events.total(type), 0) << type;
  EXPECT_GE(events.count(swatch, QEvent::Paint), 2);
  EXPECT_GE(events.count(field, QEvent::Paint), 2);
  EXPECT_EQ(events.count(button, QEvent::Paint), 0);
  EXPECT_EQ(events.count(label, QEvent::Paint), 0);

  // The last frame gives the standard controls the dark theme, and everything repaints.
  clock.advance(200ms);
  EXPECT_FALSE(animator.isAnimating());
  EXPECT_NE(qApp->styleSheet(), lightSheet);
  EXPECT_TRUE(qApp->styleSheet().contains(AppPalette::dark().card.name(QColor::HexArgb)));
  EXPECT_GE(events.count(button, QEvent::Paint), 1);
  EXPECT_GE(events.count(label, QEvent::Paint), 1);
  qApp->removeEventFilter(&events);
  animator.apply(AppTheme::light(), false);
}

}  // namespace
}  // namespace vemba
