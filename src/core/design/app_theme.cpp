#include "core/design/app_theme.h"

#include <QGraphicsEffect>
#include <QHash>
#include <QObject>
#include <QRegion>
#include <QSet>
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
  const QString medium = QStringLiteral("font-family: \"%1\"; font-weight: 500;").arg(kTextFamily);
  s += QStringLiteral(
           // Fields paint their own rounded fill and outline (ThemeStyle): a style-sheet border leaves specks
           // where the rounded ends meet the straight edges. The transparent 1px border keeps the text's place.
           // Their text, selection and placeholder colours are the Qt palette's (themeQtPalette): a theme
           // change then restyles none of them.
           "QLineEdit, QComboBox { background: transparent; border: 1px solid transparent; border-radius: 24px;"
           " padding: 13px 20px; font-size: 16px; }\n"
           "QTextEdit, QPlainTextEdit { background: transparent; border: 1px solid transparent;"
           " border-radius: 20px; padding: 8px 14px; font-size: 16px; }\n"
           "QComboBox::drop-down { border: none; width: 28px; }\n"
           "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
           " selection-background-color: %4; selection-color: %2; outline: none; }\n")
           .arg(card, ink, css(p.hairline), css(p.sunken));

  // Buttons take their fills and label colours from ThemeStyle, which paints them from the controls' palette:
  // a theme change restyles none of them. An outlined button's border stays here.
  s += QStringLiteral(
           "QPushButton { border: none; border-radius: %1px; min-height: 48px; min-width: 20px; padding: 0px 22px;"
           " font-size: %2px; %MEDIUM% }\n"
           // Only the colour, apart from the width: then the border alone differs between the themes.
           "QPushButton[variant=\"outlined\"] { border: 1px solid; border-color: %3; }\n"
           "QPushButton[variant=\"text\"] { border: none; min-height: 40px; padding: 0px 12px; font-size: 14px;"
           " %MEDIUM% }\n")
           .arg(QString::number(ThemeMetrics::buttonRadius), button, css(p.hairline));
  s += QStringLiteral(
           "QToolButton { background: transparent; color: %1; border: none; border-radius: 18px; padding: 6px; }\n"
           "QToolButton:hover { background: %2; }\n"
           "QToolButton:pressed { background: %3; }\n"
           "QCheckBox, QRadioButton { spacing: 10px; }\n")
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

namespace {

// One rule of a sheet: its selectors as written and its declarations ("property: value"), read in place
// (the sheet's text outlives them).
struct SheetRule {
  QStringView selectors;
  std::vector<QStringView> declarations;
};

std::vector<SheetRule> sheetRules(QStringView sheet) {
  std::vector<SheetRule> rules;
  QStringView rest(sheet);
  for (qsizetype open = rest.indexOf(u'{'); open >= 0; open = rest.indexOf(u'{')) {
    const qsizetype close = rest.indexOf(u'}', open);
    if (close < 0) break;
    SheetRule rule{rest.first(open).trimmed(), {}};
    for (QStringView declaration : rest.sliced(open + 1, close - open - 1).tokenize(u';')) {
      declaration = declaration.trimmed();
      if (!declaration.isEmpty()) rule.declarations.push_back(declaration);
    }
    rules.push_back(std::move(rule));
    rest = rest.sliced(close + 1);
  }
  return rules;
}

QStringView propertyOf(QStringView declaration) {
  const qsizetype colon = declaration.indexOf(u':');
  return (colon < 0 ? declaration : declaration.first(colon)).trimmed();
}

// The last compound selector of a selector ("QComboBox QAbstractItemView" gives the view's): where it starts
// and where its type name ends.
struct Compound {
  qsizetype start = 0;
  qsizetype typeEnd = 0;
};

Compound lastCompound(QStringView selector) {
  Compound c;
  bool inBrackets = false;
  bool inQuotes = false;
  for (qsizetype i = 0; i < selector.size(); ++i) {
    const QChar ch = selector.at(i);
    if (inQuotes) {
      inQuotes = ch != u'"';
    } else if (ch == u'"') {
      inQuotes = true;
    } else if (ch == u'[') {
      inBrackets = true;
    } else if (ch == u']') {
      inBrackets = false;
    } else if (!inBrackets && (ch == u' ' || ch == u'>')) {
      c.start = i + 1;
    }
  }
  c.typeEnd = c.start;
  while (c.typeEnd < selector.size() &&
         (selector.at(c.typeEnd).isLetterOrNumber() || selector.at(c.typeEnd) == u'_' || selector.at(c.typeEnd) == u'-'))
    ++c.typeEnd;
  return c;
}

// The cascade a selector's declarations take part in: its type and sub-control ("QMenu::item").
QString cascadeOf(QStringView selector) {
  const Compound c = lastCompound(selector);
  QString key = selector.sliced(c.start, c.typeEnd - c.start).toString();
  const qsizetype sub = selector.indexOf(u"::", c.typeEnd);
  if (sub >= 0) {
    qsizetype end = sub + 2;
    while (end < selector.size() && (selector.at(end).isLetterOrNumber() || selector.at(end) == u'-')) ++end;
    key += selector.sliced(sub, end - sub);
  }
  return key;
}

std::vector<QStringView> selectorsOf(const SheetRule& rule) {
  std::vector<QStringView> list;
  for (QStringView selector : rule.selectors.tokenize(u',')) list.push_back(selector.trimmed());
  return list;
}

// The attribute conditions of a compound, [name="value"], read by hand: the sheet is built before the first
// frame, and a regular expression would load and compile PCRE for it.
std::vector<std::pair<QByteArray, QString>> attributeConditionsOf(QStringView text) {
  std::vector<std::pair<QByteArray, QString>> out;
  for (qsizetype at = text.indexOf(u'['); at >= 0; at = text.indexOf(u'[', at + 1)) {
    qsizetype end = at + 1;
    while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == u'_' || text[end] == u'-')) ++end;
    if (end == at + 1 || !text.sliced(end).startsWith(u"=\"")) continue;
    const qsizetype close = text.indexOf(u'"', end + 2);
    if (close < 0 || close + 1 >= text.size() || text[close + 1] != u']') continue;
    out.emplace_back(text.sliced(at + 1, end - at - 1).toLatin1(), text.sliced(end + 2, close - end - 2).toString());
    at = close + 1;
  }
  return out;
}

const QString kDarkCondition = QStringLiteral("[darkTheme=\"true\"]");

struct SwitchableSheet {
  QString sheet;
  std::vector<ThemeRestyleTarget> targets;
};

// The light palette's sheet, then each rule again for darkTheme = true with the dark palette's values of the
// declarations whose values differ, and of every declaration of the same property in the same cascade. The
// condition makes each such rule more specific than its light one, in the same order among themselves, so
// under it every property resolves as it would in the dark palette's own sheet.
SwitchableSheet buildSwitchableSheet(const AppTheme& theme) {
  SwitchableSheet out;
  // Both texts outlive the rules read from them: the sheet grows from a copy of the light one.
  const QString lightText = themeStyleSheet(AppPalette::light(), theme);
  const QString darkText = themeStyleSheet(AppPalette::dark(), theme);
  out.sheet = lightText;
  const std::vector<SheetRule> light = sheetRules(lightText);
  const std::vector<SheetRule> dark = sheetRules(darkText);
  if (light.size() != dark.size()) return out;
  // Each rule's selectors and their cascades, read once: the sheet is built before the first frame.
  struct Parsed {
    std::vector<QStringView> selectors;
    QStringList cascades;
  };
  std::vector<Parsed> parsed(light.size());
  for (size_t i = 0; i < light.size(); ++i) {
    parsed[i].selectors = selectorsOf(light[i]);
    for (QStringView selector : parsed[i].selectors) parsed[i].cascades += cascadeOf(selector) + u'|';
  }
  const auto key = [](QString cascade, QStringView property) { return cascade.append(property); };
  // The cascades and properties whose values differ.
  QSet<QString> differing;
  for (size_t i = 0; i < light.size(); ++i) {
    if (light[i].declarations.size() != dark[i].declarations.size()) continue;
    for (size_t d = 0; d < light[i].declarations.size(); ++d) {
      if (light[i].declarations[d] == dark[i].declarations[d]) continue;
      const QStringView property = propertyOf(light[i].declarations[d]);
      for (const QString& cascade : parsed[i].cascades) differing.insert(key(cascade, property));
    }
  }
  for (size_t i = 0; i < light.size(); ++i) {
    const std::vector<QStringView>& selectors = parsed[i].selectors;
    QStringList declarations;
    for (QStringView declaration : dark[i].declarations) {
      const QStringView property = propertyOf(declaration);
      const bool twin = std::any_of(parsed[i].cascades.begin(), parsed[i].cascades.end(),
                                    [&](const QString& cascade) { return differing.contains(key(cascade, property)); });
      if (twin) declarations += declaration.toString();
    }
    if (declarations.isEmpty()) continue;
    QStringList darkSelectors;
    for (QStringView selector : selectors) {
      const Compound c = lastCompound(selector);
      darkSelectors += selector.first(c.typeEnd).toString() + kDarkCondition + selector.sliced(c.typeEnd).toString();
      ThemeRestyleTarget target;
      target.type = selector.sliced(c.start, c.typeEnd - c.start).toLatin1();
      const qsizetype sub = selector.indexOf(u':', c.typeEnd);
      target.conditions = attributeConditionsOf(selector.mid(c.typeEnd, sub < 0 ? -1 : sub - c.typeEnd));
      if (std::find(out.targets.begin(), out.targets.end(), target) == out.targets.end())
        out.targets.push_back(std::move(target));
    }
    out.sheet += darkSelectors.join(QStringLiteral(", ")) + QStringLiteral(" { ") + declarations.join(QStringLiteral("; ")) +
                 QStringLiteral("; }\n");
  }
  return out;
}

const SwitchableSheet& switchableSheet(const AppTheme& theme) {
  // The sheet reads only the button size of the theme; the two standard themes give the same sheet.
  static std::optional<std::pair<qreal, SwitchableSheet>> made;
  if (!made || made->first != theme.button.size) made.emplace(theme.button.size, buildSwitchableSheet(theme));
  return made->second;
}

}  // namespace

QString switchableStyleSheet(const AppTheme& theme) { return switchableSheet(theme).sheet; }

bool ThemeRestyleTarget::matches(const QWidget* widget) const {
  // Qt's sheets name a tool tip's label QToolTip.
  if (type == "QToolTip" ? qstrcmp(widget->metaObject()->className(), "QTipLabel") != 0 : !widget->inherits(type))
    return false;
  return std::all_of(conditions.begin(), conditions.end(),
                     [&](const auto& c) { return widget->property(c.first.constData()).toString() == c.second; });
}

bool themeRestyles(const QWidget* widget) {
  const auto& targets = switchableSheet(AppTheme::light()).targets;
  // Most classes are of no target's type: that is known once per class, before any property is read.
  static QHash<const QMetaObject*, bool> typed;
  const QMetaObject* meta = widget->metaObject();
  auto known = typed.constFind(meta);
  if (known == typed.constEnd()) {
    // The class and its bases, each looked up once among the targets' types.
    static const QSet<QByteArray> types = [&] {
      QSet<QByteArray> names;
      for (const ThemeRestyleTarget& t : targets) names.insert(t.type == "QToolTip" ? QByteArray("QTipLabel") : t.type);
      return names;
    }();
    bool any = false;
    for (const QMetaObject* m = meta; m && !any; m = m->superClass())
      any = types.contains(QByteArray::fromRawData(m->className(), qsizetype(qstrlen(m->className()))));
    known = typed.insert(meta, any);
  }
  return *known &&
         std::any_of(targets.begin(), targets.end(), [&](const ThemeRestyleTarget& t) { return t.matches(widget); });
}

namespace {

QColor halfAlpha(QColor c) {
  c.setAlpha((c.alpha() + 1) / 2);
  return c;
}

}  // namespace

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
    // As a style-sheet text colour would give a field: the text colour at half its alpha.
    q.setColor(group, QPalette::PlaceholderText, halfAlpha(group == QPalette::Disabled ? p.muted : p.ink));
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

std::vector<std::pair<const char*, QPalette>> themeClassPalettes(const AppPalette& p) {
  // A check box's or radio button's label keeps the ink when disabled.
  QPalette buttons = themeQtPalette(p);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) buttons.setColor(group, role, p.ink);
    buttons.setColor(group, QPalette::PlaceholderText, halfAlpha(p.ink));
  }
  return {{"QCheckBox", buttons}, {"QRadioButton", buttons}};
}

}  // namespace vemba
