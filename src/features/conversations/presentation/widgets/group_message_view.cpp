/*
 * Lays out one message as a column of full-width rows: a name with its status, then a card or
 * bubble, media, link chips and a retry line. build picks the parts from the message's role and
 * delivery state, and returns false, with nothing added, when there is nothing to show.
 * growsInPlace says whether new text leaves the set of chips as it was.
 */
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/text/time_labels.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/conversations/presentation/widgets/group_message_view.h"
#include "features/media/presentation/media_views.h"
#include "features/markdown/presentation/selectable_text.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

namespace {

FractionBox* full(QWidget* child, Qt::Alignment alignment = Qt::AlignLeft) {
  return new FractionBox(child, 1.0, 0, alignment);
}

class ChipRow : public QWidget {
public:
  explicit ChipRow(const QList<QUrl>& links) {
    auto* flow = new FlowLayout(this, 8, 8);
    for (const QUrl& url : links) flow->addWidget(new LinkChip(url, this));
    // The chips wrap, so the row's height depends on its width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
};

}  // namespace

GroupMessageView::GroupMessageView(CardBuilder cards, RetryAction retry, QWidget* parent)
    : MessageViewBase(std::move(cards), std::move(retry), parent) {}

QString GroupMessageView::statusText(const Message& message) {
  // With no default case, a compiler can warn when a Delivery value is added but not handled. The
  // return after the switch covers a value outside the enum.
  switch (message.delivery) {
    case Delivery::sending:
    case Delivery::transcribing: return QStringLiteral("Sending…");
    case Delivery::failed: return QStringLiteral("Not sent");
    case Delivery::delivered: return clockLabel(message.createdAt);
  }
  return QString();
}

bool GroupMessageView::growsInPlace(const Message& before, const Message& after) const {
  // Chips are created only in build, so text that gains or loses a link can't be shown by growing
  // the bubble alone.
  return linksIn(before.text) == linksIn(after.text);
}

bool GroupMessageView::build(QVBoxLayout* column) {
  const Message& m = message_;
  // These two roles become one muted line and return early, without a name row, bubble or media.
  if (m.role == MessageRole::activity || m.role == MessageRole::system) {
    const QString line =
        (m.role == MessageRole::activity ? narrateActivity(m.text, m.title).text : readableText(m.text)).trimmed();
    if (line.isEmpty()) return false;
    auto* text = new PaletteText(line, PaletteText::Style{dmSans(12), role(&AppPalette::muted), 1.35, 0});
    text->setObjectName(QStringLiteral("group-line"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    text->setSizePolicy(policy);
    column->addWidget(full(text));
    return true;
  }
  const bool blankText = readableMarkdown(m.text).trimmed().isEmpty();
  // A card under the assistant's role still waits for the user: it shows after any text.
  QWidget* assistantCard = m.role == MessageRole::assistant && m.card && cards_ ? cards_(m, busy_, nullptr) : nullptr;
  // Checked before the name row is added, so an empty assistant message leaves no lone name
  // behind. A built card makes this false, so it goes on to be placed in the column further down.
  if (m.role == MessageRole::assistant && blankText && m.media.isEmpty() && !assistantCard) return false;
  // A card message gets no chips, even if its text has links.
  const QList<QUrl> links = m.role == MessageRole::card ? QList<QUrl>() : linksIn(m.text);
  const bool inFlight = m.delivery == Delivery::sending || m.delivery == Delivery::transcribing;

  auto* name =
      new GroupNameRow(m.role == MessageRole::user ? QStringLiteral("You") : QStringLiteral("Vemba"), statusText(m));
  name->setObjectName(QStringLiteral("group-name-row"));
  name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(full(name));

  if (m.role == MessageRole::card) {
    // When no card can be built, the name row still stands and build returns true.
    QWidget* card = cards_ ? cards_(m, busy_, nullptr) : nullptr;
    if (card) column->addWidget(new FractionBox(card, 1.0, 520, Qt::AlignLeft));
  } else if (m.role == MessageRole::user || !blankText) {
    // A user message has a bubble even when its text is blank, as a voice note still being
    // transcribed shows its dots there. An assistant message with blank text gets none.
    const TextStyle base = TextStyle().withSize(14).withHeight(1.5);
    QWidget* inside = nullptr;
    // Tested first, so the dots win over any text. Otherwise the assistant's text is laid out as
    // markdown and the user's is passed as plain text.
    if (m.delivery == Delivery::transcribing)
      inside = new VoiceNoteDots(AppPalette::of(this).ink);
    else if (m.role == MessageRole::assistant)
      inside = markdown_ = new AssistantMarkdown(m.text, base);
    else
      inside = new SelectableText(m.text, Qt::PlainText, base, role(&AppPalette::ink));
    auto* bubble = new BubbleBox(inside, role(&AppPalette::sunken), 16, QMargins(14, 10, 14, 10));
    bubble->setObjectName(QStringLiteral("group-bubble"));
    // Dimmed while sending or transcribing; a failed message is drawn at full strength, with the
    // retry line below.
    bubble->setDimmed(inFlight);
    column->addWidget(full(bubble));
  }
  if (assistantCard) column->addWidget(new FractionBox(assistantCard, 1.0, 520, Qt::AlignLeft));
  if (!m.media.isEmpty()) {
    auto* tiles = new MediaThumbnails(m.media, 72, Qt::AlignLeft, m.role == MessageRole::assistant);
    tiles->setDimmed(inFlight);
    column->addWidget(full(tiles));
  }
  if (!links.isEmpty()) column->addWidget(full(new ChipRow(links)));
  if (m.delivery == Delivery::failed) column->addWidget(full(new RetryLine([this] { retry(); })));
  return true;
}

}  // namespace vemba
