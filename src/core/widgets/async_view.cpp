/*
 * Switches one stacked layout between a loading page, an error page and the caller's content. The
 * loading page is made when first needed and then reused, while an error page is built for each
 * new error and discarded later. Each show method records its state, which showError reads to
 * recognise a repeat.
 */
#include "core/widgets/async_view.h"

#include <QStackedLayout>

#include "core/widgets/error_view.h"
#include "core/widgets/loading_view.h"

namespace vemba {

AsyncViewBase::AsyncViewBase(QWidget* content, std::function<void()> retry, QWidget* parent)
    : QWidget(parent), stack_(new QStackedLayout(this)), content_(content), retry_(std::move(retry)) {
  setAttribute(Qt::WA_TranslucentBackground);
  stack_->setContentsMargins(0, 0, 0, 0);
  if (content_) stack_->addWidget(content_);
  showLoading();
}

void AsyncViewBase::showLoading() {
  shownError_ = nullptr;
  if (!loading_) {
    loading_ = new LoadingView(this);
    stack_->addWidget(loading_);
  }
  stack_->setCurrentWidget(loading_);
  shown_ = AsyncShown::loading;
}

void AsyncViewBase::showError(std::exception_ptr error) {
  // The same exception object shown again keeps its view, so a repeated update does not rebuild
  // the button under the user's pointer.
  if (shown_ == AsyncShown::error && shownError_ == error && errorView_) return;
  if (errorView_) {
    stack_->removeWidget(errorView_);
    errorView_->hide();
    errorView_->deleteLater();  // "Try again" on it may be what led here
  }
  shownError_ = error;
  // The retry may change the value at once and so replace this error view: it must not touch it after.
  std::function<void()> retry;
  if (retry_) {
    retry = [self = QPointer<AsyncViewBase>(this)] {
      if (self && self->retry_) self->retry_();
    };
  }
  errorView_ = new ErrorView(std::move(error), std::move(retry), this);
  stack_->addWidget(errorView_);
  stack_->setCurrentWidget(errorView_);
  shown_ = AsyncShown::error;
}

void AsyncViewBase::showContent() {
  shownError_ = nullptr;
  // The content becomes current before the error view leaves, so the stack never has to pick a
  // replacement page itself.
  if (content_) stack_->setCurrentWidget(content_);
  if (errorView_) {
    stack_->removeWidget(errorView_);
    errorView_->hide();
    errorView_->deleteLater();
  }
  shown_ = AsyncShown::content;
}

}  // namespace vemba
#include "moc_async_view.cpp"
