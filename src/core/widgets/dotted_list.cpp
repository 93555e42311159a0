/*
 * Builds all its rows once in the constructor, stacking a dot and a text per item in an inner
 * widget that a glass panel then wraps; the panel fills the whole list.
 */
#include "core/widgets/dotted_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/glass_panel.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

class Bullet : public QWidget {
public:
  explicit Bullet(QWidget* parent) : QWidget(parent) {
    setFixedWidth(4);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::of(this).clay);
    // Placed at a fixed 7 px from the top rather than centred, so the dot stays level with the
    // start of the text when the row is taller.
    painter.drawEllipse(QRectF(0, 7, 4, 4));
  }
};

}  // namespace

DottedList::DottedList(const QStringList& items, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* content = new QWidget();
  content->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const QString& item : items) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(10);
    row->addWidget(new Bullet(content));
    // The stretch of 1 gives the text all the width left beside the 4 px dot and the 10 px gap.
    row->addWidget(new PaletteText(item, {dmSans(14), role(&AppPalette::ink), 1.4, 0}, content), 1);
    column->addLayout(row);
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new GlassPanel(content, QMargins(18, 16, 18, 16), 20, {}, {}, this));
}

}  // namespace vemba
#include "moc_dotted_list.cpp"
