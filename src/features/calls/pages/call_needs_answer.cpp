/*
 * Shows a finished call's unanswered questions in a column that is emptied and filled again on
 * each change, with only the composer carried over. rebuild() filters the questions against the
 * shared set of answered ids and stores them in shown_; typedQuestion() picks from shown_, so that
 * must be set first. Tiles lead to choose(), option chips and the composer to answer(), which
 * hands over to answerCallQuestion(). That function changes the answered set, and the watch on it
 * brings the next rebuild.
 */
#include "features/calls/pages/call_needs_answer.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/pages/call_questions.h"
#include "features/calls/presentation/call_views.h"
#include "features/calls/presentation/calls_notifier.h"
#include "features/composer/presentation/thread_composer.h"

namespace vemba {

namespace {

// A question's tile: its text on the secondary surface, edged while it takes typed words; a click makes it
// the question typed words answer.
class QuestionTile : public QAbstractButton {
public:
  QuestionTile(const QString& question, bool chosen, QWidget* parent) : QAbstractButton(parent), chosen_(chosen) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 16.0);
    setAccessibleName(question);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(14, 12, 14, 12);
    box->addWidget(new PaletteText(question, {dmSans(15, 500), role(&AppPalette::ink), 1.45, 0}, this));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& p = AppPalette::of(this);
    // An unchosen tile is edged in its own fill colour, so the outline disappears while the box is
    // painted the same way.
    const QColor edge = chosen_ ? p.hairline : p.secondary;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOutlinedBox(painter, QRectF(rect()), 16, p.secondary, edge);
  }

private:
  bool chosen_;
};

}  // namespace

CallNeedsAnswer::CallNeedsAnswer(Container& container, const PhoneCall& call, QWidget* parent)
    : QWidget(parent), container_(container), call_(call), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("call-needs-answer"));
  setAttribute(Qt::WA_TranslucentBackground);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 22, 0, 0);
  column_->setSpacing(0);
  // column_ has to exist by now, because the rebuild fills it.
  watcher_.rebuildNow();
}

void CallNeedsAnswer::setCall(const PhoneCall& call) {
  if (call == call_) return;
  call_ = call;
  watcher_.scheduleRebuild();
}

// With A (has options), B and C (none) shown, no tap gives B, a tap on C gives C, and a tap on A
// falls back to B. The same fallback applies when the tapped question is no longer shown.
std::optional<QString> CallNeedsAnswer::typedQuestion() const {
  const CallQuestion* first = nullptr;
  for (const CallQuestion& q : shown_) {
    if (!q.options.isEmpty()) continue;
    if (tapped_ && q.id == *tapped_) return q.id;
    if (!first) first = &q;
  }
  if (!first) return std::nullopt;
  return first->id;
}

void CallNeedsAnswer::choose(const QString& questionId) {
  if (tapped_ == questionId) return;
  tapped_ = questionId;
  watcher_.scheduleRebuild();
}

void CallNeedsAnswer::answer(const QString& questionId, const QString& text) {
  if (text.trimmed().isEmpty()) return;
  fireAndLog(answerCallQuestion(this, text, questionId, call_.conversationId), QStringLiteral("call question answer"));
}

void CallNeedsAnswer::rebuild() {
  const QSet<QString> answered = watcher_.watch(answeredCallQuestionsProvider);
  QList<CallQuestion> open;
  if (call_.finished()) {
    for (const CallQuestion& q : call_.questions)
      if (q.open && !answered.contains(q.id)) open.append(q);
  }
  shown_ = open;
  const std::optional<QString> typed = typedQuestion();

  // The composer stays while its question does, with what is typed in it.
  if (composer_) {
    // Taken out before emptyLayout() clears the column, so that call does not meet the composer.
    column_->removeWidget(composer_);
    // The object name holds the id of the question the composer was made for. A different id means
    // its draft belongs to another question, so it must not be reused.
    if (composer_->objectName() != typed.value_or(QString())) {
      // deleteLater() waits for the event loop, so the old composer is hidden now; clearing the
      // pointer lets this same pass create a new one.
      composer_->hide();
      composer_->deleteLater();
      composer_ = nullptr;
    }
  }
  emptyLayout(column_);
  setVisible(!open.isEmpty());
  if (open.isEmpty()) {
    if (composer_) composer_->deleteLater();
    composer_ = nullptr;
    return;
  }

  column_->addWidget(new SectionCaps(QStringLiteral("Needs your answer"), {}, 0.12, this));
  for (int i = 0; i < open.size(); ++i) {
    const CallQuestion& q = open[i];
    column_->addSpacing(i == 0 ? 10 : 14);
    auto* tile = new QuestionTile(q.question, typed == q.id, this);
    tile->setObjectName(QStringLiteral("call-needs-") + QString::number(i));
    // Copied for the handlers, since q refers into a local list that is gone when they run.
    const QString id = q.id;
    connect(tile, &QAbstractButton::clicked, this, [this, id] { choose(id); });
    column_->addWidget(tile);
    if (!q.options.isEmpty()) {
      column_->addSpacing(10);
      column_->addWidget(new CallQuestionOptions(q.options, [this, id](const QString& text) { answer(id, text); }, this));
    }
    if (typed == q.id) {
      // A kept composer is not connected again: its first connection holds the id of this same
      // question, and a second one would send each answer twice.
      if (!composer_) {
        ComposerSetup setup;
        setup.hint = QStringLiteral("Your answer…");
        setup.takesPrefill = false;
        composer_ = new ThreadComposer(container_, setup, this);
        composer_->setObjectName(id);
        connect(composer_, &ThreadComposer::sendRequested, this,
                [this, id](const QString& text, const QList<MediaRef>&) { answer(id, text); });
      }
      column_->addSpacing(10);
      column_->addWidget(composer_);
      composer_->show();
    }
  }
}

}  // namespace vemba
#include "moc_call_needs_answer.cpp"
