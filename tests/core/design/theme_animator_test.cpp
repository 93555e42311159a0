/*
 * Checks that a theme change blends the palette over time, repaints only what it must on the way,
 * and ends where an immediate change would. The tests apply themes through the shared
 * ThemeAnimator instance, step its frames with a FakeClock where a blend runs, and compare
 * palettes, event counts or pictures. Event filters on the application record what each widget
 * receives, and two window fixtures supply the controls to look at. Since the animator, style
 * sheet and application palette are global, each test first applies a known theme without a blend
 * and puts the light one back at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <string>
#include <vector>

#include "core/design/theme_animator.h"
#include "core/design/theme_notifier.h"
#include "core/ui/virtual_list.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// A view that paints a palette colour, as the custom-painted views do.
class Swatch : public QWidget {
protected:
  // The palette is asked for at each paint and not stored, so a repaint in the middle of a blend
  // shows that moment's colours.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).primary); }
};

// Counts, per widget, the events a theme step causes.
class EventCounter : public QObject {
public:
  // Installed on the application, so it sees the events of all widgets. It returns false to let
  // each event go on to its receiver; otherwise nothing would be painted and the counts would mean
  // nothing.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWidgetType()) ++counts[{watched, event->type()}];
    return false;
  }
  // Looks the pair up without inserting it, and gives 0 for a widget that never had such an event.
  int count(const QObject* widget, QEvent::Type type) const {
    const auto it = counts.find({widget, type});
    return it == counts.end() ? 0 : it->second;
  }
  // Sums one event type over all widgets, so that a test can rule out a restyle anywhere and not
  // just on the controls it names.
  int total(QEvent::Type type) const {
    int n = 0;
    for (const auto& [key, value] : counts) n += key.second == type ? value : 0;
    return n;
  }
  // Keyed by receiver and event type. The pointers serve as keys only and are not dereferenced.
  std::map<std::pair<const QObject*, QEvent::Type>, int> counts;
};

// Every rectangle each widget was asked to paint.
class PaintRects : public QObject {
public:
  // The rectangle of a paint event bounds its whole region, so when it lies inside an area,
  // everything the event asked for does too.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) rects[watched].push_back(static_cast<QPaintEvent*>(event)->rect());
    return false;
  }
  std::map<const QObject*, std::vector<QRect>> rects;
};

// A window of the controls a blend treats differently, shown on the offscreen screen so that its backing store
// holds what the frames painted.
struct ControlsWindow {
  // Adding a widget to the column makes the window its parent, so the controls made without one
  // below are deleted with the window.
  ControlsWindow() {
    auto* column = new QVBoxLayout(&window);
    swatch->setMinimumSize(40, 40);
    checked->setChecked(true);
    toggle->setProperty("switch", true);
    toggle->setChecked(true);
    for (QWidget* widget : {static_cast<QWidget*>(swatch), static_cast<QWidget*>(field), static_cast<QWidget*>(check),
                            static_cast<QWidget*>(checked), static_cast<QWidget*>(toggle),
                            static_cast<QWidget*>(button), static_cast<QWidget*>(label), static_cast<QWidget*>(list)})
      column->addWidget(widget);
    // A list that paints the page's background under its rows and fades its edges into it.
    list->setRows([](int, QWidget* parent) { return new QLabel(parent); },
                  [](QWidget* row, int index) {
                    static_cast<QLabel*>(row)->setText(QStringLiteral("row %1").arg(index));
                    row->setFixedHeight(30);
                  });
    // The callback reads the palette whenever it is called, so the list's background follows the
    // blend instead of keeping the colour of the time it was set.
    list->setBackground([](const QWidget* viewport) { return AppPalette::of(viewport).background; });
    list->setEdgeFades(12, 12);
    list->setKeys({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    list->setMinimumHeight(90);
    window.resize(320, 520);
    window.show();
    QCoreApplication::processEvents();  // the window system's expose: the first paint onto the screen
  }
  // What the screen shows: the frames' partial repaints.
  QImage shown() const {
    // The cast to QImage holds only for a raster backing store, so the device type is checked
    // first. Without one the result is a null picture, which cannot equal a repainted window, so
    // the comparison fails rather than passing on nothing.
    QPaintDevice* device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return {};
    return static_cast<QImage*>(device)->convertToFormat(QImage::Format_ARGB32);
  }
  // The whole window painted afresh from the displayed state.
  QImage repainted() { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

  // Owns the controls below once the constructor has put them in its layout. The pointers stay
  // valid as long as this struct lives.
  QWidget window;
  Swatch* swatch = new Swatch();
  QLineEdit* field = new QLineEdit(QStringLiteral("field"));
  QCheckBox* check = new QCheckBox(QStringLiteral("a check box with a long label"));
  QCheckBox* checked = new QCheckBox(QStringLiteral("checked"));
  QCheckBox* toggle = new QCheckBox(QStringLiteral("a switch"));
  QPushButton* button = new QPushButton(QStringLiteral("button"));
  QLabel* label = new QLabel(QStringLiteral("label"));
  VirtualList* list = new VirtualList();
};

// Follows one blend by the clock: a point on the way, the end, a repeated request and a change of
// direction.
TEST(ThemeAnimatorTest, ThemeChangeBlendsThePaletteLinearlyOver200ms) {
  FakeClock clock;
  ThemeAnimator& animator = ThemeAnimator::instance();
  // False means no blend: the light theme holds at once, whatever an earlier test left behind.
  animator.apply(AppTheme::light(), false);
  QWidget field;
  EXPECT_EQ(AppPalette::of(&field), AppPalette::light());

  QSignalSpy notified(&ThemeNotifier::instance(), &ThemeNotifier::changed);
  animator.apply(AppTheme::dark());
  EXPECT_TRUE(animator.isAnimating());
  // The theme's brightness is already the target's when the blend starts, while the palette is
  // still on its way there.
  EXPECT_EQ(AppTheme::of(&field).brightness, Brightness::dark);
  clock.advance(96ms);  // the sixth 16 ms frame
  // 96 of 200 ms is 0.48 of the way, with no easing. The next two steps add 4 and 100 ms, which
  // makes exactly 200.
  EXPECT_EQ(AppPalette::of(&field), AppPalette::light().lerp(AppPalette::dark(), 0.48));
  clock.advance(4ms);
  clock.advance(100ms);
  EXPECT_EQ(AppPalette::of(&field), AppPalette::dark());
  EXPECT_FALSE(animator.isAnimating());
  // At 16 ms a frame, 200 ms holds 12 full frames, so a bound of 10 leaves some room.
  EXPECT_GE(notified.count(), 10);  // a repaint per frame

  // The standard controls follow: the application palette and style sheet are the theme's.
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), AppPalette::dark().card);
  // The sheet names colours with their alpha, so the search text must be in the same HexArgb form.
  EXPECT_TRUE(qApp->styleSheet().contains(AppPalette::dark().card.name(QColor::HexArgb)));

  // Applying the same theme again does nothing; a change mid-blend starts from where it is.
  notified.clear();
  animator.apply(AppTheme::dark());
  EXPECT_EQ(notified.count(), 0);
  animator.apply(AppTheme::light());
  clock.advance(50ms);
  // Turns back 50 ms into the blend to light. The palette must not jump to dark, and a further 200
  // ms must be enough to arrive there.
  animator.apply(AppTheme::dark());
  const AppPalette turned = AppPalette::of(&field);
  EXPECT_NE(turned, AppPalette::dark());
  clock.advance(200ms);
  EXPECT_EQ(AppPalette::of(&field), AppPalette::dark());
  animator.apply(AppTheme::light(), false);
}

// Counts events in two stages: during the first frames only the views that paint the palette may
// repaint, and at the end the remaining controls follow.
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
  // The window counts as visible, so its widgets get paint events, but it is not put on the
  // screen.
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  clock.flush();
  EXPECT_TRUE(paintsPalette(swatch));
  EXPECT_TRUE(paintsPalette(field));
  EXPECT_FALSE(paintsPalette(button));
  EXPECT_FALSE(paintsPalette(label));

  EventCounter events;
  // Installed only after the window has been shown and flushed, so that the polishing and first
  // paints of showing it are not taken for the blend's.
  qApp->installEventFilter(&events);
  const QString lightSheet = qApp->styleSheet();
  animator.apply(AppTheme::dark());
  clock.advance(16ms);
  clock.advance(16ms);
  EXPECT_EQ(qApp->styleSheet(), lightSheet);
  // These are the events by which a new application palette, font or style sheet reaches widgets.
  // One of them during a frame would mean that the standard controls were being restyled on each
  // step.
  for (QEvent::Type type : {QEvent::Polish, QEvent::StyleChange, QEvent::PaletteChange, QEvent::FontChange})
    EXPECT_EQ(events.total(type), 0) << type;
  // Two frames of 16 ms have passed, so each palette view has painted at least twice, while the
  // button and the label have not painted at all.
  EXPECT_GE(events.count(swatch, QEvent::Paint), 2);
  EXPECT_GE(events.count(field, QEvent::Paint), 2);
  EXPECT_EQ(events.count(button, QEvent::Paint), 0);
  EXPECT_EQ(events.count(label, QEvent::Paint), 0);

  // The last frame gives the standard controls the dark theme, and everything repaints; the sheet, which
  // holds both themes' rules, is not set again.
  clock.advance(200ms);
  EXPECT_FALSE(animator.isAnimating());
  EXPECT_EQ(qApp->styleSheet(), lightSheet);
  EXPECT_TRUE(qApp->styleSheet().contains(AppPalette::dark().card.name(QColor::HexArgb)));
  EXPECT_EQ(events.total(QEvent::StyleChange), 0);
  // A property that was never set also reads as false here, so this holds whether it is absent or
  // false.
  EXPECT_FALSE(button->property("darkTheme").toBool()) << "a push button is not restyled";
  EXPECT_GE(events.count(button, QEvent::Paint), 1);
  EXPECT_GE(events.count(label, QEvent::Paint), 1);
  qApp->removeEventFilter(&events);
  animator.apply(AppTheme::light(), false);
}

// Checks that a box repaints just its paletteArea during a blend, since its label does not change
// with the frames.
TEST(ThemeAnimatorTest, BlendFramesRepaintOnlyTheIndicatorOfCheckBoxesAndSwitches) {
  FakeClock clock;
  ThemeAnimator& animator = ThemeAnimator::instance();
  animator.apply(AppTheme::light(), false);
  ControlsWindow controls;
  clock.flush();

  PaintRects painted;
  qApp->installEventFilter(&painted);
  animator.apply(AppTheme::dark());
  clock.advance(16ms);
  clock.advance(16ms);
  for (const QCheckBox* box : {controls.check, controls.checked, controls.toggle}) {
    SCOPED_TRACE(box->text().toStdString());
    const QRect area = paletteArea(box);
    EXPECT_FALSE(area.isEmpty());
    EXPECT_TRUE(box->rect().contains(area));
    EXPECT_LT(area.width(), box->width() / 2) << "the indicator, not the label";
    // Asserted before the loop, which would pass without checking anything if the box had not been
    // painted. Two frames give at least two rectangles.
    ASSERT_GE(painted.rects[box].size(), 2u);
    for (const QRect& rect : painted.rects[box]) EXPECT_TRUE(area.contains(rect)) << rect.x() << "," << rect.width();
  }
  // A line edit, unlike a box, has its whole rectangle as palette area.
  EXPECT_EQ(paletteArea(controls.field), controls.field->rect());
  EXPECT_TRUE(painted.rects[controls.label].empty());

  // Painting a box in full (a grab, or any repaint) keeps its indicator where it is.
  const QRect area = paletteArea(controls.check);
  controls.check->grab();
  EXPECT_EQ(paletteArea(controls.check), area);
  qApp->removeEventFilter(&painted);
  clock.advance(200ms);
  animator.apply(AppTheme::light(), false);
}

// Compares what partial repaints left on the screen with a full repaint, then the end of the blend
// with a change made at once, in both directions.
TEST(ThemeAnimatorTest, EveryBlendFrameShowsAFullRepaintAndTheLastOneAnImmediateChange) {
  struct Case {
    const char* name;
    const AppTheme& from;
    const AppTheme& to;
  };
  for (const Case& c : {Case{"light to dark", AppTheme::light(), AppTheme::dark()},
                        Case{"dark to light", AppTheme::dark(), AppTheme::light()}}) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    ThemeAnimator& animator = ThemeAnimator::instance();
    animator.apply(c.from, false);
    ControlsWindow controls;
    clock.flush();

    animator.apply(c.to);
    // The frames fall at 16, 32 and 48 ms, that is 8, 16 and 24 percent of the blend. A widget
    // that should have repainted but did not would leave old colours in the shown picture and
    // differ from the repainted one. The grab paints into a pixmap of its own and does not mend
    // the screen's copy.
    for (int frame = 0; frame < 3; ++frame) {
      clock.advance(16ms);
      ASSERT_TRUE(animator.isAnimating());
      EXPECT_EQ(controls.shown(), controls.repainted()) << "frame " << frame;
    }
    clock.advance(200ms);
    ASSERT_FALSE(animator.isAnimating());
    const QImage blended = controls.shown();
    EXPECT_EQ(blended, controls.repainted());
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();

    // Goes back and then forward again without a blend on the same window, so that the picture,
    // sheet, palette and font saved above are compared with those of an immediate change.
    animator.apply(c.from, false);
    clock.flush();
    animator.apply(c.to, false);
    clock.flush();
    EXPECT_EQ(blended, controls.shown());
    EXPECT_EQ(sheet, qApp->styleSheet());
    EXPECT_EQ(palette, QApplication::palette());
    EXPECT_EQ(font, QApplication::font());
    EXPECT_EQ(AppPalette::of(controls.swatch), AppPalette::of(c.to));
  }
  ThemeAnimator::instance().apply(AppTheme::light(), false);
}

// Every kind of control the style sheet styles, in the states that change its colours.
struct StandardControls {
  // Builds the controls under whichever theme is applied at the time, so the caller must apply the
  // theme first.
  StandardControls() {
    auto* column = new QVBoxLayout(&window);
    auto add = [&](QWidget* widget) {
      column->addWidget(widget);
      return widget;
    };
    add(new QLineEdit(QStringLiteral("text")));
    static_cast<QLineEdit*>(add(new QLineEdit()))->setPlaceholderText(QStringLiteral("placeholder"));
    auto* off = new QLineEdit();
    off->setPlaceholderText(QStringLiteral("disabled"));
    off->setEnabled(false);
    add(off);
    auto* combo = new QComboBox();
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    add(combo);
    add(new QTextEdit(QStringLiteral("rich text")));
    static_cast<QPlainTextEdit*>(add(new QPlainTextEdit()))->setPlaceholderText(QStringLiteral("plain"));
    // Each kind of button at rest, disabled, under the pointer and pressed.
    for (const char* variant : {"", "outlined", "text"}) {
      for (const ButtonState state : {ButtonState::rest, ButtonState::disabled, ButtonState::hovered,
                                      ButtonState::pressed}) {
        auto* button = new QPushButton(QStringLiteral("button %1").arg(QLatin1String(variant)));
        // The empty variant sets no property and so gives the plain push button.
        if (*variant) button->setProperty("variant", QLatin1String(variant));
        button->setEnabled(state != ButtonState::disabled);
        // The hovered and pressed states are set directly, with no mouse events, so they last
        // through every shot.
        button->setAttribute(Qt::WA_UnderMouse, state == ButtonState::hovered);
        button->setDown(state == ButtonState::pressed);
        buttons[variant].push_back(button);
        add(button);
      }
    }
    auto* destructive = new QPushButton(QStringLiteral("delete"));
    destructive->setProperty("variant", QStringLiteral("text"));
    destructive->setProperty("destructive", true);
    add(destructive);
    auto* tool = new QToolButton();
    tool->setText(QStringLiteral("tool"));
    add(tool);
    add(new QCheckBox(QStringLiteral("check")));
    auto* disabledCheck = new QCheckBox(QStringLiteral("disabled check"));
    disabledCheck->setChecked(true);
    disabledCheck->setEnabled(false);
    add(disabledCheck);
    add(new QRadioButton(QStringLiteral("radio")));
    auto* progress = new QProgressBar();
    progress->setValue(40);
    add(progress);
    auto* tabs = new QTabWidget();
    tabs->addTab(new QLabel(QStringLiteral("first")), QStringLiteral("First"));
    tabs->addTab(new QLabel(QStringLiteral("second")), QStringLiteral("Second"));
    add(tabs);
    auto* list = new QListWidget();
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->setCurrentRow(1);
    list->setFixedHeight(120);
    add(list);
    auto* line = new QFrame();
    line->setFrameShape(QFrame::HLine);
    add(line);
    auto* tree = new QTreeWidget();
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("file"), QStringLiteral("1 KB")}));
    tree->setFixedHeight(90);
    add(tree);
    auto* scroll = new QScrollArea();
    auto* tall = new QLabel(QStringLiteral("tall"));
    // At 600 pixels high in an area of 100, the label does not fit, which brings a scroll bar into
    // the picture.
    tall->setFixedSize(400, 600);
    scroll->setWidget(tall);
    scroll->setFixedHeight(100);
    add(scroll);
    add(new QLabel(QStringLiteral("label")));
    menu.addAction(QStringLiteral("action"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("disabled"))->setEnabled(false);
    window.resize(420, window.sizeHint().height());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::processEvents();
  }
  // Puts the window and, below it, the menu into one picture. The menu is never opened, so it has
  // to be polished and sized here, under the current theme, before its height is used.
  QImage shot() {
    menu.ensurePolished();
    menu.adjustSize();
    QImage image(window.size() + QSize(0, menu.height()), QImage::Format_ARGB32);
    // The menu need not be as wide as the window. Filling first gives the uncovered pixels a fixed
    // colour; left unset, they could differ between two shots.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, window.grab());
    painter.drawPixmap(0, window.height(), menu.grab());
    return image;
  }

  // The constructor makes the buttons in this order, so index 0 of each variant is the one at
  // rest.
  enum class ButtonState { rest, disabled, hovered, pressed };
  QWidget window;
  QMenu menu;
  // By variant, in the order of ButtonState.
  std::map<std::string, std::vector<QPushButton*>> buttons;
};

// Compares controls that lived through a change with controls made after it, to catch any colour
// or size left over from the former theme.
TEST(ThemeAnimatorTest, ControlsSwitchedToAThemeLookAsThoseMadeUnderIt) {
  struct Case {
    const char* name;
    const AppTheme& from;
    const AppTheme& to;
  };
  ThemeAnimator& animator = ThemeAnimator::instance();
  for (const Case& c : {Case{"light to dark", AppTheme::light(), AppTheme::dark()},
                        Case{"dark to light", AppTheme::dark(), AppTheme::light()}}) {
    SCOPED_TRACE(c.name);
    animator.apply(c.from, false);
    StandardControls switched;
    const QImage before = switched.shot();
    animator.apply(c.to, false);
    // Lets events that the change has queued arrive before the second shot.
    QCoreApplication::processEvents();
    const QImage after = switched.shot();
    StandardControls made;
    const QImage expected = made.shot();
    // Guards the test itself: if both themes gave the same picture, the pixel comparison below
    // would prove nothing.
    EXPECT_NE(before, expected);
    for (const auto& [variant, buttons] : made.buttons) {
      SCOPED_TRACE(variant);
      const QImage rest = buttons.front()->grab().toImage();
      // Starts at 1, since 0 is the resting button. Each other state must look different from it,
      // or the shots would not be testing that state's colours.
      for (size_t i = 1; i < buttons.size(); ++i) EXPECT_NE(buttons[i]->grab().toImage(), rest) << "state " << i;
    }
    // Must hold before the loops, which read both pictures at the same coordinates. Counting the
    // pixels lets a failure say how far apart the pictures are.
    ASSERT_EQ(after.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) differing += after.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
  animator.apply(AppTheme::light(), false);
}

}  // namespace
}  // namespace vemba
