/*
 * Shows a sign-in question inside a chat thread as a card with a button that opens the sign-in
 * sheet. The registration at the end claims every card that carries a sign-in ask, and
 * chatSignInCard() wraps it in a view that watches the conversation's task. That view works out
 * which site is meant and swaps its content between the badge card and the general task question
 * card as the site becomes known or changes.
 */
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/container/watcher.h"
#include "core/design/app_palette.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/section_caps.h"
#include "features/conversations/domain/card_rules.h"
#include "features/conversations/presentation/widgets/card_frame.h"
#include "features/conversations/presentation/widgets/card_views.h"
#include "features/signin/domain/chat_sign_in.h"
#include "features/signin/presentation/chat_sign_in_sheet.h"
#include "features/signin/presentation/sign_in_entries.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/signin/presentation/sign_in_parts.h"
#include "features/tasks/presentation/task_card_views.h"

namespace vemba {

namespace {

QString askLine(SignInAsk ask, const QString& appName) {
  switch (ask) {
    case SignInAsk::phone: return appName + QStringLiteral(" asks for your mobile number.");
    case SignInAsk::password: return appName + QStringLiteral(" asks for your password.");
    case SignInAsk::code: return appName + QStringLiteral(" sent you a code.");
  }
  // Reached only by a value that none of the cases names. The switch has no default, which lets
  // compilers warn when an ask is added without a line here.
  return {};
}

QString openLabel(SignInAsk ask) {
  switch (ask) {
    case SignInAsk::phone: return QStringLiteral("Add my number");
    case SignInAsk::password: return QStringLiteral("Enter password");
    case SignInAsk::code: return QStringLiteral("Enter the code");
  }
  return {};
}

// A pending sign-in question on a known site: the site's badge, what it asks, and a button that opens the
// thread's sign-in sheet for this question (also after the sheet that opened by itself was closed).
QWidget* signInCardFor(const CardViewInput& in, SignInAsk ask, const BrowserApp& app) {
  // The frame is made without a parent; the view that asked for it takes it over by adding it to
  // its layout.
  auto* frame = new CardFrame(role(&AppPalette::clay));
  frame->setObjectName(QStringLiteral("chat-sign-in-card"));
  QVBoxLayout* body = frame->column();
  body->addWidget(cardHeaderRow(new SectionCaps(QStringLiteral("Sign in")), nullptr));
  auto* head = new QWidget();
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new BrowserAppBadge(app, 36, head), 0, Qt::AlignTop);
  auto* words = new QVBoxLayout();
  words->setSpacing(4);
  auto* title = cardText(cardTitle(in.card), 16, 500, role(&AppPalette::ink));
  title->setObjectName(QStringLiteral("card-title"));
  words->addWidget(title);
  words->addWidget(cardText(askLine(ask, app.name), 13, 400, role(&AppPalette::muted)));
  row->addLayout(words, 1);
  cardHeightForWidth(head);
  body->addWidget(head);

  std::function<void()> onOpen;
  // While the card is busy the function stays empty, so the pill has nothing to call.
  if (!in.busy) {
    QPointer<QWidget> view(frame);
    Container* container = in.callbacks.container;
    // The ids and the app are copied because the input is only a reference and the click comes
    // long after this function has returned. The QPointer covers a card that was replaced in the
    // meantime.
    onOpen = [view, container, app, conversationId = in.message.conversationId, messageId = in.message.id] {
      if (view) openChatSignIn(view, *container, app, conversationId, messageId);
    };
  }
  auto* open = new InkPill(openLabel(ask), onOpen, cardPill(QStringLiteral("login")));
  open->setObjectName(QStringLiteral("chat-sign-in-open"));
  body->addWidget(open, 0, Qt::AlignLeft);
  return frame;
}

// The question's view follows the conversation's task: the site is often known only once the task's start
// address has arrived, after the thread drew the card. Without a known site it is the task question card.
class SignInQuestionView : public QWidget {
public:
  // in_ must stay declared before watcher_, whose container is taken from it. The layout has to
  // exist before the first rebuild, which adds the card to it.
  explicit SignInQuestionView(CardViewInput input)
      : in_(std::move(input)), watcher_(this, [this] { rebuild(); }, in_.callbacks.container) {
    cardHeightForWidth(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    watcher_.rebuildNow();
  }
  // Passes the question on to the layout, so that the height follows the wrapped text of whichever
  // card is inside.
  int heightForWidth(int width) const override { return layoutHeightFor(layout(), width); }

private:
  void rebuild() {
    const std::optional<TaskSnapshot> task = watcher_.watch(browserTaskProvider(in_.message.conversationId));
    const std::optional<SignInAsk> ask = signInAskOf(in_.card);
    // The address that came with the card wins over the last page of the task. A card without an
    // ask gets no app, so *ask below is read only when it holds a value.
    const std::optional<BrowserApp> app =
        ask ? signInCardApp(in_.card, in_.pageAddress ? in_.pageAddress : lastPage(task), task) : std::nullopt;
    const QString shown = app ? app->id : QString();
    // Task updates come often, so the card is replaced only when the site changes. The content_
    // test is needed for the first run: with no known site both ids are still empty and would
    // compare equal, and no card would ever be built.
    if (content_ && shown == shownFor_) return;
    shownFor_ = shown;
    if (content_) {
      // Hidden at once, so the layout stops counting it, but deleted later, because this rebuild
      // may have been set off from inside the old card.
      content_->hide();
      content_->deleteLater();
    }
    content_ = app ? signInCardFor(in_, *ask, *app) : taskQuestionCardFor(in_);
    layout()->addWidget(content_);
    updateGeometry();
  }

  CardViewInput in_;
  Watcher watcher_;
  QWidget* content_ = nullptr;
  QString shownFor_;
};

// Without a container there is no task to watch and no sheet to open, so the general question card
// is used directly.
QWidget* chatSignInCard(const CardViewInput& in) {
  if (!in.callbacks.container) return taskQuestionCardFor(in);
  return new SignInQuestionView(in);
}

// Ranked after the meeting invite and before the task question, which takes every other question.
const CardViewRegistration signInCardViews([](CardViews& views) {
  // The claim looks at the card alone and does not ask whether the site is known;
  // SignInQuestionView falls back to the general card when it is not.
  views.add({.rank = 15,
             .form = ActionCardView::Form::chatSignIn,
             .takes = [](const MessageCard& card, const std::optional<QString>&) { return signInAskOf(card).has_value(); },
             .build = chatSignInCard});
});

}  // namespace

}  // namespace vemba
