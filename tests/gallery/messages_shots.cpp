// Every message kind and card kind of a thread, in both themes.

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QVBoxLayout>

#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "features/conversations/presentation/widgets/action_card_view.h"
#include "features/conversations/presentation/widgets/group_message_view.h"
#include "features/conversations/presentation/widgets/message_view.h"
#include "features/markdown/presentation/markdown_image.h"
#include "features/tasks/presentation/task_question_card.h"
#include "gallery/gallery.h"
#include "support/fake_http_client.h"

namespace vemba {
namespace {

// The plain page behind a column of messages. It paints the palette's background itself, and looks
// it up on each paint, so the colour follows the theme in force at that moment.
class Page : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).background); }
};

// Makes the PNG that the fake HTTP client serves for the picture in kMarkdown. The gradient fills
// every pixel, which matters because a new QImage starts with undefined ones.
QByteArray picture() {
  QImage image(QSize(480, 320), QImage::Format_ARGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 480, 320);
  gradient.setColorAt(0, QColor(0xA5, 0xD2, 0xED));
  gradient.setColorAt(1, QColor(0xF7, 0x90, 0x7C));
  painter.fillRect(image.rect(), gradient);
  // Painting ends before the image is encoded.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return bytes;
}

// A page `width` wide with the widgets one under the other, shown with a container whose HTTP client
// serves one picture; pictures have time to load before the shot.
void shootColumn(gallery::Shot& shot, const QString& name, const QList<QWidget*>& widgets, int width = 420) {
  // The path matches the picture address in kMarkdown, whose last part is /beach.png. It is the
  // one reply this client has.
  auto http = std::make_shared<FakeHttpClient>();
  http->on("GET", "/beach.png", FakeHttpClient::Reply::text(200, picture(), "image/png"));
  Container container({httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(http))});
  // Declared after the container and so destroyed before it, together with the widgets in it,
  // which may still use the container's services.
  Page page;
  // Attached before any widget is added, so the container can already be found from the page when
  // they are shown.
  container.attachTo(&page);
  // Lets show() do the layout and send its events without a window appearing on the screen.
  page.setAttribute(Qt::WA_DontShowOnScreen);
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(18);
  // Adding a widget to the layout makes it a child of the page. From here the page owns the views,
  // and the caller must not delete them or use them after this function.
  for (QWidget* w : widgets) column->addWidget(w);
  // The width is fixed before the page is shown, so that text wraps at its final width from the
  // start.
  page.setFixedWidth(width);
  page.show();
  QElapsedTimer waited;
  waited.start();
  // Real time, 1.5 s at most. Events run before each check, so that pictures get the chance to
  // start loading before the loop asks whether any still is.
  while (waited.elapsed() < 1500) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    bool loading = false;
    // One picture still loading keeps the wait going. A column without pictures leaves after the
    // first round, and one that failed to load does not hold it up, as only the loading phase
    // counts.
    for (auto* image : page.findChildren<MarkdownImage*>()) loading |= image->phase() == MarkdownImage::Phase::loading;
    if (!loading) break;
  }
  // The height is worked out only now, because a loaded picture can need more room than its
  // placeholder. It is asked for at the given width, since wrapped text grows taller as the column
  // gets narrower.
  page.resize(width, column->totalHeightForWidth(width));
  // Lets the new size reach the children before the picture is taken.
  QApplication::processEvents();
  shot.save(&page, name);
}

// Fills in what every message here shares. The creation time is a constant, not the current time,
// so the pictures do not change from one run to the next.
Message message(const QString& id, MessageRole role, QString text, Delivery delivery = Delivery::delivered) {
  Message m;
  m.id = id;
  m.conversationId = QStringLiteral("c1");
  m.role = role;
  m.text = std::move(text);
  m.createdAt = QDateTime(QDate(2026, 12, 15), QTime(9, 41));
  m.delivery = delivery;
  return m;
}

// Sets only id, name and mime type; the other fields, such as the picture size, keep their
// defaults.
MediaRef media(const QString& id, const QString& name, const QString& mime) {
  MediaRef ref;
  ref.id = id;
  ref.name = name;
  ref.mime = mime;
  return ref;
}

// One text that goes through the markdown forms in turn: heading, bold and italic, list, quote,
// inline code, link, code block and a picture that is itself a link. The picture's path has to
// match the one registered in shootColumn, or it will not load.
const QString kMarkdown = QStringLiteral(
    "## Two flights fit\n"
    "The **07:40** from Berlin lands at 09:05; the *later* one is cheaper.\n"
    "- Lufthansa LH 190 · €129\n"
    "- Eurowings EW 8 · €96\n\n"
    "> Prices held until noon.\n\n"
    "Reply with `book 1` or see [the fares](https://example.com/fares).\n\n"
    "```\nPNR  K7Q2XD\n```\n\n"
    "[![Beach](https://pics.test/beach.png)](https://example.com/hotel)");

// The sample conversation used by both the chat and the group picture. Between them its messages
// cover the user, activity, assistant and system roles and the delivery states delivered, sending,
// transcribing and failed. Card messages are left out and added where needed.
QList<Message> chatMessages() {
  QList<Message> out;
  out << message(QStringLiteral("u1"), MessageRole::user,
                 QStringLiteral("Find me a flight to Munich tomorrow morning"));
  out << message(QStringLiteral("a1"), MessageRole::activity,
                 QStringLiteral("Searching the web: flights Berlin Munich"));
  out << message(QStringLiteral("a2"), MessageRole::assistant, kMarkdown);
  out << message(QStringLiteral("s1"), MessageRole::system, QStringLiteral("You renamed this chat to Munich trip"));
  // No text, only a document: the view has to cope with a message that consists of its attachment
  // alone.
  Message photos = message(QStringLiteral("a3"), MessageRole::assistant, QString());
  photos.media = {media(QStringLiteral("p1"), QStringLiteral("ticket.pdf"), QStringLiteral("application/pdf"))};
  out << photos;
  Message withFile =
      message(QStringLiteral("u2"), MessageRole::user, QStringLiteral("Here is my passport"), Delivery::sending);
  withFile.media = {media(QStringLiteral("p2"), QStringLiteral("passport.jpg"), QStringLiteral("image/jpeg"))};
  out << withFile;
  // A voice message whose words are not known yet, hence the empty text.
  out << message(QStringLiteral("u3"), MessageRole::user, QString(), Delivery::transcribing);
  out << message(QStringLiteral("u4"), MessageRole::user, QStringLiteral("Book the first one"), Delivery::failed);
  Message call =
      message(QStringLiteral("a4"), MessageRole::assistant, QStringLiteral("Ann will pick you up at 09:30 at gate B."));
  // A title on an otherwise plain assistant message, the only one in this list that has one.
  call.title = QStringLiteral("Call with Ann");
  out << call;
  return out;
}

// Makes one view per message, in the same order. The view type must be constructible from a card
// builder and a message callback, and must have setMessage. The views have no parent yet, so the
// caller has to pass them on to shootColumn, which takes them over. The default builder is empty,
// which suits lists without cards.
template <class V>
QList<QWidget*> viewsOf(const QList<Message>& messages, CardBuilder cards = {}) {
  QList<QWidget*> out;
  for (const Message& m : messages) {
    // The callback does nothing, as nobody clicks in a still picture.
    auto* view = new V(cards, [](const Message&) {});
    view->setMessage(m);
    out << view;
  }
  return out;
}

// The three fields every sample card sets; callers add the rest to the returned copy.
MessageCard card(CardKind kind, CardStatus status, QString title) {
  MessageCard c;
  c.kind = kind;
  c.status = status;
  c.title = std::move(title);
  return c;
}

// Wraps a card in a message of the card role with empty text, since the content sits in the card.
// The id matters beyond being unique: galleryCards uses it to decide which cards are drawn as
// busy.
Message cardMessage(const QString& id, MessageCard c) {
  Message m = message(id, MessageRole::card, QString());
  m.card = std::move(c);
  return m;
}

// Cards of the kinds approval, connect, human check, takeover and countdown, in pending and
// settled states. The first one must stay the pending approval with id "g1", because messagesGroup
// and cardsBusy pick it by position.
QList<Message> genericCards() {
  QList<Message> out;
  MessageCard approval = card(CardKind::approval, CardStatus::pending, QStringLiteral("Send the invoice to Ann"));
  // The detail holds the mail's text followed by To and Subject lines, and goes with the email
  // flag set below.
  approval.detail =
      QStringLiteral("Hi Ann,\nthe invoice for November is attached.\nTo: ann@example.com\nSubject: Invoice November");
  approval.alwaysAllows = QStringLiteral("Send e-mails to Ann");
  approval.email = true;
  approval.signature = QStringLiteral("Sent by Vemba for Sam");
  out << cardMessage(QStringLiteral("g1"), approval);
  // cardMessage takes its card by value, so approval is still intact here and can serve as the
  // base of the denied one. Only the status differs, which makes the two easy to compare.
  MessageCard denied = approval;
  denied.status = CardStatus::denied;
  out << cardMessage(QStringLiteral("g2"), denied);
  MessageCard connect =
      card(CardKind::connect, CardStatus::pending, QStringLiteral("Connect Gmail so I can read the booking"));
  connect.toolkit = QStringLiteral("gmail");
  connect.url = QStringLiteral("https://connect.example.com/gmail");
  // The first member is left empty and the list holds one account.
  connect.accounts =
      ConnectAccounts{std::nullopt, {CardAccountRef{QStringLiteral("sam@example.com"), QStringLiteral("acc1")}}};
  out << cardMessage(QStringLiteral("g3"), connect);
  // The sparse counterpart of g3: a connect card with no title, address or accounts, so the view
  // has to fall back on what it has.
  MessageCard noUrl = card(CardKind::connect, CardStatus::pending, QString());
  out << cardMessage(QStringLiteral("g4"), noUrl);
  out << cardMessage(QStringLiteral("g5"), card(CardKind::humanCheck, CardStatus::pending, QString()));
  out << cardMessage(QStringLiteral("g6"),
                     card(CardKind::takeover, CardStatus::pending, QStringLiteral("Pick your seat")));
  out << cardMessage(QStringLiteral("g7"),
                     card(CardKind::countdown, CardStatus::pending, QStringLiteral("Message to Ann")));
  // Settled by an answer instead of an approval, so the picture shows a takeover card both open
  // (g6) and finished (g8).
  MessageCard answered = card(CardKind::takeover, CardStatus::answered, QStringLiteral("Pick your seat"));
  answered.answer = QStringLiteral("done");
  out << cardMessage(QStringLiteral("g8"), answered);
  MessageCard expired = card(CardKind::approval, CardStatus::expired, QStringLiteral("Pay the deposit"));
  out << cardMessage(QStringLiteral("g9"), expired);
  return out;
}

// Cards whose extra fields set them apart from the generic ones: an action on a site, an
// invitation look, options, a secret answer, a pending send and rows. The approval "b1" has to
// stay first, as cardsBusy takes the first entry.
QList<Message> specialCards() {
  QList<Message> out;
  MessageCard browser = card(CardKind::approval, CardStatus::pending, QStringLiteral("Place the order"));
  // Only the first and third fields are filled; the other two stay empty.
  browser.action =
      CardAction{QStringLiteral("Place order"), QString(), QStringLiteral("www.shop.example.com"), QString()};
  // Two lines: what is about to happen, then the rule that made it ask.
  browser.detail = QStringLiteral("The basket holds two items for €42.\nYour rule: ask before paying");
  browser.alwaysAllows = QStringLiteral("Place orders on shop.example.com");
  out << cardMessage(QStringLiteral("b1"), browser);
  // A copy with only the status changed, so the open and the approved card can be compared side by
  // side.
  MessageCard browserDone = browser;
  browserDone.status = CardStatus::approved;
  out << cardMessage(QStringLiteral("b2"), browserDone);
  MessageCard invite =
      card(CardKind::question, CardStatus::pending, QStringLiteral("**Design review** with Ann, Thu 14:00–15:00. Go?"));
  // Without this look the card would be an ordinary question with options, like b6 below. The
  // title contains markdown bold.
  invite.look = QStringLiteral("invite");
  invite.options = QStringList{QStringLiteral("Accept"), QStringLiteral("Maybe"), QStringLiteral("Decline")};
  out << cardMessage(QStringLiteral("b3"), invite);
  MessageCard inviteExpired = invite;
  inviteExpired.status = CardStatus::expired;
  out << cardMessage(QStringLiteral("b4"), inviteExpired);
  // Copied from the pending invite, not from the expired one, so that nothing but the status and
  // the answer differs from it.
  MessageCard inviteAnswered = invite;
  inviteAnswered.status = CardStatus::answered;
  inviteAnswered.answer = QStringLiteral("Accept");
  out << cardMessage(QStringLiteral("b5"), inviteAnswered);
  MessageCard question = card(CardKind::question, CardStatus::pending, QStringLiteral("Which seat do you want?"));
  question.options = QStringList{QStringLiteral("Window"), QStringLiteral("Aisle")};
  out << cardMessage(QStringLiteral("b6"), question);
  // The secret flag is set together with a stored answer, so the picture shows what the card makes
  // of an answer marked as secret.
  MessageCard secret = card(CardKind::question, CardStatus::answered, QStringLiteral("The code from your bank app"));
  secret.secret = true;
  secret.answer = QStringLiteral("824113");
  out << cardMessage(QStringLiteral("b7"), secret);
  out << cardMessage(QStringLiteral("b8"),
                     card(CardKind::payment, CardStatus::pending, QStringLiteral("Pay €42 to Shop")));
  MessageCard send = card(CardKind::countdown, CardStatus::pending, QStringLiteral("Message to Ann"));
  // A default PendingSend is enough to make the field present. That is the difference from the
  // countdown card g7, which has none.
  send.send = PendingSend{};
  out << cardMessage(QStringLiteral("b9"), send);
  MessageCard info = card(CardKind::approval, CardStatus::answered, QStringLiteral("Your week"));
  // An approval that carries rows, here a single one with just a title.
  info.rows = {Json{{"title", "Mon"}}};
  out << cardMessage(QStringLiteral("b10"), info);
  return out;
}

// Builds cards as the app does, through actionCardBuilder, but with callbacks that do nothing. The
// ids in busy name the messages whose cards are drawn as busy. The container may be null and is
// only borrowed, so a caller that passes one must keep it alive as long as the cards.
CardBuilder galleryCards(QSet<QString> busy = {}, Container* container = nullptr) {
  CardCallbacks callbacks;
  callbacks.container = container;
  callbacks.resolve = [](const Message&, CardChoice, std::optional<QString>) {};
  callbacks.edit = [] {};
  callbacks.openBrowser = [] {};
  callbacks.handBack = [](const Message&) {};
  CardBuilder inner = actionCardBuilder(callbacks);
  // The busy value handed in by the view is ignored and replaced by a lookup of the message id.
  // With busy = {b6}, the card of b6 is built as busy and all others as idle. Both captures are
  // copies, so the builder stays valid after this function returns.
  return [inner, busy](const Message& m, bool, QWidget* parent) { return inner(m, busy.contains(m.id), parent); };
}

}  // namespace

// No card builder is passed, as chatMessages contains no card messages.
VEMBA_SHOT(messagesChat) { shootColumn(shot, QStringLiteral("messages-chat"), viewsOf<MessageView>(chatMessages())); }

// The same conversation as the chat picture, drawn with the group view, plus a message with links
// and a card.
VEMBA_SHOT(messagesGroup) {
  QList<Message> messages = chatMessages();
  // Inserted at index 1, right after the opening message, so two user messages stand next to each
  // other. The second address is followed by a full stop that ends the sentence.
  messages.insert(1,
                  message(QStringLiteral("u9"), MessageRole::user,
                          QStringLiteral("Compare https://www.lufthansa.com/de and https://eurowings.com/booking.")));
  // Reuses the card of the first generic message. Reading it with value() is fine because
  // cardMessage always sets one. The list is a temporary, but the card is copied before it goes
  // away.
  messages << cardMessage(QStringLiteral("g1"), genericCards().first().card.value());
  shootColumn(shot, QStringLiteral("messages-group"), viewsOf<GroupMessageView>(messages, galleryCards()));
}

VEMBA_SHOT(cardsGeneric) {
  // 460 px instead of the default 420, as in the other card pictures.
  shootColumn(shot, QStringLiteral("cards-generic"), viewsOf<MessageView>(genericCards(), galleryCards()), 460);
}

// Some of these cards read the sends' service; the fake client answers nothing.
VEMBA_SHOT(cardsSpecial) {
  auto http = std::make_shared<FakeHttpClient>();
  // Separate from the container that shootColumn makes for its page: this one reaches the cards
  // through their callbacks. As a local of the shot it outlives the page, which is gone when
  // shootColumn returns.
  Container services{gallery::serviceOverrides(http)};
  shootColumn(shot, QStringLiteral("cards-special"),
              viewsOf<MessageView>(specialCards(), galleryCards({QStringLiteral("b6")}, &services)), 460);
}

// Questions that take a typed answer: free text (half typed), a code, and a password with its account.
VEMBA_SHOT(cardsQuestions) {
  // Three open questions and an answered one. The half-typed field belongs to the first, so q1 has
  // to stay at the front.
  QList<Message> questions;
  questions << cardMessage(QStringLiteral("q1"), card(CardKind::question, CardStatus::pending,
                                                       QStringLiteral("What number should the restaurant call?")));
  MessageCard code = card(CardKind::question, CardStatus::pending, QStringLiteral("Enter the OTP sent to your phone"));
  // The step names the larger job that the question belongs to, in addition to its title.
  code.step = QStringLiteral("Signing in to OpenTable");
  questions << cardMessage(QStringLiteral("q2"), code);
  MessageCard password = card(CardKind::question, CardStatus::pending, QStringLiteral("Your OpenTable password?"));
  // Asks for the account name along with the password; the site and an alternative button go with
  // it.
  password.askUsername = true;
  password.site = QStringLiteral("opentable.com");
  password.actions = {CardActionButton{QStringLiteral("Use Google instead"), QStringLiteral("secondary")}};
  questions << cardMessage(QStringLiteral("q3"), password);
  MessageCard answered = card(CardKind::question, CardStatus::answered, QStringLiteral("Which day works?"));
  answered.answer = QStringLiteral("Tuesday works");
  questions << cardMessage(QStringLiteral("q4"), answered);
  // The views are kept in a variable here, because one of them has to be changed before the shot.
  QList<QWidget*> views = viewsOf<MessageView>(questions, galleryCards());
  // viewsOf keeps the order, so the first view is q1. The text must be set before shootColumn,
  // which deletes the views along with its page. If the view has no answer field, it is simply
  // left as it is.
  if (auto* field = views.first()->findChild<AnswerField*>()) field->setText(QStringLiteral("+44 7700 900123"));
  shootColumn(shot, QStringLiteral("cards-questions"), views, 460);
}

// A task step that asks for someone's number: describe the person, or pick them from the address book.
VEMBA_SHOT(cardsContactStep) {
  // A container without overrides, passed to the card through its callbacks. It is declared first
  // so that it outlives the card.
  Container cards;
  MessageCard ask = card(CardKind::question, CardStatus::pending, QStringLiteral("What is your cook's phone number?"));
  ask.step = QStringLiteral("Calling the cook");
  shootColumn(shot, QStringLiteral("cards-contact-step"),
              viewsOf<MessageView>({cardMessage(QStringLiteral("q5"), ask)}, galleryCards({}, &cards)), 460);
}

// Browser approvals restated from their titles: a press, a sign-in, an opening and a saved password, then
// one settled.
VEMBA_SHOT(cardsBrowserApprovals) {
  // The titles are the point here: each is worded differently and none of the cards has an action
  // set, unlike b1 in specialCards, so the wording is all that tells these approvals apart.
  QList<Message> cards;
  MessageCard press =
      card(CardKind::approval, CardStatus::pending, QStringLiteral("Approve: press “PLACE ORDER” on www.swiggy.com"));
  press.detail = QStringLiteral("The browser task “Order lunch for the team” is ready");
  cards << cardMessage(QStringLiteral("w1"), press);
  cards << cardMessage(QStringLiteral("w2"), card(CardKind::approval, CardStatus::pending,
                                                  QStringLiteral("Press “Continue” to sign in on myntra.com")));
  cards << cardMessage(QStringLiteral("w3"), card(CardKind::approval, CardStatus::pending,
                                                  QStringLiteral("Open zomato.com in its browser")));
  // The only one of the four open cards that also offers a standing permission.
  MessageCard saved = card(CardKind::approval, CardStatus::pending,
                           QStringLiteral("Sign in to www.amazon.in with the user's saved password"));
  saved.alwaysAllows = QStringLiteral("Sign in to amazon.in with saved passwords");
  cards << cardMessage(QStringLiteral("w4"), saved);
  // A copy of the saved-password card with only the status changed, so the last two cards show the
  // same request before and after approval.
  MessageCard approved = saved;
  approved.status = CardStatus::approved;
  cards << cardMessage(QStringLiteral("w5"), approved);
  shootColumn(shot, QStringLiteral("cards-browser-approvals"), viewsOf<MessageView>(cards, galleryCards()), 460);
}

VEMBA_SHOT(cardsBusy) {
  // Takes just g1 from the generic cards, then adds b1 from the special ones. Both ids are
  // repeated in the busy set below; if either changed there or in its list, that card would be
  // drawn as idle without any error.
  QList<Message> cards = genericCards().mid(0, 1);
  cards << specialCards().first();
  shootColumn(shot, QStringLiteral("cards-busy"),
              viewsOf<MessageView>(cards, galleryCards({QStringLiteral("g1"), QStringLiteral("b1")})), 460);
}

}  // namespace vemba
