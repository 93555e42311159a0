#include "core/widgets/bare_input_decoration.h"

#include <QEvent>
#include <QLineEdit>

#include "core/design/app_palette.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

// Re-applies the palette's colours before each paint, so a theme change needs no restyling.
class BareColors : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint || event->type() == QEvent::Show) {
      auto* field = static_cast<QLineEdit*>(watched);
      const auto& p = AppPalette::of(field);
      QPalette colors = field->palette();
      colors.setColor(QPalette::Text, p.ink);
      colors.setColor(QPalette::PlaceholderText, p.muted);
      colors.setColor(QPalette::Base, Qt::transparent);
      colors.setColor(QPalette::Window, Qt::transparent);
      QColor selection = p.peach;
      selection.setAlphaF(0.6);
      colors.setColor(QPalette::Highlight, selection);
      colors.setColor(QPalette::HighlightedText, p.ink);
      if (colors != field->palette()) field->setPalette(colors);
    }
    return false;
  }
};

}  // namespace

void bareInputDecoration(QLineEdit* field, const QString& hint, qreal fontSize) {
  field->setFrame(false);
  field->setPlaceholderText(hint);
  field->setTextMargins(0, 0, 0, 0);
  field->setContentsMargins(0, 0, 0, 0);
  field->setAttribute(Qt::WA_TranslucentBackground);
  field->setFont(dmSans(fontSize));
  field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
  // Found again by name: BareColors has no meta-object of its own to be looked up by type.
  const QString name = QStringLiteral("bare-input-colors");
  if (!field->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
    auto* colors = new BareColors(field);
    colors->setObjectName(name);
    field->installEventFilter(colors);
  }
}

}  // namespace vemba
