#include "features/composer/presentation/composer_page.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/widgets/page_kit.h"
#include "features/composer/presentation/thread_composer.h"

namespace vemba {

ComposerPage::ComposerPage(Container& container, BodyBuilder body, QString hint, QWidget* parent)
    : QWidget(parent), insets_(pagePadding(this, kBottomRoom)) {
  setObjectName(QStringLiteral("composer-page"));
  body_ = body ? body(this, insets_) : nullptr;
  if (!body_) body_ = new QWidget(this);
  body_->setParent(this);

  ComposerSetup setup;
  setup.hint = std::move(hint);
  setup.enabled = true;
  // The home composer's waiting text is not for this page.
  setup.takesPrefill = false;
  composer_ = new ThreadComposer(container, std::move(setup), this);
  connect(composer_, &ThreadComposer::sendRequested, this,
          [this](const QString& text, const QList<MediaRef>&) { emit sendRequested(text); });

  // Only the composer is laid out (it grows with its field and attachments, upwards from the bottom
  // edge); the body lies under it across the whole page.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(composer_);
  body_->lower();
  // The body scrolls under the composer: a control the focus moves to there is brought up above it, or
  // Tab would leave it hidden (the scroll area keeps it within its own viewport only).
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepAboveComposer(now); });
}

void ComposerPage::keepAboveComposer(QWidget* focused) {
  if (!focused || !body_->isAncestorOf(focused)) return;
  auto* scroll = body_->findChild<QScrollArea*>();
  if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(focused)) return;
  const int composerTop = composer_->mapTo(this, QPoint(0, 0)).y();
  const int bottom = focused->mapTo(this, QPoint(0, focused->height())).y();
  const int over = bottom + 12 - composerTop;
  if (over > 0) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + over);
}

void ComposerPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  body_->setGeometry(rect());
}

}  // namespace vemba
#include "moc_composer_page.cpp"
