/*
 * Shows the outcome of a call as a card in a conversation. The card starts with general wording,
 * and once it can find a container it looks up the matching call and fills itself again with that
 * call's title, state and summary. shown_ holds the call on display: rebuild() compares against it
 * to avoid needless work, and open() uses it to choose the page to go to.
 */
#include "features/calls/presentation/call_result_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/domain/call_lookup.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/presentation/call_views.h"
#include "features/calls/presentation/calls_notifier.h"

namespace vemba {

namespace {

// Takes the place of the call badge while no call is known. Its 24-pixel icon with 6 on each side
// makes 36, the size passed to the badge, so the text beside it does not move when one replaces
// the other.
class PhoneMark : public QWidget {
public:
  explicit PhoneMark(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawIcon(p, QRectF(6, 6, 24, 24), QStringLiteral("phone"), AppPalette::of(this).ink);
  }
};

// Goes into nested layouts, since fill() puts rows and columns inside the card's column. Widgets
// are hidden first because deleteLater() waits for the event loop and they would stay on view
// until then. Deleting an item does not delete its widget, so both are needed.
void clearCard(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearCard(inner);
    delete item;
  }
}

}  // namespace

CallResultCard::CallResultCard(QString conversationId, QString title, QDateTime createdAt, QWidget* parent)
    : QWidget(parent),
      conversationId_(std::move(conversationId)),
      title_(std::move(title)),
      createdAt_(std::move(createdAt)),
      watcher_(this, [this] { rebuild(); }) {
  setObjectName(QStringLiteral("call-result"));
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Makes layouts ask heightForWidth(), as wrapped text needs more height on a narrow card.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setMaximumWidth(520);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(0);
  // Gives the card content and a size at once, even when no container can be found yet.
  fill(std::nullopt);
  if (Container::find(this)) watcher_.rebuildNow();
}

bool CallResultCard::event(QEvent* event) {
  // Built before it is placed: the calls are looked up once the card sits under the window's container.
  if (event->type() == QEvent::ParentChange && Container::find(this)) watcher_.scheduleRebuild();
  return QWidget::event(event);
}

void CallResultCard::rebuild() {
  if (!Container::find(this)) return;
  const AsyncValue<QList<PhoneCall>> calls = watcher_.watch(callsProvider);
  std::optional<PhoneCall> found;
  // The call is looked up by conversation and creation time; until the list has loaded, found
  // stays empty.
  if (const auto* list = calls.value() ? &*calls.value() : nullptr) found = callForOutcome(*list, conversationId_, createdAt_);
  if (found) {
    // The call's own provider can be watched only once its id is known. When it has a value, that
    // value replaces the list's entry.
    const AsyncValue<PhoneCall> own = watcher_.watch(callProvider(found->id));
    if (own.value()) found = *own.value();
  }
  // Two empty values are equal as well, so a card that still has no match keeps its general
  // wording and is not built again.
  if (filled_ && found == shown_) return;
  fill(found);
}

// Records the call before building, so the button's label and the target that open() picks from
// shown_ agree.
void CallResultCard::fill(const std::optional<PhoneCall>& call) {
  shown_ = call;
  filled_ = true;
  clearCard(column_);
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  if (call) head->addWidget(new CallBadge(*call, 36, this), 0, Qt::AlignVCenter);
  else head->addWidget(new PhoneMark(this), 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  // Without a call, the heading is title_ with its first ten characters left out.
  QString title = title_.mid(10);
  QString subtitle = QStringLiteral("Call ended");
  if (call) {
    title = callTitle(*call);
    subtitle = callState(*call);
    // A missing or zero duration leaves the state on its own, with no separator after it.
    if (call->durationSeconds && *call->durationSeconds > 0)
      subtitle += QStringLiteral(" · ") + formatCallLength(*call->durationSeconds);
  }
  auto* titleText = new PaletteText(title, {dmSans(16, 500), role(&AppPalette::ink), 1.3, 1}, this);
  titleText->setObjectName(QStringLiteral("call-result-title"));
  // With an ignored width the length of the title does not widen the card; the title takes the
  // space left beside the badge.
  titleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  words->addWidget(titleText);
  auto* subtitleText = new PaletteText(subtitle, {dmSans(12), role(&AppPalette::muted), 1.3, 1}, this);
  subtitleText->setObjectName(QStringLiteral("call-result-subtitle"));
  words->addWidget(subtitleText);
  head->addLayout(words, 1);
  column_->addLayout(head);
  column_->addSpacing(12);
  // A missing summary and one made only of blanks are treated alike and give the muted general
  // text.
  const QString summary = call ? call->summary.value_or(QString()).trimmed() : QString();
  auto* text = summary.isEmpty()
                   ? new PaletteText(QStringLiteral("The call summary, recording, transcript and recommended actions are "
                                                    "available below."),
                                     {dmSans(15), role(&AppPalette::muted), 1.5, 0}, this)
                   : new PaletteText(summary, {dmSans(15), role(&AppPalette::ink), 1.5, 0}, this);
  text->setObjectName(QStringLiteral("call-result-text"));
  column_->addWidget(text);
  column_->addSpacing(14);
  PillOptions pill;
  pill.icon = QStringLiteral("phone");
  auto* button = new OutlinePill(call ? QStringLiteral("Open the call") : QStringLiteral("All Calls"), [this] { open(); },
                                 pill, this);
  button->setObjectName(QStringLiteral("call-result-open"));
  button->setAccessibleName(call ? QStringLiteral("Open the call") : QStringLiteral("All Calls"));
  column_->addWidget(button);
  updateGeometry();
}

// Reads shown_ at the moment of the click: the page of the call if there is one, else the whole
// list. Without a router nothing happens.
void CallResultCard::open() {
  Router* router = Router::of(this);
  if (!router) return;
  fireAndLog(router->push(shown_ ? AppRoutes::call(shown_->id) : QStringLiteral("/calls")), QStringLiteral("open call result"));
}

QSize CallResultCard::sizeHint() const { return QSize(520, heightForWidth(520)); }

// The card is never wider than its 520 maximum, so an offer of 800 is measured at 520; measuring
// at 800 would wrap the text into fewer lines than are drawn.
int CallResultCard::heightForWidth(int width) const { return column_->totalHeightForWidth(qMin(width, 520)); }

void CallResultCard::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the edges of the box on pixel centres, so a thin outline is neither
  // cut off nor smeared over two pixels.
  paintOutlinedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, palette.card, palette.hairline);
}

}  // namespace vemba
#include "moc_call_result_card.cpp"
