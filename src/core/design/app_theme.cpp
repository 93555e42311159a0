#include "core/design/app_theme.h"

#include <QGraphicsEffect>
#include <QHash>
#include <QObject>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vemba {

namespace {

TextStyle style(qreal size, int weight, qreal lineHeight, qreal letterSpacing, const QColor& color) {
  return TextStyle{
      .size = size, .weight = weight, .letterSpacing = letterSpacing, .height = lineHeight / size, .color = color};
}

AppTextTheme textTheme(const QColor& ink) {
  AppTextTheme t{
      .displayLarge = style(57, 400, 64, -0.25, ink),
      .displayMedium = style(45, 400, 52, 0, ink),
      .displaySmall = style(36, 400, 44, 0, ink),
      .headlineLarge = style(32, 400, 40, 0, ink),
      .headlineMedium = style(28, 500, 28 * 1.15, -0.6, ink),
      .headlineSmall = style(24, 500, 24 * 1.2, -0.5, ink),
      .titleLarge = style(22, 500, 28, 0, ink),
      .titleMedium = style(16, 500, 24, 0.15, ink),
      .titleSmall = style(14, 500, 20, 0.1, ink),
      .bodyLarge = style(16, 400, 24, 0.5, ink),
      .bodyMedium = style(14, 400, 20, 0.25, ink),
      .bodySmall = style(12, 400, 16, 0.4, ink),
      .labelLarge = style(14, 500, 20, 0.1, ink),
      .labelMedium = style(12, 500, 16, 0.5, ink),
      .labelSmall = style(11, 500, 16, 0.5, ink),
  };
  return t;
}

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QString cssAlpha(const QColor& c, qreal alpha) { return css(withAlpha(c, alpha)); }

QString cssFade(const QColor& c, qreal factor) { return css(withAlpha(c, c.alphaF() * factor)); }

// The colour of a control under the pointer or pressed: the foreground laid over the fill.
QString overlay(const QColor& fill, const QColor& fg, qreal amount) {
  return css(lerpColor(fill, QColor(fg.red(), fg.green(), fg.blue(), fill.alpha()), amount));
}

}  // namespace

AppTheme AppTheme::build(const AppPalette& palette, Brightness brightness) {
  AppTheme theme;
  theme.brightness = brightness;
  theme.palette = palette;
  theme.text = textTheme(palette.ink);
  theme.button = theme.text.labelLarge.withSize(15).withWeight(500).withHeight(20.0 / 15);
  theme.appBarTitle = theme.text.titleMedium.withSize(15).withWeight(500).withHeight(20.0 / 15);
  theme.dialogTitle = TextStyle{.size = 18, .weight = 500, .letterSpacing = 0, .height = 1.3, .color = palette.ink};
  return theme;
}

const AppTheme& AppTheme::light() {
  static const AppTheme theme = build(AppPalette::light(), Brightness::light);
  return theme;
}

const AppTheme& AppTheme::dark() {
  static const AppTheme theme = build(AppPalette::dark(), Brightness::dark);
  return theme;
}

namespace {

struct Displayed {
  AppTheme theme = AppTheme::light();
  AppPalette palette = AppPalette::light();
};

Displayed& displayed() {
  static Displayed value;
  return value;
}

// Every widget that asked for the theme's colours, so that a blend frame repaints only those: a widget
// asks while it paints, so the first paint enrols it. A widget that paints them only in one part of itself
// (a check box's indicator) is repainted only there; any other read makes it the whole widget for good.
// A destroyed widget leaves.
class PaletteUsers : public QObject {
public:
  static PaletteUsers& instance() {
    static PaletteUsers* users = new PaletteUsers();  // lives as long as the process
    return *users;
  }

  // An empty area: the whole widget.
  void add(const QWidget* widget, const QRect& area = QRect()) {
    if (!widget) return;
    const auto it = users_.find(widget);
    if (it == users_.end()) {
      users_.insert(widget, area);
      connect(widget, &QObject::destroyed, this, [this, widget] { users_.remove(widget); });
    } else if (!it->isEmpty()) {
      *it = area;  // the latest paint tells where the part is now; empty stays empty
    }
  }

  const QHash<const QWidget*, QRect>& all() const { return users_; }

private:
  QHash<const QWidget*, QRect> users_;
};

}  // namespace

const AppTheme& AppTheme::of(const QWidget* widget) {
  PaletteUsers::instance().add(widget);
  return displayed().theme;
}

const AppPalette& AppPalette::of(const QWidget* widget) {
  PaletteUsers::instance().add(widget);
  return displayed().palette;
}

const AppPalette& paletteForArea(const QWidget* widget, const QRect& area) {
  PaletteUsers::instance().add(widget, area.isEmpty() ? QRect() : area);
  return displayed().palette;
}

void repaintPaletteUsers() {
  // The repaint manager's bookkeeping grows with the square of the widgets marked dirty, so the parts of one
  // parent's children become one region of that parent, top to bottom (a region grows fastest downwards).
  // It paints the same: a child that is not opaque is painted over its parent's background either way. An
  // opaque one is left out of its parent's repaint (Qt paints nothing under it), so it is updated itself.
  QHash<QWidget*, std::vector<QRect>> byParent;
  const auto& users = PaletteUsers::instance().all();
  for (auto it = users.cbegin(); it != users.cend(); ++it) {
    auto* widget = const_cast<QWidget*>(it.key());
    const QRect area = it->isEmpty() ? widget->rect() : *it & widget->rect();
    QWidget* parent = widget->parentWidget();
    if (!parent || widget->isWindow() || !widget->isVisible() || widget->testAttribute(Qt::WA_NativeWindow) ||
        widget->testAttribute(Qt::WA_OpaquePaintEvent) || widget->graphicsEffect()) {
      widget->update(area);
      continue;
    }
    if (!area.isEmpty()) byParent[parent].push_back(area.translated(widget->pos()));
  }
  for (auto it = byParent.begin(); it != byParent.end(); ++it) {
    std::vector<QRect>& rects = *it;
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
      return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRegion region;
    for (const QRect& rect : rects) region += rect;
    it.key()->update(region);
  }
}

bool paintsPalette(const QWidget* widget) { return PaletteUsers::instance().all().contains(widget); }

QRect paletteArea(const QWidget* widget) {
  const auto& users = PaletteUsers::instance().all();
  const auto it = users.find(widget);
  if (it == users.end()) return {};
  return it->isEmpty() ? widget->rect() : *it;
}

void setDisplayedTheme(const AppTheme& theme, const AppPalette& palette) {
  displayed().theme = theme;
  displayed().palette = palette;
}

QString themeStyleSheet(const AppPalette& p, const AppTheme& theme) {
  const QString ink = css(p.ink);
  const QString card = css(p.card);
  const QString button = QString::number(theme.button.size);
  QString s;
  const QString medium =
      QStringLiteral("font-family: \"%1\"; font-weight: %2;")
          .arg(TextStyle::familyFor(500),
               TextStyle::familyFor(500) == kTextFamily ? QStringLiteral("500") : QStringLiteral("400"));
  s += QStringLiteral(
           // Fields paint their own rounded fill and outline (ThemeStyle): a style-sheet border leaves specks
           // where the rounded ends meet the straight edges. The transparent 1px border keeps the text's place.
           "QLineEdit, QComboBox { background: transparent; color: %2; border: 1px solid transparent; border-radius: "
           "24px;"
           " padding: 13px 20px; font-size: 16px; selection-background-color: %3; selection-color: %2; }\n"
           "QTextEdit, QPlainTextEdit { background: transparent; color: %2; border: 1px solid transparent;"
           " border-radius: 20px; padding: 8px 14px; font-size: 16px; selection-background-color: %3;"
           " selection-color: %2; }\n"
           "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: %5; }\n"
           "QComboBox::drop-down { border: none; width: 28px; }\n"
           "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %4;"
           " selection-background-color: %6; selection-color: %2; outline: none; }\n")
           .arg(card, ink, cssAlpha(p.peach, 0.6), css(p.hairline), css(p.muted), css(p.sunken));

  s += QStringLiteral(
           "QPushButton { background: %1; color: %2; border: none; border-radius: 24px; min-height: 48px;"
           " min-width: 20px; padding: 0px 22px; font-size: %3px; %MEDIUM% }\n"
           "QPushButton:hover { background: %4; }\n"
           "QPushButton:pressed { background: %5; }\n"
           "QPushButton:disabled { background: %6; color: %2; }\n")
           .arg(css(p.primary), css(p.onPrimary), button, overlay(p.primary, p.onPrimary, 0.08),
                overlay(p.primary, p.onPrimary, 0.14), cssAlpha(p.primary, 0.45));
  s += QStringLiteral(
           "QPushButton[variant=\"outlined\"] { background: %1; color: %2; border: 1px solid %3; }\n"
           "QPushButton[variant=\"outlined\"]:hover { background: %4; }\n"
           "QPushButton[variant=\"outlined\"]:pressed { background: %5; }\n"
           "QPushButton[variant=\"outlined\"]:disabled { background: %1; color: %6; }\n"
           "QPushButton[variant=\"text\"] { background: transparent; color: %2; border: none; min-height: 40px;"
           " padding: 0px 12px; font-size: 14px; %MEDIUM% }\n"
           "QPushButton[variant=\"text\"]:hover { background: %7; }\n"
           "QPushButton[variant=\"text\"]:pressed { background: %8; }\n"
           "QPushButton[variant=\"text\"]:disabled { background: transparent; color: %6; }\n"
           "QPushButton[variant=\"text\"][destructive=\"true\"] { color: %9; }\n")
           .arg(card, ink, css(p.hairline), overlay(p.card, p.ink, 0.04), overlay(p.card, p.ink, 0.08), css(p.muted),
                cssAlpha(p.ink, 0.06), cssAlpha(p.ink, 0.10), css(p.danger));
  s += QStringLiteral(
           "QToolButton { background: transparent; color: %1; border: none; border-radius: 18px; padding: 6px; }\n"
           "QToolButton:hover { background: %2; }\n"
           "QToolButton:pressed { background: %3; }\n"
           "QCheckBox, QRadioButton { color: %1; spacing: 10px; }\n")
           .arg(ink, cssAlpha(p.ink, 0.06), cssAlpha(p.ink, 0.10));
  s += QStringLiteral(
           "QScrollArea, QAbstractScrollArea { background: transparent; border: none; }\n"
           "QScrollArea > QWidget > QWidget { background: transparent; }\n"
           "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 1px; }\n"
           "QScrollBar:horizontal { background: transparent; height: 10px; margin: 1px 2px; }\n"
           "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; margin: 0px 2px; }\n"
           "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; margin: 2px 0px; }\n"
           "QScrollBar::handle:hover { background: %2; }\n"
           "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }\n"
           "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
           .arg(cssFade(p.muted, 0.45), cssFade(p.muted, 0.7));
  s += QStringLiteral(
           "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 16px; padding: 6px; }\n"
           "QMenu[squareCorners=\"true\"] { border-radius: 0px; }\n"
           "QMenu::item { padding: 9px 16px; border-radius: 10px; background: transparent; font-size: 14px; }\n"
           "QMenu::item:selected { background: %4; }\n"
           "QMenu::item:disabled { color: %5; }\n"
           "QMenu::separator { height: 1px; background: %3; margin: 6px 8px; }\n"
           "QToolTip { background: %2; color: %6; border: none; padding: 6px 10px; font-size: 12px; }\n")
           .arg(card, ink, css(p.hairline), css(p.sunken), css(p.muted), css(p.background));
  s += QStringLiteral(
           "QProgressBar { background: %1; border: none; border-radius: 2px; max-height: 4px; min-height: 4px;"
           " text-align: center; color: transparent; }\n"
           "QProgressBar::chunk { background: %2; border-radius: 2px; }\n"
           "QTabWidget::pane { border: none; border-top: 1px solid %3; }\n"
           "QTabBar::tab { background: transparent; color: %4; padding: 10px 16px; border: none;"
           " border-bottom: 2px solid transparent; font-size: 14px; %MEDIUM% }\n"
           "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }\n"
           "QListView, QListWidget, QTreeView { background: transparent; color: %2; border: none; outline: none; }\n"
           "QListView::item, QListWidget::item { border-radius: 16px; padding: 10px 14px; }\n"
           "QListView::item:selected, QListWidget::item:selected { background: %5; color: %2; }\n"
           "QListView::item:hover, QListWidget::item:hover { background: %6; }\n"
           "QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { border: none; background: %3; max-height: 1px; }\n"
           // The file chooser's column headers: left transparent they show through to nothing.
           "QHeaderView { background: %7; border: none; }\n"
           "QHeaderView::section { background: %7; color: %4; border: none; border-bottom: 1px solid %3;"
           " padding: 6px 10px; font-size: 12px; }\n"
           "QDialog { background: %7; }\n")
           .arg(css(p.secondary), ink, css(p.hairline), css(p.muted), css(p.sunken), cssAlpha(p.ink, 0.04), card);
  s.replace(QStringLiteral("%MEDIUM%"), medium);
  return s;
}

QPalette themeQtPalette(const AppPalette& p) {
  QPalette q;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    q.setColor(group, QPalette::Window, p.background);
    q.setColor(group, QPalette::WindowText, group == QPalette::Disabled ? p.muted : p.ink);
    q.setColor(group, QPalette::Base, p.card);
    q.setColor(group, QPalette::AlternateBase, p.sunken);
    q.setColor(group, QPalette::Text, group == QPalette::Disabled ? p.muted : p.ink);
    q.setColor(group, QPalette::Button, p.card);
    q.setColor(group, QPalette::ButtonText, group == QPalette::Disabled ? p.muted : p.ink);
    q.setColor(group, QPalette::BrightText, p.danger);
    q.setColor(group, QPalette::Highlight, withAlpha(p.peach, 0.6));
    q.setColor(group, QPalette::HighlightedText, p.ink);
    q.setColor(group, QPalette::PlaceholderText, p.muted);
    q.setColor(group, QPalette::ToolTipBase, p.ink);
    q.setColor(group, QPalette::ToolTipText, p.background);
    q.setColor(group, QPalette::Link, p.ink);
    q.setColor(group, QPalette::LinkVisited, p.ink);
    q.setColor(group, QPalette::Light, p.card);
    q.setColor(group, QPalette::Midlight, p.sunken);
    q.setColor(group, QPalette::Mid, p.secondary);
    q.setColor(group, QPalette::Dark, p.muted);
    q.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 60));
  }
  return q;
}

}  // namespace vemba
