#include "core/widgets/theme_colors.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include <memory>

#include "core/design/theme_notifier.h"

namespace vemba {
namespace {

// One per control: its roles, kept so that a second call replaces rather than adds.
class PaletteFollower : public QObject {
public:
  explicit PaletteFollower(QWidget* widget) : QObject(widget), widget_(widget) {
    setObjectName(QStringLiteral("palette-follower"));
    onThemeChange(this, [this] { apply(); });
    // A style sheet sets the control's colours again when it polishes it: these go on top.
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) apply();
    return false;
  }
  void setRoles(PaletteRoles roles) {
    roles_ = std::move(roles);
    apply();
  }

private:
  void apply() {
    const AppPalette& p = AppPalette::of(widget_);
    apply(widget_, p);
    // The style sheet gives a text area's viewport (a combo box's or spin box's field) a copy of the
    // control's palette when it polishes it: a theme change that polishes nothing again sets that copy too.
    if (QWidget* inner = embedded(); inner && inner != widget_) apply(inner, p);
  }
  void apply(QWidget* widget, const AppPalette& p) {
    QPalette colors = widget->palette();
    for (const auto& [qtRole, color] : roles_)
      for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colors.setColor(group, qtRole, color(p));
    if (colors != widget->palette() || colors.resolveMask() != widget->palette().resolveMask())
      widget->setPalette(colors);
  }
  QWidget* embedded() const {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget_)) return area->viewport();
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) return combo->lineEdit();
    if (qobject_cast<QAbstractSpinBox*>(widget_)) return widget_->findChild<QLineEdit*>();
    return nullptr;
  }

  QWidget* widget_;
  PaletteRoles roles_;
};

}  // namespace

void followPalette(QWidget* widget, PaletteRoles roles) {
  // Found again by name: the follower has no meta-object of its own to be looked up by type.
  auto* follower = static_cast<PaletteFollower*>(
      widget->findChild<QObject*>(QStringLiteral("palette-follower"), Qt::FindDirectChildrenOnly));
  if (!follower) follower = new PaletteFollower(widget);
  follower->setRoles(std::move(roles));
}

}  // namespace vemba
