/*
 * Turns an exception into a centred column of mascot, sentence and optional retry button. The
 * sentence is worked out once in the constructor and kept, so message() and the label show the
 * same text.
 */
#include "core/widgets/error_view.h"

#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/network/describe_error.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

ErrorView::ErrorView(std::exception_ptr error, std::function<void()> retry, QWidget* parent)
    : QWidget(parent), message_(describeError(error)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(32, 32, 32, 32);
  outer->addStretch(1);
  outer->addWidget(new VembaMascot(VembaPose::stuck, 92, false, this), 0, Qt::AlignHCenter);
  outer->addSpacing(12);
  auto* text = new PaletteText(message_, {dmSans(14), role(&AppPalette::muted), 1.4, 0, Qt::AlignHCenter}, this);
  outer->addWidget(text);
  // An empty function means the failure cannot be retried, so neither the gap nor the button is
  // added. The test has to come before retry is moved into the pill.
  if (retry) {
    outer->addSpacing(16);
    PillOptions options;
    options.expand = false;
    auto* again = new OutlinePill(QStringLiteral("Try again"), std::move(retry), options, this);
    again->setObjectName(QStringLiteral("error-retry"));
    outer->addWidget(again, 0, Qt::AlignHCenter);
  }
  outer->addStretch(1);
}

}  // namespace vemba
#include "moc_error_view.cpp"
