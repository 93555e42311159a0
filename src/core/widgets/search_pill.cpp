/*
 * Wraps a line edit in a rounded background with an icon on its left. The user's edits go to the
 * caller's callback, and the first show can move the focus into the field.
 */
#include "core/widgets/search_pill.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/widgets/bare_input_decoration.h"

namespace vemba {
namespace {

class SearchIcon : public QWidget {
public:
  explicit SearchIcon(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    // A click on the icon goes to the pill beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QRectF iconBox(0, 0, 16, 16);
    iconBox.moveCenter(QRectF(rect()).center());
    drawIcon(painter, iconBox, QStringLiteral("search"), AppPalette::of(this).muted);
  }
};

}  // namespace

SearchPill::SearchPill(const QString& hint, std::function<void(const QString&)> onChanged, const QString& fieldKey,
                       bool autofocus, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), autofocus_(autofocus) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(10);
  row->addWidget(new SearchIcon(this), 0, Qt::AlignVCenter);
  row->addWidget(field_, 1);
  bareInputDecoration(field_, hint, 14);
  field_->setObjectName(fieldKey);
  // The hint doubles as the name that assistive technology reads.
  field_->setAccessibleName(hint);
  // textEdited fires for the user's edits but not for setText, so text set from code does not
  // reach the callback.
  connect(field_, &QLineEdit::textEdited, this, [onChanged = std::move(onChanged)](const QString& text) {
    if (onChanged) onChanged(text);
  });
}

void SearchPill::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Cleared on first use, so showing the pill again later does not pull the focus back.
  if (autofocus_) {
    autofocus_ = false;
    field_->setFocus(Qt::OtherFocusReason);
  }
}

void SearchPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.secondary);
  // A radius of half the height makes the ends semicircles: 20 for a pill 40 high.
  painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
}

}  // namespace vemba
#include "moc_search_pill.cpp"
