/*
 * Shows one conversation message as a column of widgets chosen by its role. setMessage either
 * hands a streamed text to the markdown already on screen or goes through rebuild, which replaces
 * the whole content widget and calls the virtual build. When build returns false the row turns
 * blank and asks for no height. The content sits in no layout of the row, so the row places it by
 * hand and passes its size changes on to whatever lays out the row. markdown_ and contactAsk_
 * point into the current content and are cleared before a new one is filled.
 */
#include "features/conversations/presentation/widgets/message_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/presentation/call_result_card.h"
#include "features/contacts/presentation/widgets/contact_ask_chip.h"
#include "features/conversations/presentation/widgets/bubble_parts.h"
#include "features/conversations/presentation/widgets/message_media.h"
#include "features/media/presentation/media_views.h"
#include "features/markdown/presentation/selectable_text.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

namespace {

// The circle spans y 6 to 12 of an 18 pixel height, which centres it; aligned to the top of the
// row, it stays by the start of a sentence that runs over several lines.
class Dot : public QWidget {
public:
  explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 18); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::of(this).muted);
    painter.drawEllipse(QRectF(0, 6, 6, 6));
  }
};

QWidget* activityLine(const QString& sentence, int fontSize) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(new Dot(row), 0, Qt::AlignTop);
  auto* text = new PaletteText(sentence, PaletteText::Style{dmSans(fontSize), role(&AppPalette::muted), 0, 2}, row);
  text->setObjectName(QStringLiteral("activity-text"));
  layout->addWidget(text, 1);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  row->setSizePolicy(policy);
  return row;
}

FractionBox* aligned(QWidget* child, Qt::Alignment alignment, qreal fraction = 1.0, int maxWidth = 0) {
  return new FractionBox(child, fraction, maxWidth, alignment);
}

}  // namespace

// ---- MessageViewBase

MessageViewBase::MessageViewBase(CardBuilder cards, RetryAction retry, QWidget* parent)
    : QWidget(parent), cards_(std::move(cards)), retry_(std::move(retry)) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The row and its column draw nothing themselves: a reply that grows repaints only the parts that
  // changed, not all of itself.
  setAttribute(Qt::WA_StaticContents);
}

void MessageViewBase::setMessage(const Message& message, bool busy) {
  // built_ lets the first call through even when the message equals a default one, since nothing
  // has been built by then.
  if (built_ && busy == busy_ && message == message_) return;
  if (built_ && busy == busy_ && markdown_ && message.text != message_.text) {
    // With the old text put into a copy of the new message, the comparison sees only the other
    // differences: "Hel" growing to "Hello" passes, while a message that also differs elsewhere is
    // rebuilt.
    Message sameText = message;
    sameText.text = message_.text;
    if (sameText == message_ && growsInPlace(message_, message)) {
      // Only the text moved on (a streamed reply): the markdown takes it in place, read once. Text
      // that reads as nothing any more is built again below.
      markdown_->setMarkdown(message.text);
      if (!markdown_->shown().trimmed().isEmpty()) {
        // message_ has to be current before textGrew runs, because the override reads the text
        // from it.
        message_ = message;
        textGrew();
        updateGeometry();
        return;
      }
    }
  }
  message_ = message;
  busy_ = busy;
  built_ = true;
  setObjectName(QStringLiteral("message-") + message_.id);
  rebuild();
}

void MessageViewBase::rebuild() {
  // Hidden at once so that old and new content don't show together, but deleted later from the
  // event loop: this call may come from a handler of a widget inside the old content, such as the
  // retry line.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  // The old markdown goes away with the old content; left set, this pointer would send the next
  // streamed text to a deleted widget.
  markdown_ = nullptr;
  content_ = new QWidget(this);
  content_->setAttribute(Qt::WA_StaticContents);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  blank_ = !build(column);
  // Placed before it shows, and shown only with a row that shows: a layout shown is laid out at once, and
  // an unplaced row's size is a default one (a long text would be laid out there first).
  content_->setGeometry(rect());
  // Under a row that isn't visible yet the content is left alone: not hidden explicitly, it
  // appears along with the row.
  if (blank_)
    content_->hide();
  else if (isVisible())
    content_->show();
  updateGeometry();
}

void MessageViewBase::retry() {
  if (retry_) retry_(message_);
}

int MessageViewBase::heightForWidth(int width) const {
  if (blank_ || !content_) return 0;
  QLayout* layout = content_->layout();
  return layoutHeightFor(layout, width);
}

QSize MessageViewBase::sizeHint() const {
  if (blank_ || !content_) return QSize(0, 0);
  const QSize hint = content_->layout()->totalSizeHint();
  // The height is measured for the hinted width, held to at least 1 so that the layout isn't asked
  // about a width of zero.
  return QSize(hint.width(), heightForWidth(std::max(1, hint.width())));
}

void MessageViewBase::resizeEvent(QResizeEvent*) {
  if (content_) content_->setGeometry(rect());
}

bool MessageViewBase::event(QEvent* event) {
  // With no layout on the row itself, a size change in the content arrives as a LayoutRequest.
  // updateGeometry carries it to the row's parent; without it the row would keep its old height.
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::event(event);
}

// ---- MessageView

MessageView::MessageView(CardBuilder cards, RetryAction retry, QWidget* parent)
    : MessageViewBase(std::move(cards), std::move(retry), parent) {}

void MessageView::textGrew() {
  // build doesn't run when a text grows in place, so the chip would otherwise stay with the
  // earlier text.
  if (contactAsk_) contactAsk_->setText(message_.conversationId, message_.text);
}

bool MessageView::build(QVBoxLayout* column) {
  // The former chip belongs to content being thrown away, and only the assistant branch makes a
  // new one.
  contactAsk_ = nullptr;
  const Message& m = message_;
  const bool inFlight = m.delivery == Delivery::sending || m.delivery == Delivery::transcribing;
  switch (m.role) {
    case MessageRole::user: {
      column->setSpacing(4);
      if (!m.media.isEmpty()) {
        auto* tiles = new MediaThumbnails(m.media, 96, Qt::AlignRight, false);
        tiles->setDimmed(inFlight);
        column->addWidget(aligned(tiles, Qt::AlignRight));
      }
      // The dots win over any text while a voice note is being transcribed. Otherwise blank text
      // leaves this null, so a message of media alone gets no empty bubble.
      QWidget* inside = nullptr;
      if (m.delivery == Delivery::transcribing)
        inside = new VoiceNoteDots(AppPalette::of(this).onPrimary);
      else if (!m.text.trimmed().isEmpty())
        inside = new SelectableText(m.text, Qt::PlainText, TextStyle().withSize(15).withHeight(1.45),
                                    role(&AppPalette::onPrimary));
      if (inside) {
        auto* bubble = new BubbleBox(inside, role(&AppPalette::primary), 20, QMargins(16, 10, 16, 10));
        bubble->setObjectName(QStringLiteral("user-bubble"));
        bubble->setDimmed(inFlight);
        column->addWidget(aligned(bubble, Qt::AlignRight, 0.78));
      }
      // A delivered message shows its time and a failed one the retry line; while sending or
      // transcribing neither is added and the dimming marks the state.
      if (m.delivery == Delivery::delivered) column->addWidget(aligned(new SentAt(m.createdAt), Qt::AlignRight));
      if (m.delivery == Delivery::failed)
        column->addWidget(aligned(new RetryLine([this] { retry(); }), Qt::AlignRight));
      return true;
    }
    case MessageRole::assistant: {
      // A call outcome returns before markdown_ is set, so a later change of its text goes through
      // a full rebuild.
      if (isCallOutcome(m.title, m.text)) {
        column->addWidget(aligned(new CallResultCard(m.conversationId, m.title.value_or(QString()), m.createdAt), Qt::AlignLeft, 1.0, 520));
        return true;
      }
      // The text is read once, by the markdown that shows it.
      auto* markdown = new AssistantMarkdown(m.text, TextStyle().withSize(16).withHeight(1.55));
      const bool blankText = markdown->shown().trimmed().isEmpty();
      // It has no parent and sits in no layout yet, and markdown_ doesn't point at it, so it can
      // be deleted directly.
      if (blankText) delete markdown;
      // A card the service sent under the assistant's role still waits for the user: it shows as
      // a card would, under any text, rather than vanishing with a blank reply.
      QWidget* card = m.card && cards_ ? cards_(m, busy_, nullptr) : nullptr;
      if (blankText && m.media.isEmpty() && !card) return false;
      if (!blankText) {
        markdown_ = markdown;
        column->addWidget(aligned(markdown_, Qt::AlignLeft, 0.94));
      }
      if (card) {
        column->addWidget(aligned(card, Qt::AlignLeft, 1.0, 520));
        // A card standing alone ends here without a time; with text or media beside it the time
        // still follows below.
        if (blankText && m.media.isEmpty()) return true;
      }
      if (!m.media.isEmpty()) column->addWidget(aligned(new MediaThumbnails(m.media, 96, Qt::AlignLeft, true), Qt::AlignLeft));
      column->addWidget(aligned(new SentAt(m.createdAt), Qt::AlignLeft));
      // Draws nothing and takes no room: hidden, the layout skips it (and its spacing).
      contactAsk_ = new ContactAskChip(m.conversationId, m.text);
      column->addWidget(contactAsk_);
      contactAsk_->hide();
      return true;
    }
    case MessageRole::activity:
      column->addWidget(aligned(activityLine(narrateActivity(m.text, m.title).text, 13), Qt::AlignLeft));
      return true;
    case MessageRole::system: {
      const QString text = readableText(m.text).trimmed();
      // Tested after readableText and trimming, so a note left with nothing to read makes the row
      // blank instead of drawing an empty pill.
      if (text.isEmpty()) return false;
      auto* words = new PaletteText(
          text, PaletteText::Style{dmSans(13), role(&AppPalette::muted), 1.3, 0, Qt::AlignHCenter}, nullptr);
      auto* pill = new BubbleBox(words, role(&AppPalette::sunken), 15, QMargins(14, 6, 14, 6));
      pill->setObjectName(QStringLiteral("system-note"));
      column->addWidget(aligned(pill, Qt::AlignHCenter, 0.94));
      return true;
    }
    case MessageRole::card: {
      QWidget* card = cards_ ? cards_(m, busy_, nullptr) : nullptr;
      if (!card) return false;
      column->addWidget(aligned(card, Qt::AlignLeft, 1.0, 520));
      return true;
    }
  }
  // Each case above returns, so this is reached only by a role value that matches none of them.
  return false;
}

}  // namespace vemba
#include "moc_message_view.cpp"
