/*
 * Tests how chat messages become widgets, from the choice of bubbles, chips and cards down to the
 * pixels of streamed markdown. The views get a Message and are compared by their child widgets,
 * heights and recorded link openings. The markdown tests mostly grow one widget piece by piece and
 * hold it against another given the whole text at once, with counters for renders, layouts and
 * painted areas showing that little work was repeated. Further tests cover selection across
 * labels, pictures and their cache, and the wording that asks for a phone number. Layout and
 * deferred deletion happen in the event loop, so many checks first let events run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImageWriter>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/platform/url_opener_provider.h"
#include "core/text/readable_text.h"
#include "core/text/time_labels.h"
#include "features/contacts/domain/phone_number_ask.h"
#include "features/contacts/presentation/widgets/contact_ask_chip.h"
#include "features/conversations/presentation/widgets/bubble_parts.h"
#include "features/conversations/presentation/widgets/group_message_view.h"
#include "features/conversations/presentation/widgets/message_media.h"
#include "features/media/presentation/media_views.h"
#include "features/conversations/presentation/widgets/message_view.h"
#include "features/markdown/presentation/markdown_image.h"
#include "features/markdown/presentation/selectable_text.h"
#include "support/fake_backend.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/run_task.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

// Id, conversation and time are fixed, so two samples made with the same arguments are equal, and
// views find the same object name, message-m1.
Message sample(MessageRole role, QString text, Delivery delivery = Delivery::delivered, QList<MediaRef> media = {}) {
  Message m;
  m.id = QStringLiteral("m1");
  m.conversationId = QStringLiteral("c1");
  m.role = role;
  m.text = std::move(text);
  m.createdAt = QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);
  m.delivery = delivery;
  m.media = std::move(media);
  return m;
}

MediaRef photo() {
  return MediaRef{QStringLiteral("p1"), QStringLiteral("beach.jpg"), QStringLiteral("image/jpeg"), 10, 10, 100};
}

// Real encoded bytes, so the loader under test has to decode and scale an actual picture.
QByteArray png(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return bytes;
}

// A window holding one view at a width, with a container whose link opener records what it is given.
struct Host {
  Host()
      : container({httpClientProvider.overrideWithValue(std::make_shared<FakeHttpClient>()),
                   urlOpenerProvider.overrideWithValue(UrlOpener([this](QWidget*, QString url) -> QCoro::Task<bool> {
                     opened.append(url);
                     co_return true;
                   }))}) {
    container.attachTo(&root);
    // Lets show() run polishing and layout without a window appearing. A test that needs real
    // exposure turns this off again.
    root.setAttribute(Qt::WA_DontShowOnScreen);
  }
  // The view becomes a child of the root, which then owns it, before its height is asked, since
  // the container is attached to the root. It gets the height it reports for the width, as a row
  // would give it. Views put into the same host lie on top of each other at the corner.
  template <class V>
  V* put(V* view, int width = 400) {
    view->setParent(&root);
    root.resize(width, 600);
    view->setGeometry(0, 0, width, view->heightForWidth(width));
    root.show();
    return view;
  }
  QWidget root;
  QStringList opened;
  // Declared last and so destroyed first, while the list that its link opener appends to still
  // exists.
  Container container;
};

// The view's constructor takes the card builder before the retry action, the reverse of the order
// here. The result has no parent until Host::put gives it one.
template <class V>
V* make(const Message& m, RetryAction retry = {}, CardBuilder cards = {}) {
  auto* view = new V(std::move(cards), std::move(retry));
  view->setMessage(m);
  return view;
}

// Whitespace counts as no text: both layouts report blank, ask for height 0 and build neither a
// time nor a name row. One picture is enough to make the message visible, but the empty text must
// still leave no markdown label and no bubble beside it.
TEST(MessageViews, BlankAssistantTextDrawsNothingUnlessItHasMedia) {
  for (const QString& text : {QString(), QStringLiteral("   \n  ")}) {
    Host host;
    auto* chat = host.put(make<MessageView>(sample(MessageRole::assistant, text)));
    auto* group = host.put(make<GroupMessageView>(sample(MessageRole::assistant, text)));
    EXPECT_TRUE(chat->isBlank());
    EXPECT_TRUE(group->isBlank());
    EXPECT_EQ(chat->heightForWidth(400), 0);
    EXPECT_EQ(group->heightForWidth(400), 0);
    EXPECT_TRUE(chat->findChildren<SentAt*>().isEmpty());
    EXPECT_TRUE(group->findChildren<GroupNameRow*>().isEmpty());
  }
  Host host;
  auto* chat =
      host.put(make<MessageView>(sample(MessageRole::assistant, QStringLiteral(" "), Delivery::delivered, {photo()})));
  EXPECT_FALSE(chat->isBlank());
  EXPECT_EQ(chat->findChildren<MediaThumbnails*>().size(), 1);
  EXPECT_TRUE(chat->findChildren<AssistantMarkdown*>().isEmpty());
  auto* group =
      host.put(make<GroupMessageView>(sample(MessageRole::assistant, QString(), Delivery::delivered, {photo()})));
  EXPECT_EQ(group->findChildren<MediaThumbnails*>().size(), 1);
  EXPECT_TRUE(group->findChildren<BubbleBox*>().isEmpty());
}

TEST(MessageViews, EveryAssistantReplyCarriesAnInvisibleContactAsk) {
  Host host;
  const QString ask = QStringLiteral("What is her phone number?");
  auto* asking = host.put(make<MessageView>(sample(MessageRole::assistant, ask)));
  auto* plain = host.put(make<MessageView>(sample(MessageRole::assistant, QStringLiteral("Booked."))));
  // The same question without a conversation id. The chip is there, yet it must not want contacts,
  // so the text alone does not decide.
  Message elsewhere = sample(MessageRole::assistant, ask);
  elsewhere.conversationId.clear();
  auto* outside = host.put(make<MessageView>(elsewhere));
  auto chipOf = [](QWidget* view) { return view->findChild<ContactAskChip*>(); };
  ASSERT_TRUE(chipOf(asking) && chipOf(plain) && chipOf(outside));
  EXPECT_TRUE(chipOf(asking)->wantsContacts());
  EXPECT_FALSE(chipOf(plain)->wantsContacts());
  EXPECT_FALSE(chipOf(outside)->wantsContacts());
  EXPECT_FALSE(chipOf(asking)->isVisible());
  // It takes no room: the reply is as tall as one without it would be.
  EXPECT_EQ(asking->heightForWidth(400),
            host.put(make<MessageView>(sample(MessageRole::assistant, ask)))->heightForWidth(400));
  EXPECT_EQ(chipOf(asking)->height(), 0);

  // A streamed reply may come to ask only as its text goes on, and stop when the number is a booking's.
  Message streamed = sample(MessageRole::assistant, QStringLiteral("Could you send"));
  auto* growing = host.put(make<MessageView>(streamed));
  ContactAskChip* chip = chipOf(growing);
  // The text is judged as a whole after each piece. "Could you send me her phone number?" asks; "
  // Thanks." leaves that question in place; " Or is it the booking number?" makes the whole text
  // one that does not ask, though the first question is still in it.
  const std::pair<const char*, bool> steps[] = {
      {" me her phone number?", true}, {" Thanks.", true}, {" Or is it the booking number?", false}};
  for (const auto& [more, wants] : steps) {
    streamed.text += QString::fromUtf8(more);
    growing->setMessage(streamed);
    EXPECT_EQ(chipOf(growing), chip) << more;  // grown in place, not built again
    EXPECT_EQ(chip->wantsContacts(), wants) << more;
  }
}

// A number word alone is not enough: "The number is ready" asks nothing. Words such as booking,
// card or order turn the answer to false even when "mobile" stands in the same question, while
// "Share the number of your contact" counts without a question mark. Case does not matter.
TEST(ContactAsk, WhenAQuestionAsksForAPhoneNumber) {
  const std::pair<const char*, bool> cases[] = {
      {"What is her phone number?", true},
      {"What's the booking number?", false},
      {"What is your card number?", false},
      {"Share the number of your contact", true},
      {"The number is ready", false},
      {"Which PHONE should I call?", true},
      {"What's the order number and her mobile?", false},
      {"Where do you live?", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(asksForPhoneNumber(QString::fromUtf8(text)), expected) << text;
}

// A long reply is first searched for the words in blocks of characters at once: a word found wherever it
// starts (inside a block, across two, in the short end), in any case.
TEST(ContactAsk, AQuestionAnywhereInALongReplyIsFound) {
  const QString filler = QStringLiteral("The plan goes on, step after step. ").repeated(8);
  // The control: the filler with a question mark must not count as an ask, or the loop below would
  // prove nothing.
  ASSERT_FALSE(asksForPhoneNumber(filler + QLatin1Char('?')));
  for (const char* word : {"number", "Numbers", "MOBILE", "pHoNe"})
    for (qsizetype at = 0; at <= 140; ++at) {
      // The filler adds up to 140 characters whatever the split, so only the word's place moves:
      // it starts at index at + 1, from 1 to 141. With "number" the text is 140 + 1 + 6 + 2 = 149
      // characters long. Stepping by one puts the word at each offset within a block and across
      // each border in that range.
      const QString text =
          filler.left(at) + QLatin1Char(' ') + QLatin1String(word) + QStringLiteral("? ") + filler.left(140 - at);
      EXPECT_TRUE(asksForPhoneNumber(text)) << word << " at " << at;
    }
}

// That search reads ASCII letters only: it finds every match only while the expression takes no other
// character caselessly for a letter of "number", "mobile" or "phone".
TEST(ContactAsk, OnlyAsciiLettersMatchTheWordsCaselessly) {
  // One string of the code points from U+0080 up, so a single match tries them together.
  // Surrogates are left out, being no characters by themselves.
  QString others;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
    if (c < 0xD800 || c > 0xDFFF) others += QString::fromUcs4(&c, 1);
  // The set holds the letters of the three words. Unicode does fold some characters to ASCII
  // letters, the long s U+017F to s and the Kelvin sign U+212A to k, but neither letter is in
  // these words. A word with s or k added to the search would break the assumption.
  const QRegularExpression letters(QStringLiteral("[numberobilph]"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch found = letters.match(others);
  EXPECT_FALSE(found.hasMatch()) << found.captured().toStdString();
}

// One message is shown in each delivery state in both layouts, which must agree on opacity, retry
// line and voice dots but differ in where the state is told: the chat view shows a time under a
// delivered bubble, the group view puts a status into the name row.
TEST(MessageViews, DeliveryStatesInBothLayouts) {
  struct Case {
    Delivery delivery;
    qreal opacity;
    bool sentAt, retry, voice;
    QString groupStatus;
  };
  // Only a delivered message shows its time and only a failed one offers a retry. Messages still
  // on their way are dimmed to 0.7. An empty group status means that the clock label is expected
  // instead.
  const Case cases[] = {
      {Delivery::sending, 0.7, false, false, false, QStringLiteral("Sending…")},
      {Delivery::transcribing, 0.7, false, false, true, QStringLiteral("Sending…")},
      {Delivery::delivered, 1.0, true, false, false, QString()},
      {Delivery::failed, 1.0, false, true, false, QStringLiteral("Not sent")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.delivery));
    Host host;
    // Both views append here, but only the chat view's line is clicked, hence exactly one entry,
    // equal to the message shown.
    QList<Message> retried;
    const Message m = sample(MessageRole::user, QStringLiteral("Book it"), c.delivery);
    auto* chat = host.put(make<MessageView>(m, [&](const Message& r) { retried.append(r); }));
    auto bubbles = chat->findChildren<BubbleBox*>();
    ASSERT_EQ(bubbles.size(), 1);
    EXPECT_DOUBLE_EQ(bubbles.first()->opacity(), c.opacity);
    EXPECT_EQ(chat->findChildren<SentAt*>().size(), c.sentAt ? 1 : 0);
    EXPECT_EQ(chat->findChildren<VoiceNoteDots*>().size(), c.voice ? 1 : 0);
    // While a voice note is being transcribed its dots stand in for the text, so the text must be
    // absent exactly when the dots are there.
    EXPECT_EQ(test::showsText(chat, QStringLiteral("Book it")), !c.voice);
    auto retries = chat->findChildren<RetryLine*>();
    ASSERT_EQ(retries.size(), c.retry ? 1 : 0);
    if (c.retry) {
      EXPECT_EQ(retries.first()->text(), QStringLiteral("Not sent. Tap to retry"));
      retries.first()->click();
      ASSERT_EQ(retried.size(), 1);
      EXPECT_EQ(retried.first(), m);
    }

    auto* group = host.put(make<GroupMessageView>(m, [&](const Message& r) { retried.append(r); }));
    auto rows = group->findChildren<GroupNameRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->name(), QStringLiteral("You"));
    EXPECT_EQ(rows.first()->status(), c.groupStatus.isEmpty() ? clockLabel(m.createdAt) : c.groupStatus);
    EXPECT_DOUBLE_EQ(group->findChildren<BubbleBox*>().first()->opacity(), c.opacity);
    EXPECT_EQ(group->findChildren<RetryLine*>().size(), c.retry ? 1 : 0);
    EXPECT_EQ(group->findChildren<VoiceNoteDots*>().size(), c.voice ? 1 : 0);
  }
}

// A bubble takes at most 78 percent of its row: 300 * 0.78 = 234 pixels. The 400 characters are
// enough to wrap, so a width above 200 shows that the limit, not the text, sets the size.
TEST(MessageViews, WidthsAreFractionsOfTheRowAndCardsStopAt520) {
  Host host;
  const QString longText = QString(QStringLiteral("word ")).repeated(80);
  auto* user = host.put(make<MessageView>(sample(MessageRole::user, longText)), 300);
  QApplication::processEvents();
  auto* bubble = user->findChildren<BubbleBox*>().first();
  EXPECT_LE(bubble->width(), qRound(300 * 0.78));
  EXPECT_GT(bubble->width(), 200);
  // QRect::right() is x + width - 1, so a bubble flush with the right edge of a 300 pixel row ends
  // at 299.
  EXPECT_EQ(bubble->geometry().right(), 300 - 1);  // at the right

  // The card's size policy is Expanding and its row is 900 wide, so it would fill the row if
  // nothing stopped it; 520 is the view's own limit. It stays at the left edge.
  Host wide;
  auto* cardView = wide.put(make<MessageView>(sample(MessageRole::card, QString()), {},
                                              [](const Message&, bool, QWidget* parent) {
                                                auto* w = new QWidget(parent);
                                                w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                                                w->setFixedHeight(80);
                                                w->setObjectName(QStringLiteral("the-card"));
                                                return w;
                                              }),
                            900);
  QApplication::processEvents();
  auto* card = cardView->findChild<QWidget*>(QStringLiteral("the-card"));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->width(), 520);
  EXPECT_EQ(card->mapTo(cardView, QPoint(0, 0)).x(), 0);
  EXPECT_EQ(cardView->objectName(), QStringLiteral("message-m1"));
}

// The bubble's address tells the two paths apart: an equal message must leave the very same widget
// in place, so that repeated updates cost nothing and lose no state. A changed delivery needs
// other children, here the time that a sending message lacks.
TEST(MessageViews, SetMessageIsANoOpWhenEqualAndRebuildsOnChange) {
  Host host;
  const Message m = sample(MessageRole::user, QStringLiteral("Hi"), Delivery::sending);
  auto* view = host.put(make<MessageView>(m));
  BubbleBox* before = view->findChildren<BubbleBox*>().first();
  view->setMessage(m);
  EXPECT_EQ(view->findChildren<BubbleBox*>().first(), before);
  Message delivered = m;
  delivered.delivery = Delivery::delivered;
  view->setMessage(delivered);
  QApplication::processEvents();
  EXPECT_EQ(view->findChildren<SentAt*>().size(), 1);
}

// Keeping the same label while text streams in is what keeps the reader's place and avoids
// building the view for each piece. The pointer is compared, not just the text, since a rebuilt
// label would show the same words.
TEST(MessageViews, StreamedTextGrowsTheMarkdownInPlace) {
  Host host;
  Message m = sample(MessageRole::assistant, QStringLiteral("Looking at two"));
  auto* view = host.put(make<MessageView>(m));
  auto* label = view->findChild<SelectableText*>(QStringLiteral("assistant-text"));
  ASSERT_TRUE(label);
  m.text += QStringLiteral(" flights for you");
  view->setMessage(m);
  EXPECT_EQ(view->findChild<SelectableText*>(QStringLiteral("assistant-text")), label);
  EXPECT_TRUE(label->text().contains(QStringLiteral("flights for you")));

  // In the group layout a new link changes the chips, so the view is built again.
  auto* group = host.put(make<GroupMessageView>(m));
  m.text += QStringLiteral(" at https://fly.test");
  group->setMessage(m);
  QApplication::processEvents();
  EXPECT_EQ(group->findChildren<LinkChip*>().size(), 1);
}

TEST(MessageViews, GroupLinksBecomeChipsButNotOnCards) {
  Host host;
  auto* group = host.put(make<GroupMessageView>(
      sample(MessageRole::assistant, QStringLiteral("See https://www.shop.com/a and https://shop.com/a."))));
  auto chips = group->findChildren<LinkChip*>();
  ASSERT_EQ(chips.size(), 2);
  EXPECT_EQ(chips.at(0)->label(), QStringLiteral("shop.com"));
  EXPECT_EQ(chips.at(0)->accessibleName(), QStringLiteral("https://www.shop.com/a"));
  chips.at(1)->click();
  EXPECT_EQ(host.opened, QStringList{QStringLiteral("https://shop.com/a")});
  EXPECT_EQ(group->findChildren<GroupNameRow*>().first()->name(), QStringLiteral("Vemba"));

  // The card's text is a bare address, which in an ordinary group message would make a chip. Cards
  // draw their own content, so none may appear.
  Message card = sample(MessageRole::card, QStringLiteral("https://shop.com"));
  auto* cardView =
      host.put(make<GroupMessageView>(card, {}, [](const Message&, bool, QWidget* p) { return new QWidget(p); }));
  EXPECT_TRUE(cardView->findChildren<LinkChip*>().isEmpty());
}

// A system line of spaces is blank like an empty reply, but an activity message with no text is
// not: it falls back to "Working on it".
TEST(MessageViews, ActivityAndSystemLines) {
  Host host;
  auto* system = host.put(make<MessageView>(sample(MessageRole::system, QStringLiteral("  "))));
  EXPECT_TRUE(system->isBlank());
  auto* note = host.put(make<MessageView>(sample(MessageRole::system, QStringLiteral("Conversation renamed"))));
  EXPECT_TRUE(test::showsText(note, QStringLiteral("Conversation renamed")));
  auto* activity = host.put(make<MessageView>(sample(MessageRole::activity, QString())));
  EXPECT_TRUE(test::showsText(activity, QStringLiteral("Working on it")));
}

// Links in text and linked pictures must both end at the container's opener, which the host
// records. A picture wrapped in a link opens the link's target, not the picture's own address, and
// its alternative text becomes the accessible name.
TEST(AssistantMarkdown, SelectableLinksGoThroughTheOpenerAndLinkedPicturesOpenTheirTarget) {
  Host host;
  auto* markdown = host.put(new AssistantMarkdown(
      QStringLiteral("# Plan\n**Bold** and `code`\n[site](https://a.com/x)\n\n"
                     "[![map](https://img.test/m.png)](https://maps.test/place) ![plain](http://img.test/p.png)"),
      TextStyle().withSize(16)));
  auto labels = markdown->findChildren<SelectableText*>();
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_TRUE(labels.first()->textInteractionFlags() & Qt::TextSelectableByMouse);
  // The signal is emitted directly, so the test does not depend on where the link was laid out.
  emit labels.first()->linkActivated(QStringLiteral("https://a.com/x"));
  EXPECT_EQ(host.opened, QStringList{QStringLiteral("https://a.com/x")});

  auto images = markdown->findChildren<MarkdownImage*>();
  ASSERT_EQ(images.size(), 2);
  EXPECT_EQ(images.at(0)->opens(), QUrl(QStringLiteral("https://maps.test/place")));
  EXPECT_EQ(images.at(0)->accessibleName(), QStringLiteral("map"));
  EXPECT_EQ(images.at(1)->phase(), MarkdownImage::Phase::hidden);  // plain http is never shown
  QTest::mouseClick(images.at(0), Qt::LeftButton);
  EXPECT_EQ(host.opened.last(), QStringLiteral("https://maps.test/place"));
}

// Both addresses contain a bracket pair, so the first closing bracket is not the end. Stopping
// there would cut "a_(b).png" to "a_(b" and leave ".png)" as text, and would leave a lone ")"
// after the javascript picture.
TEST(AssistantMarkdown, APictureAddressKeepsItsBalancedParentheses) {
  Host host;
  auto* markdown = host.put(new AssistantMarkdown(
      QStringLiteral("Look ![x](javascript:alert(1)) here ![map](https://img.test/a_(b).png) end"),
      TextStyle().withSize(16)));
  QStringList shown;
  for (auto* label : markdown->findChildren<SelectableText*>()) {
    // The labels hold HTML; going through a document gives just the words a reader sees, free of
    // tags and styles.
    QTextDocument document;
    document.setHtml(label->text());
    shown.append(document.toPlainText());
  }
  EXPECT_EQ(shown.join(QLatin1Char(' ')).simplified(), QStringLiteral("Look here end"));  // no stray ")"
  const auto images = markdown->findChildren<MarkdownImage*>();
  ASSERT_EQ(images.size(), 2);
  EXPECT_EQ(images.at(0)->phase(), MarkdownImage::Phase::hidden);  // never fetched
  EXPECT_EQ(images.at(1)->address(), QUrl(QStringLiteral("https://img.test/a_(b).png")));
}

TEST(AssistantMarkdown, LinesStandTheStylesLineHeightApart) {
  // A factor of the size, not of the face's own spacing (which would put them about twice the size apart).
  Host host;
  const TextStyle base = TextStyle().withSize(16).withHeight(1.55);
  auto* one = host.put(new AssistantMarkdown(QStringLiteral("one"), base));
  auto* four = host.put(new AssistantMarkdown(QStringLiteral("one\ntwo\nthree\nfour"), base));
  // Four lines are three more than one, so the difference divided by 3 is the distance between
  // lines, with whatever the widget adds at top and bottom cancelled out. Expected is 16 * 1.55 =
  // 24.8; the tolerance covers heights being whole pixels.
  const qreal perLine = (four->heightForWidth(400) - one->heightForWidth(400)) / 3.0;
  EXPECT_NEAR(perLine, 16 * 1.55, 1.5);
}

TEST(AssistantMarkdown, BlocksLookExactlyAsTheTextAsOneDocument) {
  // One label per block against the whole run in one label: as tall, and with whole-pixel lines not
  // a pixel moved (with a line height of 24.8 px a block may stand up to half a pixel off instead).
  struct Case {
    const char* name;
    QString text;
    bool wholeLines = true;  // a heading's line is as tall as its face: a fraction of a pixel
  };
  const QList<Case> cases = {
      {"paragraphs", QStringLiteral("First paragraph that is long enough to wrap over two lines at this width.\n\n"
                                    "Second one\nwith a hard break\n\n\n\nThird after blank lines")},
      {"heading and emphasis", QStringLiteral("# Plan\n\n**Bold** and *slanted* and `code`\n\n## Next\nunder it"),
       false},
      {"lists",
       QStringLiteral("Intro\n\n- one\n- two\n\n- loose three\n\n  continued\n\n1. first\n\n2. second\n\nAfter")},
      {"fence with blank lines", QStringLiteral("Code:\n\n```\nint a;\n\nint b;\n```\n\nDone")},
      {"fence still open", QStringLiteral("Streaming\n\n```\nint a;\n\nstill")},
      {"reference links", QStringLiteral("See [the site][s] first.\n\nThen [more][m].\n\n[s]: https://a.test/x\n"
                                         "[m]: https://b.test/y\n\nLast words")},
      {"table", QStringLiteral("Rows\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nEnd")},
  };
  // At size 16 the two factors give lines of 24 and 24.8 pixels. Heights are compared in both
  // cases, pictures only where lines fall on whole pixels.
  for (const Case& c : cases)
    for (const qreal lineHeight : {1.5, 1.55}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(lineHeight);
      const TextStyle base = TextStyle().withSize(16).withHeight(lineHeight);
      Host host;
      auto* blocks = host.put(new AssistantMarkdown(c.text, base), 360);
      // The reference is one label with the HTML of the full text. The text goes through
      // readableMarkdown() first, without which the two sides could differ for reasons that have
      // nothing to do with cutting.
      auto* whole =
          host.put(new SelectableText(AssistantMarkdown::renderHtml(readableMarkdown(c.text), base, &host.root),
                                      Qt::RichText, base, {}),
                   360);
      QApplication::processEvents();
      // Guards the comparison: with a single label on the block side the two widgets would match
      // without the cutting being tested.
      EXPECT_GT(blocks->findChildren<SelectableText*>().size(), 1);
      ASSERT_EQ(blocks->heightForWidth(360), whole->heightForWidth(360));
      if (lineHeight == 1.5 && c.wholeLines) {
        EXPECT_EQ(blocks->grab().toImage(), whole->grab().toImage());
      }
    }
}

// SelectableText computes its height by itself, and a plain QLabel with the same font, format and
// wrapping is the reference. The widths run from 40, narrower than the unbreakable word, to 1000,
// where most of the samples need no wrapping.
TEST(SelectableText, MeasuresAsTheLabelItselfWould) {
  const TextStyle base = TextStyle().withSize(15).withHeight(1.45);
  const QString words = QStringLiteral("Flights to Lisbon on Friday, returning Sunday evening. ");
  struct Case {
    QString text;
    Qt::TextFormat format;
  };
  const QList<Case> cases = {
      {QStringLiteral("Short"), Qt::PlainText},
      {words.repeated(6), Qt::PlainText},
      {QStringLiteral("Averyveryveryveryveryveryveryveryveryveryveryverylongwordthatcannotwrap and more"),
       Qt::PlainText},
      {QStringLiteral("line one\nline two\n\nline four"), Qt::PlainText},
      {AssistantMarkdown::renderHtml(words.repeated(4) + QStringLiteral("\n**bold** `code`"), base, nullptr),
       Qt::RichText},
  };
  for (const Case& c : cases) {
    SelectableText text(c.text, c.format, base, {});
    QLabel label;
    label.setTextFormat(c.format);
    label.setWordWrap(true);
    label.setFont(base.font());
    // The flags must agree, since a QLabel measures selectable text through a text document and
    // other plain text through font metrics, which may give different heights.
    label.setTextInteractionFlags(text.textInteractionFlags());
    label.setText(c.text);
    for (const int width : {40, 120, 333, 1000})
      EXPECT_EQ(text.heightForWidth(width), label.heightForWidth(width))
          << c.text.left(40).toStdString() << " @" << width;
  }
}

// Guards the cost of streaming: as a reply grows, finished blocks keep their label, text and
// place, and work goes only into the last one. Two cases follow that change more than the last
// block: a new block, and a link definition that arrives after its use.
TEST(AssistantMarkdown, AGrowingReplyRendersOnlyItsLastBlock) {
  Host host;
  QString text = QStringLiteral("Finished paragraph one.\n\n# A heading\n\nGrowing");
  auto* markdown = host.put(new AssistantMarkdown(text, TextStyle().withSize(16).withHeight(1.55)), 360);
  QApplication::processEvents();
  const QList<SelectableText*> before = markdown->findChildren<SelectableText*>();
  ASSERT_EQ(before.size(), 3);
  QList<QString> texts;
  QList<QRect> places;
  for (SelectableText* label : before) {
    texts.append(label->text());
    places.append(label->geometry());
  }
  constexpr int kPieces = 30;
  const quint64 renders = markdown->renderCount();
  for (int i = 0; i < kPieces; ++i) {
    // Emphasis makes the piece need a real render; plain words could be taken in place and would
    // not raise the counter. With three blocks, 30 pieces must cost 30 renders, not the 90 of
    // rendering each block every time.
    text += QStringLiteral(" *word*");
    markdown->setMarkdown(text);
    QApplication::processEvents();
  }
  EXPECT_EQ(markdown->renderCount() - renders, static_cast<quint64>(kPieces));
  ASSERT_EQ(markdown->findChildren<SelectableText*>(), before);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(before.at(i)->text(), texts.at(i));
    EXPECT_EQ(before.at(i)->geometry(), places.at(i));  // not laid out again
  }
  EXPECT_GT(before.at(2)->height(), places.at(2).height());  // the last block wrapped

  // A new block adds one label and keeps the others.
  markdown->setMarkdown(text + QStringLiteral("\n\nNext"));
  QApplication::processEvents();
  const QList<SelectableText*> after = markdown->findChildren<SelectableText*>();
  ASSERT_EQ(after.size(), 4);
  EXPECT_EQ(after.mid(0, 3), before);

  // A link definition arriving late reaches the block that names it.
  text = QStringLiteral("Open [the map][m] now.\n\nMore");
  // Without a definition [m] is no link, so the first block must not contain the address. The
  // definition added next changes how that earlier block reads, which means it cannot simply be
  // kept because its own text stayed the same.
  markdown->setMarkdown(text);
  EXPECT_FALSE(markdown->findChildren<SelectableText*>().first()->text().contains(QStringLiteral("maps.test")));
  markdown->setMarkdown(text + QStringLiteral("\n\n[m]: https://maps.test/p"));
  // processEvents() called outside a running event loop does not deliver deferred deletions, and
  // findChildren() would still count a label waiting for its own. They are sent by hand before
  // counting.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QList<SelectableText*> linked = markdown->findChildren<SelectableText*>();
  ASSERT_EQ(linked.size(), 2);  // the definition itself shows nothing
  EXPECT_TRUE(linked.first()->text().contains(QStringLiteral("https://maps.test/p")));
}

TEST(AssistantMarkdown, EachBlockIsLaidOutOnceAtTheWidthItGets) {
  // A new reply is laid out where it stands, never first at a width it is not given (a widget's default
  // size, unwrapped); then a growing reply lays out only the block that changed, once.
  const QString sentence = QStringLiteral("The answer goes on and on, paragraph after paragraph. ");
  struct Case {
    const char* name;
    QString text;
  };
  // The second case is one paragraph of 5,399 characters with no blank line. It must still come
  // out as more than one label, since a block is also limited in length.
  const QList<Case> cases = {
      {"paragraphs", (sentence.repeated(8).trimmed() + QStringLiteral("\n\n")).repeated(12).trimmed()},
      {"one paragraph over two bounded blocks", sentence.repeated(100).trimmed()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    Message m = sample(MessageRole::assistant, c.text);
    auto* view = host.put(make<MessageView>(m), 400);
    QApplication::processEvents();
    auto* markdown = view->findChild<AssistantMarkdown*>();
    ASSERT_TRUE(markdown);
    const QList<SelectableText*> labels = markdown->labels();
    ASSERT_GT(labels.size(), 1);
    // A count of 1 means that the label was first laid out at its final width. A layout at a
    // provisional width would have to be done again and show as 2.
    for (const SelectableText* label : labels) {
      EXPECT_EQ(label->layoutCount(), 1u);
      EXPECT_EQ(label->width(), markdown->width());
    }
    QList<quint64> before;
    for (const SelectableText* label : labels) before.append(label->layoutCount());
    m.text += QStringLiteral(" And more.");
    view->setMessage(m);
    QApplication::processEvents();
    const QList<SelectableText*> grown = markdown->labels();
    ASSERT_GE(grown.size(), labels.size());
    // The loop stops before the last of the old labels, the only one the added words may touch;
    // the counts of the others must not move at all.
    for (int i = 0; i + 1 < labels.size(); ++i) EXPECT_EQ(grown.at(i)->layoutCount(), before.at(i)) << i;
    // The last block took the words (or was cut where a line begins, a new label taking them).
    EXPECT_LE(grown.at(labels.size() - 1)->layoutCount(), before.last() + 1);
    for (int i = static_cast<int>(labels.size()); i < grown.size(); ++i) EXPECT_EQ(grown.at(i)->layoutCount(), 1u);
  }
}

// Resident memory of the process, in bytes.
qint64 residentBytes() {
  // Linux lists the figure as a line such as "VmRSS:   2048 kB". Six characters of name are cut
  // off, the first word is the number, and 2048 becomes 2,097,152 bytes.
  QFile status(QStringLiteral("/proc/self/status"));
  // Where the file cannot be opened both readings are 0, so the difference is 0 and the memory
  // limits hold without measuring anything.
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
  return 0;
}

// Counts what is laid out so far, which for a long text is less than what was given. It also
// checks the size limit of each label on the way, so each call repeats that check.
qsizetype shownChars(const AssistantMarkdown* markdown) {
  qsizetype chars = 0;
  for (const SelectableText* label : markdown->labels()) {
    EXPECT_LE(label->textLength(), AssistantMarkdown::kMaxBlockChars + 1);
    chars += label->textLength();
  }
  return chars;
}

// Three inputs that would stall the window if laid out in one go: extreme nesting, one very long
// line, and a huge piece added to a short reply. The widget must spread the work over turns of the
// event loop, each adding a bounded number of characters.
TEST(AssistantMarkdown, DeepOrHugeTextIsLaidOutInBoundedTurns) {
  Host host;
  const TextStyle base = TextStyle().withSize(16).withHeight(1.55);
  // Ten thousand nested items: the levels past the cap read as text.
  auto* deep = host.put(new AssistantMarkdown(QStringLiteral("- ").repeated(10000) + QStringLiteral("x"), base), 360);
  ASSERT_FALSE(deep->labels().isEmpty());
  for (const SelectableText* label : deep->labels())
    EXPECT_TRUE(label->plainText().contains(QStringLiteral("- ").repeated(500)));

  // A long line of words comes in turns of bounded size until all of it shows.
  const QString words = QStringLiteral("many words ").repeated(20000);  // 220,000 characters, one line
  auto* line = host.put(new AssistantMarkdown(words, base), 360);
  // A turn adds blocks until it has its allowance: at most one block more.
  const qsizetype perTurn = AssistantMarkdown::kCharsPerTurn + 2 * AssistantMarkdown::kMaxBlockChars;
  EXPECT_LE(shownChars(line), perTurn);
  int turns = 1;
  // Runs until a turn adds nothing. Starting from -1 makes the first comparison differ, so at
  // least one turn runs; the limit of 100 keeps a widget that never settles from hanging the test.
  // The layout done on construction is counted as the first turn.
  for (qsizetype before = -1; before != shownChars(line) && turns < 100; ++turns) {
    before = shownChars(line);
    QApplication::processEvents();
    EXPECT_LE(shownChars(line) - before, perTurn);
  }
  // A lower bound on turns: had the text been shown in fewer, some turn would have exceeded its
  // allowance.
  EXPECT_GE(turns, int(words.size() / AssistantMarkdown::kCharsPerTurn));
  QString shown;
  // Joined without separators. Exactly 20,000 hits mean that no word was lost, doubled or split
  // where the line was cut into labels.
  for (const SelectableText* label : line->labels()) shown += label->plainText();
  EXPECT_EQ(shown.count(QStringLiteral("many")), 20000);

  // A 5 MB delta onto a streamed reply: its first turn lays out a bounded part, in bounded memory.
  auto* streamed = host.put(new AssistantMarkdown(QStringLiteral("Start"), base), 360);
  const qint64 memory = residentBytes();
  // (5 << 20) / 11 is 476,625 copies of 11 characters, 5,242,875 in all. At two bytes each in a
  // QString the text itself takes about 10 MB, so the 200 MB limit below is for what the layout
  // adds.
  streamed->setMarkdown(QStringLiteral("Start ") + QStringLiteral("delta text ").repeated((5 << 20) / 11));
  streamed->resize(360, streamed->heightForWidth(360));
  QApplication::processEvents();
  // Two allowances, because setting the text and then running the events may each lay out a turn.
  EXPECT_LE(shownChars(streamed), 2 * perTurn);
  EXPECT_LT(residentBytes() - memory, qint64(200) << 20);
}

TEST(AssistantMarkdown, ATenMegabyteMessageIsReadOnAWorkerAndShownAsItComes) {
  Host host;
  const TextStyle base = TextStyle().withSize(16).withHeight(1.55);
  const QString paragraph = QStringLiteral("Words of a very long message go on and on. ").repeated(16) + QStringLiteral("\n\n");
  // A paragraph is 16 * 43 + 2 = 690 characters, which fits 15,196 times into 10 << 20. The
  // sentence at the end is unique, so its arrival tells that the whole text has been read.
  const QString text = paragraph.repeated((10 << 20) / paragraph.size()) + QStringLiteral("The last words.");
  const qint64 memory = residentBytes();
  auto* markdown = host.put(new AssistantMarkdown(text, base), 360);
  // The window's thread reads only the beginning, and lays out one turn of it.
  EXPECT_FALSE(markdown->shown().isEmpty());
  // Checked before events run: a long text is first shown by a prefix small enough to be read on
  // this thread, while the rest is left to the worker.
  EXPECT_LE(markdown->shown().size(), AssistantMarkdown::kReadOnUiThread);
  const qsizetype perTurn = AssistantMarkdown::kCharsPerTurn + 2 * AssistantMarkdown::kMaxBlockChars;
  EXPECT_LE(shownChars(markdown), perTurn);
  // The whole text comes back from the worker; the turns go on laying out a bounded part each.
  QTRY_VERIFY_WITH_TIMEOUT(markdown->shown().endsWith(QStringLiteral("The last words.")), 120000);
  // The baseline is taken after the wait, during which an unknown number of turns ran. From here
  // each pass may add one allowance at most, also with the full text at hand.
  qsizetype before = shownChars(markdown);
  for (int turn = 0; turn < 3; ++turn) {
    QApplication::processEvents();
    EXPECT_LE(shownChars(markdown) - before, perTurn);
    before = shownChars(markdown);
  }
  EXPECT_LT(residentBytes() - memory, qint64(300) << 20);
}

// A run of blocks keeps its labels' widest width and its heights between asks (a long text is asked over
// and over in a turn): after its text changed, while shown or while its row is hidden, at another width, and
// once a label laid out anew finds its width, it still says what its labels say now.
TEST(AssistantMarkdown, KeptSizesFollowTheTextAndTheWidth) {
  // Each case changes the text in a way that could leave an old size behind: growing, shrinking,
  // gaining or losing a block, or changing while hidden, when no layout refreshes the sizes. The
  // kept values are then compared with values asked from the labels themselves.
  const TextStyle base = TextStyle().withSize(16).withHeight(1.55);
  const QString words = QStringLiteral("A line of words that goes on for a while");
  struct Case {
    const char* name;
    QStringList texts;  // given one after another, sizes asked after each
    bool hidden;        // its row hidden after the first
    int width;          // where it stands; half of it is asked too
  };
  const QList<Case> cases = {
      {"a short block grows", {QStringLiteral("Hi"), QStringLiteral("Hi, ") + words}, false, 400},
      {"a long block becomes short",
       {words + QStringLiteral("\n\n") + words.repeated(3), words + QStringLiteral("\n\nOk")}, false, 400},
      {"a block is added", {QStringLiteral("Hi"), QStringLiteral("Hi\n\n") + words.repeated(2)}, false, 400},
      {"a block is taken away", {QStringLiteral("Hi\n\n") + words.repeated(2), QStringLiteral("Hi")}, false, 400},
      {"a block changed while its row is hidden",
       {QStringLiteral("Hi"), QStringLiteral("Hi\n\nThere"), QStringLiteral("Hi\n\n") + words}, true, 400},
      {"a line too long to measure unwrapped fits a wide row", {words.repeated(6)}, false, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    auto* markdown = host.put(new AssistantMarkdown(c.texts.first(), base), c.width);
    // Hidden after the widget was first laid out, so sizes from the shown state already exist when
    // the text changes.
    if (c.hidden) host.root.hide();
    for (const QString& text : c.texts) {
      markdown->setMarkdown(text);
      // A hidden row gets no new geometry, which leaves the kept sizes to be renewed by the text
      // change alone.
      if (!c.hidden) markdown->setGeometry(0, 0, c.width, markdown->heightForWidth(c.width));
      QApplication::processEvents();
      // Asked as a row asks (heights at its width and another, its hint) against what its labels say now;
      // their widths asked first, as a label laid out anew may find another.
      const QList<SelectableText*> labels = markdown->labels();
      ASSERT_FALSE(labels.isEmpty());
      // (A hidden row's column asks its blocks' heights again once it shows.)
      for (const int width : {c.width, c.width / 2}) {
        if (c.hidden) break;
        const int kept = markdown->heightForWidth(width);
        // Exact heights are added first and rounded up once, as the widget has to do. Five heights
        // of 24.8 make 124, while rounding each one up before adding would give 125 and open gaps
        // between blocks.
        qreal height = 0;
        for (const SelectableText* label : labels) height += label->exactHeightForWidth(width);
        EXPECT_EQ(kept, static_cast<int>(std::ceil(height))) << width;
      }
      // The hint is the widest label's natural width and never below 1, so the search starts
      // there.
      int widest = 1;
      for (const SelectableText* label : labels) widest = std::max(widest, label->naturalWidth());
      EXPECT_EQ(markdown->sizeHint().width(), widest);
    }
  }
}

// Cutting a long paragraph into labels is a saving the user must not notice. The streamed widget
// is compared with one given the full text at once, for height, picture, copied text and
// accessible names, then at another width, where the cuts no longer fit the lines.
TEST(AssistantMarkdown, ALongGrowingParagraphIsCutWhereItsLinesBeginAndLooksAsOneLabel) {
  // Streamed a sentence at a time: a paragraph of plain words is cut into labels (each frame then
  // lays out only its last lines and the new words), one with markup or another kind of block is not.
  struct Case {
    const char* name;
    QString start;
    QString sentence;
    bool cut;
  };
  const QList<Case> cases = {
      {"plain words", QString(), QStringLiteral("The answer goes on and on, paragraph after paragraph. "), true},
      {"markup at its start", QStringLiteral("**Note** "), QStringLiteral("More words follow the note here. "), false},
      {"a list item", QStringLiteral("- "), QStringLiteral("the item goes on and on and on. "), false},
  };
  for (const Case& c : cases)
    for (const qreal lineHeight : {1.5, 1.55}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(lineHeight);
      const TextStyle base = TextStyle().withSize(16).withHeight(lineHeight);
      Host host;
      QString text = c.start + c.sentence;
      auto* streamed = host.put(new AssistantMarkdown(text, base), 360);
      for (int i = 0; i < 40; ++i) {
        text += c.sentence;
        streamed->setMarkdown(text);
        streamed->resize(360, streamed->heightForWidth(360));
        QApplication::processEvents();
      }
      // Given at once, the same text stays a single label, which makes it the reference for the
      // look of the uncut paragraph.
      auto* whole = host.put(new AssistantMarkdown(text, base), 360);
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QApplication::processEvents();
      streamed->resize(360, streamed->heightForWidth(360));
      QApplication::processEvents();
      const QList<SelectableText*> labels = streamed->labels();
      ASSERT_EQ(whole->labels().size(), 1);
      // Markup and list items must not be cut: part of such a text rendered alone could read
      // differently, for instance with its emphasis or its item indent missing.
      EXPECT_EQ(labels.size() > 1, c.cut);
      EXPECT_EQ(streamed->heightForWidth(360), whole->heightForWidth(360));

      // Whole-pixel lines stand exactly where the one label's do.
      if (lineHeight == 1.5) {
        EXPECT_EQ(streamed->grab().toImage(), whole->grab().toImage());
      }

      // Selected from the first word to the last, it copies as the paragraph.
      for (SelectableText* label : labels) label->setSelection(0, label->textLength());
      for (SelectableText* label : whole->labels()) label->setSelection(0, label->textLength());
      // The copies must be equal, so joining the labels may not add line breaks at the cuts,
      // although separate paragraphs are copied with a blank line between them.
      EXPECT_EQ(streamed->selectedText(), whole->selectedText());
      // Cleared before the widgets are grabbed again, since a highlight would be painted into the
      // pictures.
      for (SelectableText* label : labels + whole->labels()) label->setSelection(0, 0);

      // A screen reader reads each label for what it shows: the paragraph once, not its cut lines twice.
      QStringList names;
      // A cut leaves spaces at the edge of a label, so each name is trimmed and the names are
      // joined with one space before comparing.
      for (SelectableText* label : labels) names.append(label->accessibleName().trimmed());
      EXPECT_EQ(names.join(QLatin1Char(' ')), whole->labels().first()->accessibleName().trimmed());

      // At another width the lines begin elsewhere: the paragraph is one label again.
      streamed->resize(300, streamed->heightForWidth(300));
      whole->resize(300, whole->heightForWidth(300));
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QApplication::processEvents();
      // The height is asked again because the labels were joined only while events ran; the value
      // used for the first resize may come from the cut paragraph at its new width.
      streamed->resize(300, streamed->heightForWidth(300));
      QApplication::processEvents();
      EXPECT_EQ(streamed->labels().size(), 1);
      EXPECT_EQ(streamed->labels().first()->accessibleName(), whole->labels().first()->accessibleName());
      EXPECT_EQ(streamed->heightForWidth(300), whole->heightForWidth(300));

      if (lineHeight == 1.5) {
        EXPECT_EQ(streamed->grab().toImage(), whole->grab().toImage());
      }
    }
}

TEST(AssistantMarkdown, PlainWordsGoOnInPlaceAsTheBlockRenderedAfresh) {
  // Streamed piece by piece, each block's document reads exactly as the one of the whole text, whether
  // the growing paragraph took its words in place (plain words: nothing rendered again) or was rendered.
  struct Case {
    const char* name;
    QStringList pieces;
    int renders;  // after the first piece
  };
  // The expected counts trace what may be taken in place. Plain words cost 0. A piece that opens a
  // second paragraph costs 1, the first render of the new block, so the tail before it and the
  // words after it add nothing. Where markup, a list, a link or a line break comes up, rendering
  // is needed for the later pieces too, and in the last case one piece touches two blocks, making
  // 3.
  const QList<Case> cases = {
      {"plain words, spaces at the ends of pieces",
       {QStringLiteral("The answer "), QStringLiteral("goes on  and "), QStringLiteral("on, 42 times. "),
        QStringLiteral("Café naïve words"), QStringLiteral(" go on.  ")},
       0},
      {"plain words ending where the next paragraph begins",
       {QStringLiteral("The answer goes"), QStringLiteral(" on and on.\n\nThe next"), QStringLiteral(" one goes on.")},
       1},
      {"emphasis closed later", {QStringLiteral("Plain start and *then"), QStringLiteral(" more*"), QStringLiteral(" words")},
       2},
      {"a number that becomes a list", {QStringLiteral("1"), QStringLiteral(". item"), QStringLiteral(" goes on")}, 2},
      {"a word that becomes a link", {QStringLiteral("See www"), QStringLiteral(".a.test"), QStringLiteral(" now")}, 2},
      {"a line break", {QStringLiteral("First line"), QStringLiteral("\nsecond"), QStringLiteral(" line")}, 2},
      {"a paragraph ending in markup the next one closes",
       {QStringLiteral("Plain words"), QStringLiteral(" and *then\n\nmore*"), QStringLiteral(" words")}, 3},
  };
  const TextStyle base = TextStyle().withSize(16).withHeight(1.55);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    // A finished paragraph stands before the growing one, so a render of it would also show in the
    // count.
    QString text = QStringLiteral("A finished paragraph.\n\n") + c.pieces.first();
    auto* streamed = host.put(new AssistantMarkdown(text, base), 360);
    QApplication::processEvents();
    const quint64 renders = streamed->renderCount();
    for (const QString& piece : c.pieces.mid(1)) {
      text += piece;
      streamed->setMarkdown(text);
      streamed->resize(360, streamed->heightForWidth(360));
      QApplication::processEvents();
    }
    EXPECT_EQ(streamed->renderCount() - renders, c.renders);
    auto* whole = host.put(new AssistantMarkdown(text, base), 360);
    QApplication::processEvents();
    const QList<SelectableText*> labels = streamed->labels();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(labels.size(), whole->labels().size());
    for (int i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels.at(i)->text(), whole->labels().at(i)->text()) << i;
      EXPECT_EQ(labels.at(i)->heightForWidth(360), whole->labels().at(i)->heightForWidth(360)) << i;
    }
    // Pictures are comparable here even with lines of 24.8 pixels, because both widgets are
    // divided into the same labels.
    EXPECT_EQ(streamed->grab().toImage(), whole->grab().toImage());
  }
}

// The area of one widget its paint events asked for.
struct PaintedArea : QObject {
  explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
  // Only watches: returning false lets the widget paint as usual. The areas are joined, since one
  // change may lead to several paint events.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
  QRegion region;
};

TEST(AssistantMarkdown, AGrowingBlockRepaintsOnlyFromTheLineAboveItsChange) {
  // What it leaves as it was painted reads the same as the block painted afresh; a change that can
  // reach back (a span closed, a direction found late) repaints all of it.
  struct Case {
    const char* name;
    QString start;
    QString more;
    bool fromTop;
  };
  // In the first two cases the new words can alter only the end. Closing the emphasis turns the
  // text from its first word on and removes the opening star. Digits have no strong direction, so
  // the late Hebrew letters are the first to set one and turn the whole paragraph right to left.
  const QList<Case> cases = {
      {"words at its end", QStringLiteral("- the item goes on and on and on. ").repeated(8),
       QStringLiteral("and on and on. ").repeated(3), false},
      {"plain words at its end", QStringLiteral("The answer goes on and on and on. ").repeated(8),
       QStringLiteral("and on and on. ").repeated(3), false},
      {"a span closed far back", QStringLiteral("*the item goes on") + QStringLiteral(" and on").repeated(40),
       QStringLiteral(" and on*"), true},
      {"a direction found late", QStringLiteral("1234 5678 ").repeated(30), QStringLiteral("\u05E9\u05DC\u05D5\u05DD"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    // Ordinary update regions reach only a window that is really exposed, so this host is shown
    // and the test waits for the exposure.
    host.root.setAttribute(Qt::WA_DontShowOnScreen, false);
    QString text = c.start;
    auto* markdown = host.put(new AssistantMarkdown(text, TextStyle().withSize(16).withHeight(1.55)), 360);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.root));
    QApplication::processEvents();
    SelectableText* label = markdown->labels().last();
    const QImage before = label->grab().toImage();
    // Installed after the first grab, which paints the whole label and would otherwise count as
    // part of the repaint.
    PaintedArea painted(label);
    text += c.more;
    markdown->setMarkdown(text);
    QApplication::processEvents();
    markdown->resize(360, markdown->heightForWidth(360));  // as its row stands it, once laid out
    QApplication::processEvents();
    ASSERT_EQ(markdown->labels().last(), label);
    const QRect area = painted.region.boundingRect();
    ASSERT_FALSE(area.isEmpty());
    EXPECT_EQ(area.bottom(), label->height() - 1);
    // The bounding box decides: top 0 means a repaint from the start, anything lower that the
    // lines above were left as they were.
    EXPECT_EQ(area.top() == 0, c.fromTop);
    const QImage after = label->grab().toImage();
    const qreal ratio = after.devicePixelRatio();
    // The strip above the repainted area, converted to device pixels because the grabbed image is
    // larger on a scaled screen. If the old pixels there differ from a full repaint, the update
    // began too low. With a repaint from the top the strip is empty.
    const QRect kept(0, 0, after.width(), static_cast<int>(area.top() * ratio));
    EXPECT_EQ(before.copy(kept), after.copy(kept));
  }
}

// The point of a label just before a text position, found in the label's own laid-out document.
QPoint pointBefore(SelectableText* label, int position) {
  label->grab();  // lays the label's text out as it is shown
  const auto* doc = label->findChild<QTextDocument*>();
  const QTextBlock block = doc->findBlock(position);
  const QTextLayout* layout = block.layout();
  // Positions count from the start of the document, those of a layout from the start of its block.
  // Position 12 in a block that begins at 10 is therefore 2 in the layout.
  const QTextLine line = layout->lineForTextPosition(position - block.position());
  // The label centres its text in its height.
  const qreal top = std::max(std::floor((label->height() - doc->size().height()) / 2), 0.0);
  return QPoint(qRound(layout->position().x() + line.cursorToX(position - block.position())),
                qRound(top + layout->position().y() + line.y() + line.height() / 2));
}

QString plainText(SelectableText* label) { return label->findChild<QTextDocument*>()->toPlainText(); }

// Each label holds its own text, so a drag across them is put together by the widget. The test
// plays drags through real mouse events and checks the clipboard, what each label has selected and
// what the widget reports, then the HTML, the context menu and a click on a link.
TEST(AssistantMarkdown, ADragSelectsAcrossBlocksAndCopyTakesThemTogether) {
  Host host;
  auto* markdown = host.put(new AssistantMarkdown(QStringLiteral("Alpha bravo charlie delta echo foxtrot golf hotel "
                                                                 "india juliet kilo lima mike.\n\n"
                                                                 "November oscar papa.\n\n"
                                                                 "Quebec [romeo](https://r.test/x) sierra tango."),
                                                  TextStyle().withSize(16).withHeight(1.55)),
                            240);
  QApplication::processEvents();
  const QList<SelectableText*> labels = markdown->findChildren<SelectableText*>();
  ASSERT_EQ(labels.size(), 3);
  ASSERT_EQ(plainText(labels.at(2)), QStringLiteral("Quebec romeo sierra tango."));
  ASSERT_GT(labels.at(0)->height(), labels.at(1)->height());  // the first one wraps

  // Positions come from the label's text as the label itself lays it out, on every line.
  for (SelectableText* label : labels)
    for (int position = 0; position <= label->textLength(); position += 3)
      EXPECT_EQ(label->positionAt(pointBefore(label, position)), position) << plainText(label).toStdString();

  QClipboard* clipboard = QGuiApplication::clipboard();
  // Positions are pairs of label index and text position. Each target point is mapped through the
  // common parent into the pressed label's coordinates, where it may lie far outside that label or
  // be negative.
  auto drag = [&](int from, int fromAt, QList<std::pair<int, int>> path) {
    SelectableText* pressed = labels.at(from);
    QTest::mousePress(pressed, Qt::LeftButton, {}, pointBefore(pressed, fromAt));
    QPoint at;
    // The pressed label keeps the mouse: every move goes to it.
    for (const auto& [label, position] : path) {
      at = pressed->mapFrom(markdown, labels.at(label)->mapTo(markdown, pointBefore(labels.at(label), position)));
      QTest::mouseMove(pressed, at);
    }
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, at);
    // Replaced after the drag, so a copy that does nothing leaves "stale" and fails the
    // comparison.
    clipboard->setText(QStringLiteral("stale"));
    QTest::keyClick(pressed, Qt::Key_C, Qt::ControlModifier);
  };
  struct Case {
    const char* name;
    int from, fromAt;
    QList<std::pair<int, int>> path;
    QString copied;
    QStringList selected;  // per label
  };
  const QString first = plainText(labels.at(0));
  const int mike = static_cast<int>(first.indexOf(QStringLiteral("mike")));
  // Copied text follows the order of the document, not of the drag. Backward from 13 in the last
  // block takes "Quebec romeo ", its first 13 characters, after the blocks above. Going into the
  // next block and back must clear that block again: from 9 to 15 in the middle one only "oscar "
  // is left.
  const QList<Case> cases = {
      {"forward over all three",
       0,
       mike,
       {{1, 4}, {2, 7}},
       QStringLiteral("mike.\n\nNovember oscar papa.\n\nQuebec "),
       {QStringLiteral("mike."), QStringLiteral("November oscar papa."), QStringLiteral("Quebec ")}},
      {"backward",
       2,
       13,
       {{1, 2}, {0, mike}},
       QStringLiteral("mike.\n\nNovember oscar papa.\n\nQuebec romeo "),
       {QStringLiteral("mike."), QStringLiteral("November oscar papa."), QStringLiteral("Quebec romeo ")}},
      {"into the next one and back",
       1,
       9,
       {{2, 4}, {1, 15}},
       QStringLiteral("oscar "),
       {QString(), QStringLiteral("oscar "), QString()}},
      {"inside one block, as the label always did",
       0,
       6,
       {{0, 20}},
       QStringLiteral("bravo charlie "),
       {QStringLiteral("bravo charlie "), QString(), QString()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drag(c.from, c.fromAt, c.path);
    EXPECT_EQ(clipboard->text(), c.copied);
    QStringList selected;
    for (SelectableText* label : labels) selected.append(label->selectedText());
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(markdown->selectedText(), c.copied);
  }

  // Across blocks again: the HTML keeps the formats, the label's menu copies all of it.
  drag(0, mike, {{2, 7}});
  ASSERT_TRUE(clipboard->mimeData()->hasHtml());
  EXPECT_TRUE(clipboard->mimeData()->html().contains(QStringLiteral("November oscar papa.")));
  clipboard->setText(QStringLiteral("stale"));
  // Asked on the middle label while the drag began in the first, so the menu must act on the whole
  // selection and not on its own label's part.
  QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(4, 4), labels.at(1)->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(labels.at(1), &menuAsked);
  auto* menu = markdown->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->actions().isEmpty());
  menu->actions().first()->trigger();
  menu->close();
  EXPECT_EQ(clipboard->text(), QStringLiteral("mike.\n\nNovember oscar papa.\n\nQuebec "));

  // A plain click on a link clears the selection and opens the link.
  QTest::mouseClick(labels.at(2), Qt::LeftButton, {}, pointBefore(labels.at(2), 9));
  for (SelectableText* label : labels) EXPECT_FALSE(label->hasSelectedText());
  // Position 9 lies inside "romeo", which covers 7 to 12 in the shown text, where the address is
  // not part of the count.
  EXPECT_EQ(host.opened, QStringList{QStringLiteral("https://r.test/x")});
}

// Two layers are tested apart. The widget decides by address whether a picture is loaded at all,
// and the loader behind it fetches without the session's Authorization header, though the
// container has a token to offer.
TEST(MarkdownImage, OnlyHttpsWithAHostIsFetchedAndNeverWithTheSessionToken) {
  FakeBackend backend;
  backend.on("GET", "/pic.png", BackendReply::text(200, png(QSize(800, 400)), "image/png"));
  Container container(
      {authTokenProvider.overrideWithValue(std::make_shared<FixedTokenProvider>(QStringLiteral("secret-token"))),
       apiBaseUrlProvider.overrideWithValue(backend.url(QStringLiteral("/")).toString())});
  QWidget root;
  container.attachTo(&root);
  root.setAttribute(Qt::WA_DontShowOnScreen);
  // The first address would be answered by the running server, so the empty request list shows
  // that the widget refused it, not that nothing was there. The others are a local file, inline
  // data and https without a host.
  for (const QString& address :
       {backend.url(QStringLiteral("/pic.png")).toString(), QStringLiteral("file:///etc/passwd"),
        QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("https:///nohost.png")}) {
    auto* image = new MarkdownImage(QUrl(address), {}, std::nullopt, &root);
    EXPECT_EQ(image->phase(), MarkdownImage::Phase::hidden) << address.toStdString();
  }
  root.show();
  QApplication::processEvents();
  EXPECT_TRUE(backend.requests().isEmpty());

  // The loader itself, pointed at the loopback server: no Authorization, decoded at the shown size.
  auto images = container.read(markdownImagesProvider);
  // The loader takes the address that the widget has just refused: the rule about addresses is the
  // widget's, so whoever calls fetch() directly has to apply it.
  QImage image = runTask(images->fetch(backend.url(QStringLiteral("/pic.png")), QSize(320, 320)));
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_TRUE(backend.requests().first().header("Authorization").isEmpty());
  // 800 by 400 is fitted into 320 by 320 with its proportions kept: the factor is 320 / 800 = 0.4,
  // which gives 320 by 160.
  EXPECT_EQ(image.size(), QSize(320, 160));
  EXPECT_TRUE(images->cached(backend.url(QStringLiteral("/pic.png")), QSize(320, 320)).has_value());
}

// The budget counts decoded bytes: 100 * 100 pixels of 4 bytes are 40,000. Two pictures make
// 80,000 and fit into 100,000; a third makes 120,000, so one has to go, the one used longest ago.
// No client is passed, as only the cache is used.
TEST(MarkdownImage, DecodedCacheKeepsToItsByteBudget) {
  QImage picture(QSize(100, 100), QImage::Format_ARGB32);  // 40,000 bytes
  MarkdownImages images(nullptr, 100000);
  const QSize box(160, 160);
  images.put(QUrl(QStringLiteral("https://a.test/1")), box, picture);
  images.put(QUrl(QStringLiteral("https://a.test/2")), box, picture);
  // Reading counts as use. Without this line picture 1 would be the oldest and would be dropped in
  // place of 2.
  ASSERT_TRUE(images.cached(QUrl(QStringLiteral("https://a.test/1")), box));  // 1 is now the newest
  images.put(QUrl(QStringLiteral("https://a.test/3")), box, picture);
  EXPECT_LE(images.cachedBytes(), images.budget());
  EXPECT_TRUE(images.cached(QUrl(QStringLiteral("https://a.test/1")), box));
  EXPECT_FALSE(images.cached(QUrl(QStringLiteral("https://a.test/2")), box));
  EXPECT_TRUE(images.cached(QUrl(QStringLiteral("https://a.test/3")), box));
  // 400 * 400 * 4 is 640,000 bytes, more than the whole budget. Such a picture is not kept, and it
  // must not push out the ones already there.
  images.put(QUrl(QStringLiteral("https://a.test/huge")), box, QImage(QSize(400, 400), QImage::Format_ARGB32));
  EXPECT_FALSE(images.cached(QUrl(QStringLiteral("https://a.test/huge")), box));
  EXPECT_TRUE(images.cached(QUrl(QStringLiteral("https://a.test/3")), box));
}

}  // namespace
}  // namespace vemba
