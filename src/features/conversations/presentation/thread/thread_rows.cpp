/*
 * Turns one entry of the thread into a widget that a list can reuse for another entry. Each show
 * method picks or builds the content for its kind and become() swaps it in; message, steps and
 * status views are kept while the kind stays the same. The row has no layout, so become() and
 * resizeEvent() stretch the content over it by hand and heightForWidth() answers for it. Content
 * belongs to the row, except the live card, which is lent and goes back to liveHome_.
 */
#include "features/conversations/presentation/thread/thread_rows.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/text/readable_stream.h"
#include "core/text/readable_text.h"
#include "core/ui/accessibility.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/thread/thread_status.h"
#include "features/conversations/presentation/widgets/message_view.h"

namespace vemba {

QWidget* makeMessageRow(ThreadLayout layout, ThreadCardBuilder cards, ThreadRetry retry, QWidget* parent) {
  if (layout == ThreadLayout::group) return new GroupMessageView(std::move(cards), std::move(retry), parent);
  return new MessageView(std::move(cards), std::move(retry), parent);
}

// `row` must come from makeMessageRow(), because the cast to MessageViewBase is unchecked.
void fillMessageRow(QWidget* row, const Message& message, bool busy) {
  row->setObjectName(QStringLiteral("message-") + message.id);
  static_cast<MessageViewBase*>(row)->setMessage(message, busy);
}

ThreadEntryRow::ThreadEntryRow(ThreadLayout layout, ThreadCardBuilder cards, ThreadRetry retry,
                               std::function<void()> loadOlder, QWidget* parent)
    : QWidget(parent),
      layout_(layout),
      cards_(std::move(cards)),
      retry_(std::move(retry)),
      loadOlder_(std::move(loadOlder)) {
  // It only hosts its entry: grown, it repaints what its entry changed, not all of itself.
  setAttribute(Qt::WA_StaticContents);
}

// Hands a lent live card back first; as a child it would otherwise be deleted with the row.
ThreadEntryRow::~ThreadEntryRow() {
  if (kind_ == ThreadEntry::Kind::liveTask && content_ && liveHome_) {
    content_->hide();
    content_->setParent(liveHome_);
  }
}

void ThreadEntryRow::become(ThreadEntry::Kind kind, QWidget* content) {
  if (content_ && content_ != content) {
    // The live card is the thread's, lent to whichever row shows it: it goes back, not away.
    if (kind_ == ThreadEntry::Kind::liveTask && liveHome_) {
      content_->hide();
      content_->setParent(liveHome_);
    } else {
      // Deferred, because the old content may be the load-older box whose button is still emitting
      // the click that led here.
      content_->deleteLater();
    }
  }
  // Set only now: the branch above needs the kind of the old content.
  kind_ = kind;
  content_ = content;
  if (content_) {
    content_->setParent(this);
    content_->setGeometry(rect());
    // setParent() hides a widget, so it has to be shown again.
    content_->show();
  }
  updateGeometry();
}

void ThreadEntryRow::showMessage(const Message& message, bool busy) {
  // kind_ starts as message with no content, so the kind alone does not prove there is a view to
  // fill.
  if (kind_ != ThreadEntry::Kind::message || !content_)
    become(ThreadEntry::Kind::message, makeMessageRow(layout_, cards_, retry_, this));
  fillMessageRow(content_, message, busy);
  // A screen reader reads the thread as a list of messages: who said it, then what.
  setAccessibleRole(this, QAccessible::ListItem, spokenMessage(message, &spoken_));
  setAccessibleBusy(this, busy);
}

QString spokenMessage(const Message& message, PlainStart* reading) {
  // A screen reader needs the start of a long reply, not a whole page of it in one name.
  constexpr int kMaxSpoken = 2000;
  // Not trimmed into a copy (a reply may be megabytes): the plain start is simplified anyway.
  QString text = QStringView(message.text).trimmed().isEmpty() ? QString() : message.text;
  // An empty text falls back to the card's title, then to the message's own title; with none of
  // them only the speaker is read.
  if (text.isEmpty() && message.card) text = message.card->title;
  if (text.isEmpty() && message.title) text = *message.title;
  // One character over the limit is asked for, so the next check can tell a longer text, cut to
  // 2000 plus an ellipsis, from one of exactly 2000, which stays whole.
  text = reading ? plainMarkdownStart(text, kMaxSpoken + 1, *reading) : plainMarkdownStart(text, kMaxSpoken + 1);
  if (text.size() > kMaxSpoken) text = text.left(kMaxSpoken) + QStringLiteral("\u2026");
  const QString who = message.role == MessageRole::user ? QStringLiteral("You") : QStringLiteral("Vemba");
  return text.isEmpty() ? who : who + QStringLiteral(": ") + text;
}

void ThreadEntryRow::showLoadOlder(bool loading) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("load-older"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  if (loading) {
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(new VembaLoader(20, std::nullopt, box), 0, Qt::AlignHCenter);
  } else {
    auto* button = new QPushButton(QStringLiteral("Load earlier messages"), box);
    button->setFlat(true);
    button->setFont(dmSans(13, 500));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, box, [this] {
      if (loadOlder_) loadOlder_();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
  }
  become(ThreadEntry::Kind::loadOlder, box);
  setAccessibleRole(this, QAccessible::Grouping, QString());
}

void ThreadEntryRow::showSteps(const StepsInput& input) {
  auto* view = kind_ == ThreadEntry::Kind::steps ? qobject_cast<StepsView*>(content_) : nullptr;
  if (!view) {
    const StepsViews::Make make = StepsViews::registered();
    // With no steps view registered the content becomes null, and the row stays as an empty entry
    // 1 pixel high.
    view = make ? make(nullptr) : nullptr;
    become(ThreadEntry::Kind::steps, view);
  }
  if (view) view->setSteps(input);
  setAccessibleRole(this, QAccessible::ListItem, QStringLiteral("Vemba’s steps"));
  setAccessibleBusy(this, false);
  // A reused view skips become(), so its new height has to be announced here.
  updateGeometry();
}

void ThreadEntryRow::showLive(QWidget* card) {
  // Skipped when the card already sits in this row, or the row would record itself as the card's
  // home.
  if (card && card->parentWidget() != this) liveHome_ = card->parentWidget();
  become(ThreadEntry::Kind::liveTask, card);
  setAccessibleRole(this, QAccessible::Grouping, QString());
}

void ThreadEntryRow::showStatus(const std::optional<Conversation>& conversation, bool thinking) {
  auto* status = kind_ == ThreadEntry::Kind::thinking ? qobject_cast<ThreadStatus*>(content_) : nullptr;
  if (!status) {
    status = new ThreadStatus;
    status->setObjectName(QStringLiteral("thinking"));
    become(ThreadEntry::Kind::thinking, status);
  }
  status->show(conversation, thinking);
  setAccessibleRole(this, QAccessible::StatusBar, QString());
  updateGeometry();
}

// Asks the content for its height at this width, then its layout, and last takes the size hint,
// which ignores the width.
int ThreadEntryRow::heightForWidth(int width) const {
  if (!content_) return 1;
  if (content_->hasHeightForWidth()) return content_->heightForWidth(width);
  if (content_->layout() && content_->layout()->hasHeightForWidth())
    return content_->layout()->totalHeightForWidth(width);
  return content_->sizeHint().height();
}

QSize ThreadEntryRow::sizeHint() const { return content_ ? content_->sizeHint() : QSize(1, 1); }

void ThreadEntryRow::paintEvent(QPaintEvent* event) {
  ++paints_;
  QWidget::paintEvent(event);
}

void ThreadEntryRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_) content_->setGeometry(rect());
}

}  // namespace vemba
#include "moc_thread_rows.cpp"
