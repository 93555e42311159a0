/*
 * Checks how a MessageCard is turned into widgets and what its controls report back. Small
 * builders make a card and wrap it in a message; CardHost shows it in an ActionCardView and
 * records calls to the resolve callback, and QuestionHost adds those made through answerWithSave.
 * Tests then click or type and compare the recorded choices and answers. Two fixtures go further:
 * one follows a choice to the body of its HTTP request, the other checks the analytics event sent
 * for a photo tile.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "conversations_fixture.h"
#include "core/async/fire_and_log.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/vault_components.h"
#include "features/conversations/domain/card_rules.h"
#include "features/conversations/presentation/widgets/action_card_view.h"
#include "features/conversations/presentation/widgets/approval_actions.h"
#include "features/conversations/presentation/widgets/card_parts.h"
#include "features/conversations/presentation/widgets/connect_card_actions.h"
#include "features/connections/presentation/widgets/contact_step_field.h"
#include "features/contacts/presentation/contact_picker.h"
#include "core/analytics/analytics_provider.h"
#include "features/media/presentation/media_views.h"
#include "features/tasks/presentation/choice_photos.h"
#include "features/tasks/presentation/task_question_card.h"
#include "support/recording_analytics.h"
#include "support/turns.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

// The fixed title is relied on by the info-card check, which looks for this text in the built
// widget.
MessageCard cardOf(CardKind kind, CardStatus status = CardStatus::pending) {
  MessageCard card;
  card.kind = kind;
  card.status = status;
  card.title = QStringLiteral("Send the e-mail to Ann");
  return card;
}

// The default id m1 is also the one in the /v1/cards/m1 path that the request tests script and
// read.
Message messageWith(MessageCard card, QString id = QStringLiteral("m1")) {
  Message m;
  m.id = std::move(id);
  m.conversationId = QStringLiteral("c1");
  m.role = MessageRole::card;
  m.card = std::move(card);
  return m;
}

MediaRef mediaId(const char* id) {
  MediaRef ref;
  ref.id = QString::fromUtf8(id);
  return ref;
}

// Lets a test fill in callbacks inside an expression, which QuestionHost needs because its base
// class must receive them in the initialiser list.
template <class F>
CardCallbacks with(F fill) {
  CardCallbacks callbacks;
  fill(callbacks);
  return callbacks;
}

struct Resolved {
  CardChoice choice;
  std::optional<QString> answer;
};

struct CardHost {
  // Other callbacks in extra are kept, but its resolve is replaced by the recorder, so a test
  // cannot supply its own through this host. busy is fixed when the view is built, so a test of
  // the busy state builds another host.
  explicit CardHost(const MessageCard& card, bool busy = false, CardCallbacks extra = {}) {
    CardCallbacks callbacks = std::move(extra);
    callbacks.resolve = [this](const Message&, CardChoice c, std::optional<QString> a) { resolved.push_back({c, a}); };
    view = new ActionCardView(messageWith(card), busy, callbacks, &root);
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(420, 800);
    // The view has no layout around it, so its height is worked out for the width of 420 and set
    // by hand. Without this its rows would not get the space that the height checks expect.
    view->setGeometry(0, 0, 420, view->heightForWidth(420));
    root.show();
    QApplication::processEvents();
  }
  template <class T = PillButton>
  T* button(const QString& name) const {
    return view->findChild<T*>(name);
  }
  // Finds a button by its visible text, for those a test cannot pick out by object name. Returns
  // null when no label matches exactly.
  PillButton* pillLabelled(const QString& label) const {
    for (auto* b : view->findChildren<PillButton*>())
      if (b->text() == label) return b;
    return nullptr;
  }
  QWidget root;
  ActionCardView* view;
  std::vector<Resolved> resolved;
};

// The kind alone does not choose the form. A question with the look "invite" becomes a meeting
// invite, a countdown needs a pending send to become a send countdown, and an approval goes to the
// browser form through its action or through a title such as "Open shop.com in its browser".
// Without such a sign, countdowns and approvals stay generic.
TEST(ActionCards, DispatchOrder) {
  using Form = ActionCardView::Form;
  struct Case {
    MessageCard card;
    Form form;
  };
  MessageCard invite = cardOf(CardKind::question);
  invite.look = QStringLiteral("invite");
  MessageCard countdownWithSend = cardOf(CardKind::countdown);
  countdownWithSend.send = PendingSend{};
  MessageCard browserAction = cardOf(CardKind::approval);
  browserAction.action = CardAction{QStringLiteral("Place order"), QString(), QStringLiteral("shop.com"), QString()};
  MessageCard openInBrowser = cardOf(CardKind::approval);
  openInBrowser.title = QStringLiteral("Open shop.com in its browser");
  const Case cases[] = {
      {cardOf(CardKind::question), Form::taskQuestion}, {invite, Form::meetingInvite},
      {countdownWithSend, Form::sendCountdown},         {cardOf(CardKind::countdown), Form::generic},
      {cardOf(CardKind::payment), Form::payment},       {browserAction, Form::browserApproval},
      {openInBrowser, Form::browserApproval},           {cardOf(CardKind::approval), Form::generic},
      {cardOf(CardKind::connect), Form::connect},       {cardOf(CardKind::humanCheck), Form::generic},
      {cardOf(CardKind::takeover), Form::generic},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ActionCardView::formOf(c.card, std::nullopt), c.form) << wireValue(c.card.kind).toStdString();

  // Rows turn an approval into an info card. This goes through actionCardBuilder() and not
  // formOf(), because the builder makes that choice before it settles on a widget.
  MessageCard info = cardOf(CardKind::approval);
  info.rows = {Json{{"title", "x"}}};
  QWidget parent;
  QWidget* built = actionCardBuilder({})(messageWith(info), false, &parent);
  EXPECT_EQ(built->objectName(), QStringLiteral("info-card"));
  EXPECT_TRUE(test::showsText(built, QStringLiteral("Send the e-mail to Ann")));
}

TEST(ActionCards, KindLabelsTitlesAndStatusChips) {
  MessageCard connect = cardOf(CardKind::connect);
  EXPECT_EQ(cardKindLabel(connect), QStringLiteral("Connect an app"));
  // The stored toolkit name is lower case, while the label shows it as "Gmail".
  connect.toolkit = QStringLiteral("gmail");
  EXPECT_EQ(cardKindLabel(connect), QStringLiteral("Connect Gmail"));
  EXPECT_EQ(cardKindLabel(cardOf(CardKind::humanCheck)), QStringLiteral("Human check"));
  MessageCard untitled = cardOf(CardKind::approval);
  // A title of spaces counts as missing, so the approval falls back to its standard sentence.
  untitled.title = QStringLiteral("  ");
  EXPECT_EQ(cardTitle(untitled), QStringLiteral("Vemba needs your OK to carry on"));

  struct Case {
    CardKind kind;
    CardStatus status;
    bool email;
    std::optional<QString> answer;
    CardChip chip;
  };
  // For a payment the answer decides: " PAID " is trimmed and compared without case and gives
  // "Marked paid", while "later" gives "Not paid" under the same status. The email flag changes a
  // denied approval from "Denied" to "Not sent" and softens its tone. The remaining rows follow
  // the status.
  const Case cases[] = {
      {CardKind::payment,
       CardStatus::answered,
       false,
       QStringLiteral(" PAID "),
       {QStringLiteral("Marked paid"), ChipTone::green}},
      {CardKind::payment, CardStatus::approved, false, std::nullopt, {QStringLiteral("Marked paid"), ChipTone::green}},
      {CardKind::payment,
       CardStatus::answered,
       false,
       QStringLiteral("later"),
       {QStringLiteral("Not paid"), ChipTone::softFill}},
      {CardKind::approval, CardStatus::pending, false, std::nullopt, {QStringLiteral("Pending"), ChipTone::clay}},
      {CardKind::approval, CardStatus::approved, false, std::nullopt, {QStringLiteral("Approved"), ChipTone::green}},
      {CardKind::approval, CardStatus::denied, true, std::nullopt, {QStringLiteral("Not sent"), ChipTone::softFill}},
      {CardKind::approval, CardStatus::denied, false, std::nullopt, {QStringLiteral("Denied"), ChipTone::danger}},
      {CardKind::question, CardStatus::answered, false, std::nullopt, {QStringLiteral("Answered"), ChipTone::green}},
      {CardKind::question, CardStatus::expired, false, std::nullopt, {QStringLiteral("Expired"), ChipTone::softFill}},
      {CardKind::question,
       CardStatus::cancelled,
       false,
       std::nullopt,
       {QStringLiteral("Cancelled"), ChipTone::softFill}},
      {CardKind::question, CardStatus::changed, false, std::nullopt, {QStringLiteral("Changed"), ChipTone::softFill}},
  };
  for (const Case& c : cases) {
    MessageCard card = cardOf(c.kind, c.status);
    card.email = c.email;
    card.answer = c.answer;
    EXPECT_EQ(cardStatusChip(card), c.chip) << c.chip.label.toStdString();
  }
}

// The text counts as media only when each listed id belongs to the card's media. One stranger such
// as "zz" is enough to fail it, and so is a list with no ids in it, as in " , ".
TEST(ActionCards, MediaOnlyRowsAndAccountAddress) {
  const QList<MediaRef> media{mediaId("a1"), mediaId("b2")};
  EXPECT_TRUE(onlyMediaIds(QStringLiteral("a1, b2"), media));
  EXPECT_FALSE(onlyMediaIds(QStringLiteral("a1, zz"), media));
  EXPECT_FALSE(onlyMediaIds(QStringLiteral("a1, b2"), {}));
  EXPECT_FALSE(onlyMediaIds(QStringLiteral(" , "), media));

  MessageCard card = cardOf(CardKind::approval);
  // Both ids on the Files line are media of this card, so that row is left out, while the To row
  // has ordinary text and must stay.
  card.detail = QStringLiteral("Files: a1, b2\nTo: ann@example.com");
  card.media = media;
  CardHost host(card);
  QStringList labels;
  for (auto* row : host.view->findChildren<CardRow*>()) {
    labels.append(row->label());
    EXPECT_GT(row->height(), 0);  // laid out, not squeezed away
  }
  EXPECT_FALSE(labels.contains(QStringLiteral("Files")));
  EXPECT_TRUE(labels.contains(QStringLiteral("To")));

  ConnectAccounts accounts;
  accounts.use = {CardAccountRef{QStringLiteral("a@x.com"), QStringLiteral("acc1")}};
  EXPECT_EQ(useAddressOf(accounts, QStringLiteral("acc1")), std::optional<QString>(QStringLiteral("a@x.com")));
  EXPECT_EQ(useAddressOf(accounts, QStringLiteral("gone")), std::nullopt);
  MessageCard answered = cardOf(CardKind::connect, CardStatus::answered);
  answered.accounts = accounts;
  // The answer names an account that is no longer among the choices. No address can be found for
  // it, so the card leaves out the "Using" line instead of showing a bare id.
  answered.answer = QStringLiteral("gone");
  CardHost using_(answered);
  EXPECT_FALSE(test::showsText(using_.view, QStringLiteral("Using")));
}

// The limit is inclusive: 64 characters stay beside the label and 65 move below it. A line break
// stacks the row whatever its length, as "short\nline" shows with ten characters.
TEST(ActionCards, CardRowStaysBesideItsLabelUpTo64Characters) {
  EXPECT_FALSE(CardRow(QStringLiteral("To"), QString(64, QLatin1Char('x'))).stacked());
  EXPECT_TRUE(CardRow(QStringLiteral("To"), QString(65, QLatin1Char('x'))).stacked());
  CardRow broken(QStringLiteral("To"), QStringLiteral("short\nline"));
  EXPECT_TRUE(broken.stacked());
  EXPECT_TRUE(broken.findChild<QWidget*>(QStringLiteral("draft-scroll")));
}

// The email flag changes the wording of the decline button and adds the hint, but the choice
// reported is still deny.
TEST(ActionCards, EmailApprovalSaysNotNowAndAlwaysHints) {
  MessageCard card = cardOf(CardKind::approval);
  card.email = true;
  CardHost host(card);
  EXPECT_EQ(host.button(QStringLiteral("card-decline"))->text(), QStringLiteral("Not now"));
  EXPECT_TRUE(test::showsText(host.view, QStringLiteral("Want it different? Just tell me.")));
  host.button(QStringLiteral("card-decline"))->click();
  ASSERT_EQ(host.resolved.size(), 1u);
  EXPECT_EQ(host.resolved[0].choice, CardChoice::deny);

  CardHost plain(cardOf(CardKind::approval));
  EXPECT_EQ(plain.button(QStringLiteral("card-decline"))->text(), QStringLiteral("Deny"));
  EXPECT_FALSE(test::showsText(plain.view, QStringLiteral("Want it different?")));
}

// The tick is read at the moment of approval. The first click ticks the box and approving gives
// always; the second click clears it and approving gives approve. Both the generic and the browser
// form must behave alike.
TEST(ActionCards, DontAskAgainTurnsApproveIntoAlways) {
  for (bool browser : {false, true}) {
    SCOPED_TRACE(browser);
    MessageCard card = cardOf(CardKind::approval);
    card.alwaysAllows = QStringLiteral("Send e-mails to Ann");
    if (browser) card.action = CardAction{QStringLiteral("Send"), QString(), QStringLiteral("mail.com"), QString()};
    CardHost host(card);
    auto* dontAsk = host.view->findChild<DontAskAgain*>(QStringLiteral("dont-ask-again"));
    ASSERT_TRUE(dontAsk);
    EXPECT_EQ(dontAsk->label(), QStringLiteral("Don’t ask again: Send e-mails to Ann"));
    auto* approve = host.button(QStringLiteral("card-approve"));
    EXPECT_EQ(approve->text(), browser ? QStringLiteral("Yes, go ahead") : QStringLiteral("Approve"));
    dontAsk->box()->click();
    approve->click();
    dontAsk->box()->click();
    approve->click();
    ASSERT_EQ(host.resolved.size(), 2u);
    EXPECT_EQ(host.resolved[0].choice, CardChoice::always);
    EXPECT_EQ(host.resolved[1].choice, CardChoice::approve);
  }
  // With no alwaysAllows text there is nothing to grant for later, so the box is missing and
  // approval can only be for this once.
  MessageCard withoutPermission = cardOf(CardKind::approval);
  withoutPermission.action = CardAction{QStringLiteral("Send"), QString(), QStringLiteral("mail.com"), QString()};
  CardHost host(withoutPermission);
  EXPECT_FALSE(host.view->findChild<DontAskAgain*>());
  host.button(QStringLiteral("card-approve"))->click();
  ASSERT_EQ(host.resolved.size(), 1u);
  EXPECT_EQ(host.resolved[0].choice, CardChoice::approve);
}

class CardWire : public conversations_test::ConversationsFixture {};

// Follows the tick from the widget through resolveCard() to the request, where the body must say
// "always". The thread is opened on the same message as the view, so both refer to card m1.
TEST_F(CardWire, TheTickedApprovalIsSentAsAlways) {
  MessageCard card = cardOf(CardKind::approval);
  card.alwaysAllows = QStringLiteral("Book rides");
  Json cardMessage = Message(messageWith(card)).toJson();
  scriptThread(conversations_test::conversationJson("waiting"), Json{{"items", Json::array({cardMessage})}});
  auto thread = open();
  http->on("POST", "/v1/cards/m1", conversations_test::Reply::json(Json{{"message", cardMessage}}));
  CardCallbacks callbacks;
  callbacks.resolve = [thread](const Message& m, CardChoice c, std::optional<QString> a) {
    fireAndLog(thread->resolveCard(m, c, a), QStringLiteral("resolve"));
  };
  QWidget root;
  auto* view = new ActionCardView(messageWith(card), false, callbacks, &root);
  view->findChild<DontAskAgain*>()->box()->click();
  view->findChild<PillButton*>(QStringLiteral("card-approve"))->click();
  // The click only starts the resolve task; flushing the clock lets it run, so the request is
  // there to be read.
  clock.flush();
  auto posts = http->requestsTo("POST", "/v1/cards/m1");
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(conversations_test::bodyOf(posts.first())["choice"], "always");
}

// What the keep offer sends: "save" only as the switch says, and the switch shows for passwords alone.
TEST_F(CardWire, AKeepOfferSavesOnlyAPasswordTheUserChoseToKeep) {
  struct Case {
    const char* title;
    bool switchOff;
    bool save;
  };
  // All four cards are secret and name a site, so it is the wording of the title that decides
  // whether the switch is offered. For a password the switch starts on, which makes save true
  // until the user turns it off.
  const Case cases[] = {
      {"Enter the OTP sent to your phone", false, false},
      {"Card number and expiry, please", false, false},
      {"What's your Amazon password?", false, true},
      {"What's your Amazon password?", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    MessageCard card = cardOf(CardKind::question);
    card.title = QString::fromUtf8(c.title);
    card.secret = true;
    card.site = QStringLiteral("amazon.com");
    Json cardMessage = Message(messageWith(card)).toJson();
    scriptThread(conversations_test::conversationJson("waiting"), Json{{"items", Json::array({cardMessage})}});
    auto thread = open();
    http->on("POST", "/v1/cards/m1", conversations_test::Reply::json(Json{{"message", cardMessage}}));
    CardCallbacks callbacks;
    callbacks.answerWithSave = [thread](const Message& m, QString text, bool save, std::optional<QString> user) {
      fireAndLog(thread->resolveCard(m, CardChoice::answer, std::move(text), save, std::move(user)),
                 QStringLiteral("resolve"));
    };
    QWidget root;
    auto* view = new ActionCardView(messageWith(card), false, callbacks, &root);
    // Requests from earlier rounds stay in the fake's record, so each round must add exactly one
    // to this count.
    const auto before = http->requestsTo("POST", "/v1/cards/m1").size();
    auto* keep = view->findChild<KeepInVault*>(QStringLiteral("save-to-vault"));
    EXPECT_EQ(keep != nullptr, QString::fromUtf8(c.title).contains(QStringLiteral("password")));
    // keep is null for the two titles without a password, so switchOff may be set only in a
    // password case.
    if (c.switchOff) QTest::mouseClick(keep, Qt::LeftButton, {}, keep->rect().center());
    view->findChild<AnswerField*>()->setText(QStringLiteral("4242"));
    view->findChild<QAbstractButton*>(QStringLiteral("answer-send"))->click();
    clock.flush();
    auto posts = http->requestsTo("POST", "/v1/cards/m1");
    ASSERT_EQ(posts.size(), before + 1);
    const Json body = conversations_test::bodyOf(posts.last());
    EXPECT_EQ(body["answer"], "4242");
    // A missing save field and a false one both count as not saving.
    EXPECT_EQ(body.contains("save") && body["save"] == true, c.save);
  }
}

// Made before the fixture's container, which takes it.
struct RecordedEvents {
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
};

// The base order matters: bases are built from left to right, so with the two swapped the
// constructor below would pass on a pointer that does not exist yet.
class PhotoChoices : public RecordedEvents, public conversations_test::ConversationsFixture {
protected:
  PhotoChoices() : ConversationsFixture({analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics))}) {}
};

// Options with a photo are tiles that send their option string; the others stay chips.
TEST_F(PhotoChoices, TilesSendTheOptionAndTellWhichTileOfHowMany) {
  // The photos cannot be fetched, yet the tiles must still appear and take input.
  http->on("GET", "/v1/media/p1", conversations_test::Reply::status(404));
  http->on("GET", "/v1/media/p2", conversations_test::Reply::status(404));
  MessageCard card = cardOf(CardKind::question);
  card.title = QStringLiteral("Which thali?");
  card.options = QStringList{QStringLiteral("veg_thali"), QStringLiteral("paneer_thali"), QStringLiteral("plain")};
  const auto photo = [](const char* id) {
    MediaRef ref;
    ref.id = QString::fromLatin1(id);
    ref.mime = QStringLiteral("image/png");
    return OptionPhoto{QString(), ref};
  };
  // Three photos cover two options, since p1 and p2 both belong to paneer_thali. That leaves two
  // tiles, and "plain" stays a chip because no photo names it.
  card.choices = {photo("p0"), photo("p1"), photo("p2")};
  card.choices[0].option = QStringLiteral("veg_thali");
  card.choices[1].option = QStringLiteral("paneer_thali");
  card.choices[2].option = QStringLiteral("paneer_thali");  // a later photo for the same option wins
  std::vector<QString> answers;
  CardCallbacks callbacks;
  // Dereferences the answer without a check, because a tapped tile is expected to carry its option
  // string.
  callbacks.resolve = [&answers](const Message&, CardChoice, std::optional<QString> a) { answers.push_back(*a); };
  callbacks.container = &container;
  QWidget root;
  container.attachTo(&root);
  auto* view = new ActionCardView(messageWith(card), false, callbacks, &root);
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("question-option-plain")));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("question-option-veg_thali")));
  auto* tile = view->findChild<QAbstractButton*>(QStringLiteral("choice-photo-paneer_thali"));
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->findChild<MediaImage*>()->media().id, QStringLiteral("p2"));
  // A tile must be reachable and usable from the keyboard, so it is activated with Return here and
  // not with a click.
  EXPECT_EQ(tile->focusPolicy(), Qt::StrongFocus);
  QTest::keyClick(tile, Qt::Key_Return);
  clock.flush();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], QStringLiteral("paneer_thali"));
  ASSERT_FALSE(analytics->calls.empty());
  EXPECT_EQ(analytics->calls.back().name, QStringLiteral("task_choice_photo_tapped"));
  // The index counts from zero and the count covers tiles only: paneer_thali is the second of two,
  // although the question has three options.
  EXPECT_EQ(analytics->calls.back().properties, (Json{{"index", 1}, {"count", 2}}));

  auto* zoom = view->findChild<QAbstractButton*>(QStringLiteral("choice-photo-zoom-veg_thali"));
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->accessibleName(), QStringLiteral("Open photo"));
  EXPECT_EQ(zoom->focusPolicy(), Qt::StrongFocus);

  // Busy: a tile sends nothing.
  auto* busy = new ActionCardView(messageWith(card), true, callbacks, &root);
  busy->findChild<QAbstractButton*>(QStringLiteral("choice-photo-veg_thali"))->click();
  EXPECT_EQ(answers.size(), 1u);
}

// Covers the generic, connect and browser forms. A busy card must not take a second decision, so
// its pill buttons and tick box are off and the approvals show a busy mark. The way to sign in is
// the exception, and it has a URL here, so a missing address cannot be what decides its state.
TEST(ActionCards, BusyDisablesEveryChoice) {
  MessageCard approval = cardOf(CardKind::approval);
  approval.alwaysAllows = QStringLiteral("Book rides");
  MessageCard connect = cardOf(CardKind::connect);
  connect.url = QStringLiteral("https://connect.test/x");
  connect.accounts = ConnectAccounts{std::nullopt, {CardAccountRef{QStringLiteral("a@x.com"), QStringLiteral("acc1")}}};
  MessageCard browser = approval;
  browser.action = CardAction{QStringLiteral("Pay"), QString(), QStringLiteral("shop.com"), QString()};
  for (const MessageCard& card : {approval, connect, browser}) {
    CardHost host(card, true, with([&](CardCallbacks& k) { k.edit = [] {}; }));
    for (auto* b : host.view->findChildren<PillButton*>()) {
      // Only a connect card's way to sign in stays open while the answer is on its way.
      const bool stays = card.kind == CardKind::connect && b->objectName() == QStringLiteral("card-approve");
      EXPECT_EQ(b->isEnabled(), stays) << b->text().toStdString();
    }
    if (auto* dontAsk = host.view->findChild<DontAskAgain*>()) {
      EXPECT_FALSE(dontAsk->box()->isEnabled());
    }
    if (card.kind != CardKind::connect) {
      EXPECT_TRUE(host.view->findChild<QWidget*>(QStringLiteral("card-busy")));
    }
  }
}

// Without a URL there is nothing to open, so only the sign-in button is disabled. Using a known
// account still works and sends its id, acc1, and not the address shown on the button; declining
// works too.
TEST(ActionCards, ConnectCardWithoutUrlKeepsItsOtherChoices) {
  MessageCard card = cardOf(CardKind::connect);
  card.accounts = ConnectAccounts{std::nullopt, {CardAccountRef{QStringLiteral("a@x.com"), QStringLiteral("acc1")}}};
  CardHost host(card);
  EXPECT_FALSE(host.button(QStringLiteral("card-approve"))->isEnabled());
  EXPECT_EQ(host.button(QStringLiteral("card-approve"))->text(), QStringLiteral("Open sign-in"));
  host.pillLabelled(QStringLiteral("Use a@x.com"))->click();
  host.button(QStringLiteral("card-decline"))->click();
  ASSERT_EQ(host.resolved.size(), 2u);
  EXPECT_EQ(host.resolved[0].choice, CardChoice::answer);
  EXPECT_EQ(host.resolved[0].answer, std::optional<QString>(QStringLiteral("acc1")));
  EXPECT_EQ(host.resolved[1].choice, CardChoice::deny);

  // A path inside the app goes to the connect callback with its URL, and the button then reads
  // "Connect" instead of "Open sign-in".
  card.url = QStringLiteral("/apps/gmail");
  QStringList connected;
  CardHost inApp(card, false, with([&](CardCallbacks& k) {
                   k.connect = [&](const Message&, QString url) { connected.append(url); };
                 }));
  EXPECT_EQ(inApp.button(QStringLiteral("card-approve"))->text(), QStringLiteral("Connect"));
  inApp.button(QStringLiteral("card-approve"))->click();
  EXPECT_EQ(connected, QStringList{QStringLiteral("/apps/gmail")});
}

TEST(ActionCards, TakeoverAndHumanCheck) {
  // Shared by the takeover and the human check below; one click on each gives the final count of
  // 2.
  int opened = 0;
  CardHost takeover(cardOf(CardKind::takeover), false, with([&](CardCallbacks& k) {
                      k.openBrowser = [&] { ++opened; };
                      // The handler is set although the card has no task id, so the disabled
                      // button can only be explained by the missing id.
                      k.handBack = [](const Message&) {};
                    }));
  EXPECT_FALSE(takeover.button(QStringLiteral("card-hand-back"))->isEnabled());  // no task id: nothing to hand back
  takeover.button(QStringLiteral("card-approve"))->click();
  QList<Message> handedBack;
  MessageCard withTaskCard = cardOf(CardKind::takeover);
  withTaskCard.taskId = QStringLiteral("t1");
  CardHost withTask(withTaskCard, false,
                    with([&](CardCallbacks& k) { k.handBack = [&](const Message& m) { handedBack.append(m); }; }));
  withTask.button(QStringLiteral("card-hand-back"))->click();
  EXPECT_EQ(handedBack.size(), 1);
  CardHost check(cardOf(CardKind::humanCheck), true,
                 with([&](CardCallbacks& k) { k.openBrowser = [&] { ++opened; }; }));
  EXPECT_EQ(check.button(QStringLiteral("card-approve"))->text(), QStringLiteral("Open and tap the check"));
  check.button(QStringLiteral("card-approve"))->click();  // not held back while busy
  EXPECT_EQ(opened, 2);

  // A countdown without a pending send uses the generic form, which says that it is sending and
  // offers nothing to press.
  CardHost countdown(cardOf(CardKind::countdown));
  EXPECT_TRUE(test::showsText(countdown.view, QStringLiteral("SENDING")));
  EXPECT_TRUE(countdown.view->findChildren<PillButton*>().isEmpty());
}

// Looks for the start of the secret and not the whole of it, so a shortened form of the answer
// would also be caught. The three kinds are covered because a question shows its reply differently
// from the other cards.
TEST(ActionCards, ASecretAnswerIsNeverShown) {
  for (CardKind kind : {CardKind::question, CardKind::approval, CardKind::humanCheck}) {
    MessageCard card = cardOf(kind, CardStatus::answered);
    card.secret = true;
    card.answer = QStringLiteral("hunter2-4242");
    CardHost host(card);
    EXPECT_FALSE(test::showsText(host.view, QStringLiteral("hunter2"))) << wireValue(kind).toStdString();
    // A question's reply tile shows bullets; the other cards' answer row too.
    EXPECT_TRUE(test::showsText(host.view,
                                kind == CardKind::question ? QStringLiteral("••••••") : QStringLiteral("Your answer")));
  }
  // The counterpart without the secret flag: its answer must appear, so the checks above cannot
  // pass merely because answers are missing from the card.
  MessageCard open = cardOf(CardKind::approval, CardStatus::answered);
  open.answer = QStringLiteral("done");
  CardHost host(open);
  EXPECT_TRUE(test::showsText(host.view, QStringLiteral("done")));
}

// The detail is split: the "Your rule:" line becomes a rule widget of its own and the cart line
// stays as text. Once the card is approved, the heading changes, the status appears, and the
// detail and the buttons are gone.
TEST(ActionCards, BrowserApprovalShowsItsRulesAndOnlyPendingExtras) {
  MessageCard card = cardOf(CardKind::approval);
  card.action = CardAction{QStringLiteral("Place order"), QString(), QStringLiteral("www.shop.com"), QString()};
  card.title = QStringLiteral("Place the order");
  card.detail = QStringLiteral("Your rule: ask before paying\nThe cart holds 2 items.\n");
  CardHost pending(card);
  EXPECT_TRUE(test::showsText(pending.view, QStringLiteral("WAITING FOR YOU")));
  EXPECT_TRUE(test::showsText(pending.view, QStringLiteral("The cart holds 2 items.")));
  EXPECT_TRUE(test::showsText(pending.view, QStringLiteral("shop.com")));
  EXPECT_EQ(pending.view->findChildren<QWidget*>(QStringLiteral("browser-approval-rule")).size(), 1);
  card.status = CardStatus::approved;
  CardHost done(card);
  EXPECT_TRUE(test::showsText(done.view, QStringLiteral("VEMBA · BROWSING")));
  EXPECT_TRUE(test::showsText(done.view, QStringLiteral("Approved")));
  EXPECT_FALSE(test::showsText(done.view, QStringLiteral("The cart holds")));
  EXPECT_TRUE(done.view->findChildren<PillButton*>().isEmpty());
}

// An expired invite says so in its heading and drops both its options and the reply tile, since
// there was no answer to show. The same card while pending has a button named after each option,
// and pressing one sends the option's text as the answer.
TEST(ActionCards, ExpiredMeetingInviteHasNoChoicesAndNoReply) {
  MessageCard card = cardOf(CardKind::question, CardStatus::expired);
  card.look = QStringLiteral("invite");
  card.options = QStringList{QStringLiteral("Accept"), QStringLiteral("Decline")};
  CardHost expired(card);
  EXPECT_TRUE(test::showsText(expired.view, QStringLiteral("MEETING INVITE · NO ANSWER")));
  EXPECT_TRUE(expired.view->findChildren<PillButton*>().isEmpty());
  EXPECT_FALSE(expired.view->findChild<QWidget*>(QStringLiteral("task-reply")));
  card.status = CardStatus::pending;
  CardHost pending(card);
  pending.button(QStringLiteral("meeting-invite-Decline"))->click();
  ASSERT_EQ(pending.resolved.size(), 1u);
  EXPECT_EQ(pending.resolved[0].answer, std::optional<QString>(QStringLiteral("Decline")));
}

// ---- Task questions: every pending question takes a typed answer, beside its options and actions.

struct QuestionHost : CardHost {
  // Answers arrive on two routes: plain ones through resolve into resolved, and those with a save
  // flag or account through answerWithSave into logins. The lambda is created before logins
  // exists, because the base class is built first, so it may run only after construction.
  explicit QuestionHost(const MessageCard& card, bool busy = false, Container* container = nullptr)
      : CardHost(card, busy, with([this, container](CardCallbacks& c) {
                   c.answerWithSave = [this](const Message&, QString text, bool save, std::optional<QString> user) {
                     logins.push_back({text, save, user});
                   };
                   c.container = container;
                 })) {}
  AnswerField* field() const { return view->findChild<AnswerField*>(); }
  QLineEdit* line(const char* name = "answer-field") const {
    return view->findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  // Typing goes key by key when there is a line edit, so the field's own filtering applies and
  // text is added to what is there. Otherwise setText() replaces the content in one step.
  void type(const QString& text) {
    if (QLineEdit* edit = line()) {
      edit->setFocus();
      QTest::keyClicks(edit, text);
    } else {
      field()->setText(text);
    }
  }
  void send() { view->findChild<QAbstractButton*>(QStringLiteral("answer-send"))->click(); }
  struct Login {
    QString text;
    bool save;
    std::optional<QString> user;
  };
  std::vector<Login> logins;
};

MessageCard question(const char* title, CardStatus status = CardStatus::pending) {
  MessageCard card = cardOf(CardKind::question, status);
  card.title = QString::fromUtf8(title);
  return card;
}

// Sending with an empty field does nothing. A typed answer is trimmed before it is sent, and the
// field is then cleared, so a second press cannot repeat it.
TEST(TaskQuestions, AQuestionWithoutOptionsTakesATypedAnswer) {
  QuestionHost host(question("What number should the restaurant call?"));
  ASSERT_EQ(host.view->form(), ActionCardView::Form::taskQuestion);
  ASSERT_TRUE(host.field());
  EXPECT_EQ(host.field()->kind(), AnswerKind::text);
  EXPECT_TRUE(test::showsText(host.view, QStringLiteral("WAITING FOR YOU")));
  host.send();  // nothing typed: nothing sent
  EXPECT_TRUE(host.resolved.empty());
  host.type(QStringLiteral("  +44 7700 900123 "));
  host.send();
  ASSERT_EQ(host.resolved.size(), 1u);
  EXPECT_EQ(host.resolved[0].choice, CardChoice::answer);
  EXPECT_EQ(host.resolved[0].answer, std::optional<QString>(QStringLiteral("+44 7700 900123")));
  EXPECT_EQ(host.field()->text(), QString());

  QuestionHost busy(question("What number should the restaurant call?"), true);
  // The field has text, so only the busy state can be what stops the sending.
  busy.field()->setText(QStringLiteral("0123"));
  busy.send();
  EXPECT_TRUE(busy.resolved.empty());
}

TEST(TaskQuestions, TheAnswerKindFollowsTheQuestion) {
  struct Case {
    const char* question;
    bool secret;
    AnswerKind kind;
  } cases[] = {
      {"Enter the OTP sent to your phone", false, AnswerKind::code},
      {"Type the code we texted you", false, AnswerKind::code},
      {"What's your Amazon password?", false, AnswerKind::password},
      {"Card number and expiry, please", true, AnswerKind::cardDetails},
      {"Your mother's maiden name", true, AnswerKind::password},
      {"Any promo code?", false, AnswerKind::text},
      {"What is your postal code?", false, AnswerKind::text},
      {"Which day suits you?", false, AnswerKind::text},
  };
  for (const Case& c : cases) EXPECT_EQ(answerKindFor(QString::fromUtf8(c.question), c.secret), c.kind) << c.question;

  QuestionHost code(question("Enter the OTP sent to your phone"));
  EXPECT_EQ(code.line()->placeholderText(), QStringLiteral("The code"));
  EXPECT_TRUE(test::showsText(code.view, QStringLiteral("Vemba types it into the site for you. It is never kept.")));
  // The dash and the space are dropped as they are typed while letters stay, so "12-34 ab" becomes
  // "1234ab". Return then sends exactly what the field shows.
  code.type(QStringLiteral("12-34 ab"));
  EXPECT_EQ(code.line()->text(), QStringLiteral("1234ab"));
  QTest::keyClick(code.line(), Qt::Key_Return);
  ASSERT_EQ(code.resolved.size(), 1u);
  EXPECT_EQ(code.resolved[0].answer, std::optional<QString>(QStringLiteral("1234ab")));

  QuestionHost password(question("What's your Amazon password?"));
  EXPECT_EQ(password.line()->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(test::showsText(password.view, QStringLiteral("never shown in the chat")));
}

// The thread's cards are built before they are placed: the window's container comes with the callbacks.
TEST(TaskQuestions, AStepAskingForAPhoneNumberOffersTheAddressBook) {
  // The fake picker captures this by reference and returns what it holds at the time. It starts
  // empty, which stands for a dismissed picker, and is filled before the second click.
  std::optional<PickedContact> picked;
  Container container{std::vector<Override>{contactPickerProvider.overrideWithValue(
      ContactPicker([&picked](QWidget*) -> QCoro::Task<std::optional<PickedContact>> {
        co_return std::optional<PickedContact>(picked);
      }))}};
  struct Case {
    const char* title;
    bool step;
    bool contactStep;
  } cases[] = {
      {"What is the cook's phone number?", true, true},
      {"Share the number of your contact", true, true},
      {"What is the cook's phone number?", false, false},  // not a task's step: a typed answer
      {"What's the booking number?", true, false},
      {"Which day suits you?", true, false},
  };
  for (const Case& c : cases) {
    MessageCard card = question(c.title);
    if (c.step) card.step = QStringLiteral("Calling the cook");
    QuestionHost host(card, false, &container);
    EXPECT_EQ(bool(host.view->findChild<ContactStepField*>()), c.contactStep) << c.title;
    EXPECT_EQ(bool(host.field()), !c.contactStep) << c.title;
  }

  MessageCard card = question("What is the cook's phone number?");
  card.step = QStringLiteral("Calling the cook");
  QuestionHost host(card, false, &container);
  auto* pick = host.view->findChild<QAbstractButton*>(QStringLiteral("contact-step-pick"));
  ASSERT_TRUE(pick);
  pick->click();  // dismissed: nothing is sent
  test::endTurn();
  EXPECT_TRUE(host.resolved.empty());
  // The name and number are sent as one string joined by ": ", so the answer is "Meena: +91 98765
  // 43210".
  picked = PickedContact{QStringLiteral("Meena"), QStringLiteral("+91 98765 43210")};
  pick->click();
  test::endTurn();
  ASSERT_EQ(host.resolved.size(), 1u);
  EXPECT_EQ(host.resolved[0].choice, CardChoice::answer);
  EXPECT_EQ(host.resolved[0].answer, std::optional<QString>(QStringLiteral("Meena: +91 98765 43210")));

  QuestionHost busy(card, true, &container);
  auto* busyPick = busy.view->findChild<QAbstractButton*>(QStringLiteral("contact-step-pick"));
  ASSERT_TRUE(busyPick);
  EXPECT_FALSE(busyPick->isEnabled());
}

// "Book it" is listed both as an option and as an action; it must appear once, as the action
// button. Either control sends its raw string, so a chip sends tue_evening whatever its label
// reads.
TEST(TaskQuestions, OptionsAreChipsActionsAreButtonsAndSeveralCanBeTicked) {
  MessageCard card = question("When should I book?");
  card.options = QStringList{QStringLiteral("tue_evening"), QStringLiteral("   "), QStringLiteral("Book it")};
  card.actions = {CardActionButton{QStringLiteral("Book it"), QStringLiteral("primary")}};
  QuestionHost host(card);
  EXPECT_TRUE(host.view->findChild<QWidget*>(QStringLiteral("question-option-tue_evening")));
  EXPECT_FALSE(host.view->findChild<QWidget*>(QStringLiteral("question-option-Book it")));
  EXPECT_TRUE(host.field()) << "a typed answer stays possible beside options";
  host.view->findChild<QAbstractButton*>(QStringLiteral("question-option-tue_evening"))->click();
  host.view->findChild<QAbstractButton*>(QStringLiteral("question-action-Book it"))->click();
  ASSERT_EQ(host.resolved.size(), 2u);
  EXPECT_EQ(host.resolved[0].answer,
            std::optional<QString>(QStringLiteral("tue_evening")));  // the option, not its label
  EXPECT_EQ(host.resolved[1].answer, std::optional<QString>(QStringLiteral("Book it")));

  MessageCard multi = question("Which rooms?");
  multi.look = QStringLiteral("multi");
  multi.options = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  QuestionHost ticks(multi);
  auto* done = ticks.view->findChild<QAbstractButton*>(QStringLiteral("multi-done"));
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->isEnabled());
  // Ticked in the order B then A, yet the answer is "A, B": it follows the order of the options,
  // not of the clicks. The done button is disabled until something is ticked.
  ticks.view->findChild<QAbstractButton*>(QStringLiteral("question-option-B"))->click();
  ticks.view->findChild<QAbstractButton*>(QStringLiteral("question-option-A"))->click();
  EXPECT_TRUE(done->isEnabled());
  done->click();
  ASSERT_EQ(ticks.resolved.size(), 1u);
  EXPECT_EQ(ticks.resolved[0].answer, std::optional<QString>(QStringLiteral("A, B")));
}

TEST(TaskQuestions, APasswordAskedWithItsAccountNeedsTheAccountAndHonoursTheKeepOffer) {
  MessageCard card = question("What's your Amazon password?");
  card.askUsername = true;
  QuestionHost host(card);
  auto* account = host.line("login-username");
  ASSERT_TRUE(account);
  // The password alone is not enough when the account is asked for: nothing reaches either record
  // and the error appears. Typing an account hides the error again without another press of send.
  host.type(QStringLiteral("s3cret"));
  host.send();
  EXPECT_TRUE(host.logins.empty());
  EXPECT_TRUE(host.resolved.empty());
  auto* error = host.view->findChild<QWidget*>(QStringLiteral("login-username-error"));
  EXPECT_TRUE(error->isVisibleTo(host.view));
  QTest::keyClicks(account, QStringLiteral(" ann@example.com "));
  EXPECT_FALSE(error->isVisibleTo(host.view));
  // The password is typed afresh and must arrive as a single "s3cret", so the refused attempt may
  // not leave its text in front of the new one.
  host.type(QStringLiteral("s3cret"));
  host.send();
  ASSERT_EQ(host.logins.size(), 1u);
  EXPECT_EQ(host.logins[0].text, QStringLiteral("s3cret"));
  EXPECT_FALSE(host.logins[0].save);
  EXPECT_EQ(host.logins[0].user, std::optional<QString>(QStringLiteral("ann@example.com")));

  card.site = QStringLiteral("amazon.com");  // a keep offer: on at first, with the account
  QuestionHost kept(card);
  auto* keep = kept.view->findChild<KeepInVault*>(QStringLiteral("save-to-vault"));
  ASSERT_TRUE(keep);
  EXPECT_TRUE(keep->isChecked());
  EXPECT_TRUE(kept.line("login-username")->isVisibleTo(kept.view));
  // Turning the offer off also hides the account field, since the account is wanted here only for
  // keeping. The password can then be sent alone, with save false and no user.
  QTest::mouseClick(keep, Qt::LeftButton, {}, keep->rect().center());
  EXPECT_FALSE(kept.line("login-username")->isVisibleTo(kept.view));
  kept.type(QStringLiteral("s3cret"));
  kept.send();
  ASSERT_EQ(kept.logins.size(), 1u);
  EXPECT_FALSE(kept.logins[0].save);
  EXPECT_EQ(kept.logins[0].user, std::nullopt);
}

// Either the secret flag or the wording of the question is enough to mask a reply: "Tuesday works"
// is hidden by the flag, and the OTP answer is hidden without it. A settled question has no field
// for a new answer.
TEST(TaskQuestions, ASettledQuestionShowsTheReplyMaskedWhenItShouldBe) {
  struct Case {
    const char* question;
    CardStatus status;
    bool secret;
    const char* answer;
    QString shown;
  } cases[] = {
      {"Which day?", CardStatus::answered, false, "Tuesday works", QStringLiteral("Tuesday works")},
      {"Which day?", CardStatus::answered, true, "Tuesday works", QStringLiteral("••••••")},
      {"Enter the OTP sent to your phone", CardStatus::answered, false, "123456", QStringLiteral("••••••")},
      {"Which day?", CardStatus::expired, false, "", QStringLiteral("(no answer)")},
  };
  for (const Case& c : cases) {
    MessageCard card = question(c.question, c.status);
    card.secret = c.secret;
    // An empty string leaves the answer unset instead of storing a blank one. The expired case
    // relies on this: it shows "(no answer)" and has no reply tile.
    if (*c.answer) card.answer = QString::fromUtf8(c.answer);
    QuestionHost host(card);
    EXPECT_FALSE(host.field()) << c.question;
    EXPECT_TRUE(test::showsText(host.view, c.shown)) << c.question;
    EXPECT_EQ(bool(host.view->findChild<QWidget*>(QStringLiteral("task-reply"))), *c.answer != 0) << c.question;
    if (c.shown == QStringLiteral("••••••")) {
      EXPECT_FALSE(test::showsText(host.view, QString::fromUtf8(c.answer)));
    }
  }
}

}  // namespace
}  // namespace vemba
