#include "features/settings/presentation/form_sheet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/ui/modal_route.h"

namespace vemba {

namespace {

// The standard sheet pads 20; the forms sit 4 further in.
QWidget* formSheetBody(QWidget* child) {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("form-sheet-body"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(4, 0, 4, 4);
  child->setParent(body);
  column->addWidget(child);
  return body;
}

}  // namespace

FormSheet::FormSheet(QWidget* child, QWidget* parent) : VembaSheet(formSheetBody(child), true, parent) {
  setObjectName(QStringLiteral("form-sheet"));
  setAttribute(Qt::WA_TranslucentBackground);
  content()->installEventFilter(this);
}

bool FormSheet::eventFilter(QObject* watched, QEvent* event) {
  // The body sits in a scroll area, which keeps its layout changes (an error line shown) to itself: the
  // sheet asks to be placed again, taller up to the window's height.
  if (watched == content() && event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  }
  return VembaSheet::eventFilter(watched, event);
}

void FormSheet::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = ThemeMetrics::sheetRadius;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 1);
    QPainterPath path;
    path.moveTo(box.left(), box.bottom());
    path.lineTo(box.left(), box.top() + r);
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(box.right() - r, box.top());
    path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(box.right(), box.bottom());
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(AppPalette::of(this).background);
    p.drawPath(path);
  }
  VembaSheet::paintEvent(event);
}

QCoro::Task<std::optional<QVariant>> showFormSheet(const QWidget* context, QWidget* child) {
  co_return co_await ModalRoute::show(context, new FormSheet(child), ModalRoute::Kind::sheet);
}

}  // namespace vemba
#include "moc_form_sheet.cpp"
