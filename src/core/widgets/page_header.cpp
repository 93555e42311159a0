/*
 * Builds a page's top row in one of two forms: a lone text link, or a back circle beside a title
 * block with an optional trailing widget. Both forms send their click to runBack. The second form
 * also makes room for a floating menu button, worked out in the constructor and again at each
 * show, because the answer depends on the header's ancestors.
 */
#include "core/widgets/page_header.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/go_back.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

constexpr int kMenuIndent = 52;
constexpr int kMenuHeight = 44;

// A text button that paints itself; sizeHint and paintEvent must use the same font and padding, or
// the text is clipped or off centre.
class BackLink : public QAbstractButton {
public:
  BackLink(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("\u2039 ") + label.toUpper());
    // The accessible name is the plain label, without the arrow and the capitals of the painted
    // text.
    setAccessibleName(label);
    setObjectName(QStringLiteral("page-back-link"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF fm(font11());
    // Leaves 1 pixel at each side and 6 above and below, matching the text position in paintEvent.
    return QSize(qCeil(fm.horizontalAdvance(text())) + 2, qCeil(fm.height()) + 12);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& p = AppPalette::of(this);
    if (isDown() || underMouse()) {
      painter.setPen(Qt::NoPen);
      // Pressed takes precedence over hover and doubles the tint, from 0.04 to 0.08.
      painter.setBrush(ColorFade::fade(p.ink, isDown() ? 0.08 : 0.04));
      painter.drawRoundedRect(rect(), 8, 8);
    }
    const QFontMetricsF fm(font11());
    painter.setFont(font11());
    painter.setPen(p.muted);
    painter.drawText(QPointF(1, 6 + fm.ascent()), text());
  }

private:
  static QFont font11() { return dmSans(11, 500, 1.1); }
};

}  // namespace

// Walks from the widget itself up through its parents. The nearest one that has the property
// decides, even when its value is false; with none, the button counts as shown.
bool PageHeader::menuButtonShown(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant visible = w->property("menuVisible");
    if (visible.isValid()) return visible.toBool();
  }
  return true;
}

PageHeader::PageHeader(PageHeaderVariant variant, const QString& title, Options options, QWidget* parent)
    : QWidget(parent), variant_(variant), options_(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  if (variant_ == PageHeaderVariant::backLink) {
    auto* link = new BackLink(options_.backLabel, this);
    connect(link, &QAbstractButton::clicked, this, &PageHeader::runBack);
    row->addWidget(link, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    // The link form has no title block and needs no menu room, so it ends here.
    return;
  }
  auto* back = new BackCircle([this] { runBack(); }, 36, this);
  back->setAccessibleName(options_.backLabel);
  row->addWidget(back, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout();
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);  // the stretches centre the title block beside the circle
  // A long title takes a second line rather than losing its end on a narrow window.
  auto* titleText = new PaletteText(title, {dmSans(options_.titleSize, 500), role(&AppPalette::ink), 1.25, 2}, this);
  titleText->setObjectName(QStringLiteral("page-header-title"));
  titleText->setHeading();
  column->addWidget(titleText);
  if (!options_.subtitle.isEmpty()) {
    column->addWidget(new PaletteText(options_.subtitle, {dmSans(12), role(&AppPalette::muted), 1.35, 2}, this));
  }
  column->addStretch(1);
  row->addLayout(column, 1);
  if (options_.trailing) {
    // Makes the header the owner, so the widget is deleted along with it.
    options_.trailing->setParent(this);
    row->addWidget(options_.trailing, 0, Qt::AlignVCenter);
  }
  applyMenuRoom();
}

void PageHeader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The header may have been built before it was placed under its final parents, so the lookup is
  // repeated once it is shown.
  applyMenuRoom();
}

void PageHeader::applyMenuRoom() {
  // The link form keeps its zero margins.
  if (variant_ != PageHeaderVariant::back) return;
  // Beside the floating menu button: indented past it and at least as tall, level with it.
  const bool shown = menuButtonShown(this);
  layout()->setContentsMargins(shown ? kMenuIndent : 0, 0, 0, 0);
  // Zero lifts an earlier minimum, so a header that is shown again without the menu button can
  // shrink back.
  setMinimumHeight(shown ? kMenuHeight : 0);
}

void PageHeader::runBack() {
  // A given callback replaces the default navigation rather than running before it.
  if (options_.onBack)
    options_.onBack();
  else
    goBack(this);
}

}  // namespace vemba
#include "moc_page_header.cpp"
