/*
 * Builds the For You card widgets from JSON and checks what they draw, what can be tapped and
 * which signals they send. Cards and rows come from rowsCard and rowOf; each test then finds child
 * widgets by object name, key or type, reads their text, and drives them with clicks or key
 * presses. The sections move from cards inside a message thread, through row buttons, mail and
 * track rows, sources, the reply switch and logos, to the channel cards with their example panel,
 * recording and app tiles. Object names and keys are therefore part of what these tests hold
 * fixed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QTest>

#include "core/design/app_palette.h"
#include "core/widgets/app_logo.h"
#include "features/calls/presentation/recording_player.h"
#include "features/conversations/presentation/widgets/action_card_view.h"
#include "features/foryou/domain/send_texts.h"
#include "features/foryou/presentation/cards/foryou_card_view.h"
#include "features/foryou/presentation/cards/foryou_channel_card.h"
#include "features/foryou/presentation/cards/home_foryou_card.h"
#include "features/foryou/presentation/send_countdown.h"
#include "features/foryou/presentation/widgets/foryou_action_buttons.h"
#include "features/foryou/presentation/widgets/foryou_app_logos.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/foryou/presentation/widgets/foryou_digest_rows.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"
#include "foryou_fixture.h"
#include "support/widget_texts.h"

namespace vemba::foryou_test {
namespace {

// Dereferences the parse result directly, so the JSON must describe a readable card; rowOf asks
// the same of a row.
ForYouCard rowsCard(const QString& id, Json extra) { return *ForYouCard::tryParse(cardJson(id, std::move(extra))); }

ForYouRow rowOf(Json json) { return *ForYouRow::tryParse(json); }

Message cardMessage(MessageCard card) {
  Message message;
  message.id = QStringLiteral("m1");
  message.role = MessageRole::card;
  message.card = std::move(card);
  return message;
}

// Looks at the first text that matches exactly. False means either no underline or no such text.
bool underlined(const QWidget* root, const QString& text) {
  for (const PaletteText* t : root->findChildren<PaletteText*>())
    if (t->text() == text) return t->style().font.underline();
  return false;
}

// ---- the thread's cards: information rows and the scheduled send

TEST(ForYouThreadCardsTest, AnInformationCardDrawsTheRowsThatReadAndNoButtonsOrBadgesBesideThem) {
  MessageCard card;
  card.kind = CardKind::question;
  card.title = QStringLiteral("Your week");
  // The rows stay raw JSON in the message and are parsed when the card is drawn, so a row without
  // a title can be dropped there without losing the card.
  card.rows = {Json{{"icon", "bill"}, {"title", "Electricity"}, {"detail", "Due Friday"}, {"badge", "£42"}},
               Json{{"title", "  "}},  // no title: dropped
               Json{{"icon", "travel"},
                    {"title", "Flight to Oslo"},
                    {"badge", "Tomorrow"},
                    {"button", {{"id", "checkin"}, {"label", "Check in"}}}}};
  QWidget parent;
  // Empty callbacks stand for a thread that offers no actions. The parent owns the widget, so
  // nothing is deleted by hand.
  QWidget* built = actionCardBuilder({})(cardMessage(card), false, &parent);
  ASSERT_EQ(built->objectName(), QStringLiteral("info-card"));
  auto* rows = built->findChild<ForYouDigestRows*>(QStringLiteral("info-card-rows"));
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(test::showsText(built, QStringLiteral("Your week")));
  EXPECT_TRUE(test::showsText(built, QStringLiteral("Electricity")));
  EXPECT_TRUE(test::showsText(built, QStringLiteral("Flight to Oslo")));
  EXPECT_TRUE(test::showsText(built, QStringLiteral("£42"))) << "a badge without a button shows";
  EXPECT_EQ(built->findChild<ForYouRowButtonPill*>(), nullptr) << "no actions in a thread";
  // The button's row shows neither the button nor its badge pill (the badge stays in the detail line).
  int tomorrowPills = 0;
  for (const ForYouPill* pill : built->findChildren<ForYouPill*>())
    if (pill->text() == QStringLiteral("Tomorrow")) ++tomorrowPills;
  EXPECT_EQ(tomorrowPills, 0);
  // A row needs a mail or a track that can be opened before it reacts to a tap; Electricity has
  // neither.
  EXPECT_FALSE(rows->rowTappable(0));

  MessageCard unreadable = card;
  // The card does have rows, but none of them reads. It stays an information card with its title
  // and gets no rows widget at all, not an empty one.
  unreadable.rows = {Json{{"detail", "no title"}}};
  QWidget* titleOnly = actionCardBuilder({})(cardMessage(unreadable), false, &parent);
  EXPECT_EQ(titleOnly->objectName(), QStringLiteral("info-card"));
  EXPECT_EQ(titleOnly->findChild<ForYouDigestRows*>(), nullptr);
}

class ForYouThreadCountdownTest : public ForYouFixture {
protected:
  // The container is attached to host before any card is built under it. As a member of the
  // derived class, host is destroyed before the members of the fixture it builds on.
  ForYouThreadCountdownTest() { container.attachTo(&host); }
  QWidget host;
};

TEST_F(ForYouThreadCountdownTest, AScheduledSendInAThreadCountsDownWithEditOnlyWhenTheThreadOffersIt) {
  MessageCard card;
  card.kind = CardKind::countdown;
  card.title = QStringLiteral("Texting Mum");
  const Json send{{"id", "s1"}, {"at", "2030-01-01T08:00:00Z"}, {"seconds", 30}, {"text", "On my way"}, {"state", "waiting"}};
  // Copied before the app fields are added, so the two sends differ only in going through an app.
  Json viaApp = send;
  viaApp["app"] = "Acme Chat";
  viaApp["toolkit"] = "acme_chat";
  // Counts calls to the edit callback. Nothing presses Edit, so the zero at the end shows that
  // building the cards does not call it.
  int edits = 0;
  CardCallbacks withEdit;
  withEdit.edit = [&edits] { ++edits; };
  withEdit.container = &container;
  struct Case {
    const char* what;
    Json send;
    CardCallbacks callbacks;
    bool edit;
    bool badge;
  };
  const Case cases[] = {
      {"the thread's edit, no app", send, withEdit, true, false},
      {"no edit", send, CardCallbacks{}, false, false},
      {"through an app: its badge leads", viaApp, withEdit, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card.send = PendingSend::parse(c.send);
    ASSERT_TRUE(card.send);
    // Cards from earlier passes stay alive under host, so the lookups below start from built;
    // searching from host could find a widget of another case.
    QWidget* built = actionCardBuilder(c.callbacks)(cardMessage(card), false, &host);
    auto* countdown = built->findChild<SendCountdown*>(QStringLiteral("send-countdown"));
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->statusText(), sendStatusText(*card.send, false));
    EXPECT_TRUE(test::showsText(built, QStringLiteral("On my way")));
    // Sending now is offered in each case, whether or not the thread can edit.
    EXPECT_NE(built->findChild<QWidget*>(QStringLiteral("send-now")), nullptr);
    // The edit control follows the callback: without one the control is missing, not just
    // disabled.
    EXPECT_EQ(built->findChild<QWidget*>(QStringLiteral("send-edit")) != nullptr, c.edit);
    QWidget* badge = built->findChild<QWidget*>(QStringLiteral("send-app-badge"));
    EXPECT_EQ(badge != nullptr, c.badge);
    if (badge) {
      EXPECT_EQ(badge->accessibleName(), QStringLiteral("Acme Chat"));
      EXPECT_EQ(badge->size(), QSize(28, 28));
    }
  }
  // The one-line form on a For You card never shows the badge.
  SendCountdown compact(*PendingSend::parse(viaApp), true, {}, &container);
  EXPECT_EQ(compact.findChild<QWidget*>(QStringLiteral("send-app-badge")), nullptr);
  EXPECT_EQ(edits, 0);
}

// ---- row buttons

TEST(ForYouRowButtonTest, TheTintComesFromTheColourPairForTheThemeElseTheTone) {
  const AppPalette& light = AppPalette::light();
  const AppPalette& dark = AppPalette::dark();
  struct Case {
    const char* what;
    Json button;
    std::optional<QColor> inLight;
    std::optional<QColor> inDark;
  };
  // The colour pair is read as a whole: with only a light colour given, even the light theme gets
  // no tint. Without a pair the tone decides, and an unknown tone gives an empty result instead of
  // some default colour.
  const Case cases[] = {
      {"pair wins over tone",
       {{"id", "a"}, {"label", "Go"}, {"tone", "ready"}, {"color", {{"light", "#112233"}, {"dark", "#445566"}}}},
       QColor("#112233"), QColor("#445566")},
      {"ready", {{"id", "a"}, {"label", "Go"}, {"tone", "ready"}}, light.deepGreen, dark.deepGreen},
      {"pending", {{"id", "a"}, {"label", "Go"}, {"tone", "pending"}}, light.orange, dark.orange},
      {"an unknown tone is none", {{"id", "a"}, {"label", "Go"}, {"tone", "loud"}}, std::nullopt, std::nullopt},
      {"a half pair is none", {{"id", "a"}, {"label", "Go"}, {"color", {{"light", "#112233"}}}}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ForYouRowButton button = *ForYouRowButton::tryParse(c.button);
    // One button is resolved against both palettes, since the tint is worked out from the palette
    // passed in and not stored in the button.
    EXPECT_EQ(forYouRowButtonTint(light, button), c.inLight);
    EXPECT_EQ(forYouRowButtonTint(dark, button), c.inDark);
  }
}

TEST(ForYouRowButtonTest, PillsShowArtOrTheLinkMarkAndTheRunningOneSpinsWhileTheOthersWait) {
  const QList<ForYouRow> rows = {
      rowOf({{"icon", "bill"}, {"title", "Gas"}, {"button", {{"id", "pay"}, {"label", "Pay"}, {"kind", "card"}, {"tone", "ready"}}}}),
      rowOf({{"icon", "bill"}, {"title", "Water"}, {"button", {{"id", "open"}, {"label", "Open"}, {"about", "On the site"}}}}),
      rowOf({{"icon", "bill"},
             {"title", "Phone"},
             {"button", {{"id", "art"}, {"label", "Call"}, {"art", {{"emoji", "📞"}}}}}}),
  };
  ForYouDigestRows::Options options;
  // Without this option the rows draw no button pills, as the thread card above shows.
  options.runsButtons = true;
  ForYouDigestRows idle(rows, options);
  auto* pay = idle.findChild<ForYouRowButtonPill*>(ForYouRowButtonPill::keyFor("pay"));
  auto* open = idle.findChild<ForYouRowButtonPill*>(ForYouRowButtonPill::keyFor("open"));
  auto* call = idle.findChild<ForYouRowButtonPill*>(ForYouRowButtonPill::keyFor("art"));
  // Stops here if a pill is missing, because the checks below dereference all three.
  ASSERT_TRUE(pay && open && call);
  // Pay has the kind "card" and so is not a link. Open and Call have no kind; of these two only
  // Open ends in the mark, since Call brings its own art.
  EXPECT_EQ(pay->trailing(), nullptr) << "not a link";
  EXPECT_NE(open->trailing(), nullptr) << "a link without art ends in the open-in-new mark";
  EXPECT_EQ(call->trailing(), nullptr);
  EXPECT_NE(call->findChild<QWidget*>(QStringLiteral("for-you-row-button-art")), nullptr);
  EXPECT_EQ(open->toolTip(), QStringLiteral("On the site"));
  // Pay takes its border from the "ready" tone; Open has no tone and shows the fallback colours.
  EXPECT_EQ(pay->colors().border, AppPalette::light().deepGreen);
  EXPECT_EQ(open->colors().border, AppPalette::light().hairline) << "no tint: a hairline border, ink content";
  EXPECT_EQ(open->colors().content, AppPalette::light().ink);

  QStringList ran;
  QObject::connect(&idle, &ForYouDigestRows::action, [&ran](const ForYouAction& a) { ran.append(a.id); });
  pay->click();
  EXPECT_EQ(ran, QStringList{QStringLiteral("pay")});

  // The running action is named by its id when the rows are built, so a second widget is made
  // instead of changing the idle one.
  options.busyId = QStringLiteral("pay");
  ForYouDigestRows busy(rows, options);
  auto* running = busy.findChild<ForYouRowButtonPill*>(ForYouRowButtonPill::keyFor("pay"));
  auto* waiting = busy.findChild<ForYouRowButtonPill*>(ForYouRowButtonPill::keyFor("open"));
  EXPECT_NE(running->findChild<ForYouSpinner*>(), nullptr);
  // Both pills are disabled, the running one and the waiting one, so no second action can start
  // meanwhile; only the running one swaps in a spinner.
  EXPECT_FALSE(running->isEnabled());
  EXPECT_FALSE(waiting->isEnabled());
  EXPECT_EQ(waiting->text(), QStringLiteral("Open")) << "the others keep their labels";
  EXPECT_EQ(waiting->colors().content, AppPalette::light().muted);
}

// ---- rows with a mail or a track

TEST(ForYouDigestRowsTest, AMailOpensOnlyWithTheOpenerAndATrackWinsOverIt) {
  const Json tracker{{"progress", {{"total", 2}}}};
  // Ann's row has only a mail, while the parcel has both a mail and a track, which makes it the
  // row that shows which of the two wins.
  const QList<ForYouRow> rows = {
      rowOf({{"icon", "person"}, {"title", "Ann wrote"}, {"mail", {{"id", "m-1"}, {"mailbox", "me@work.com"}}}}),
      rowOf({{"icon", "delivery"},
             {"title", "Parcel"},
             {"mail", {{"id", "m-2"}}},
             {"track", {{"tracker", tracker}}}}),
  };
  // If the track did not read, the parcel would be tappable only through its mail, and the table
  // below would test something else.
  ASSERT_TRUE(rows[1].track) << "the fixture's track must read";
  struct Case {
    const char* what;
    bool mail;
    bool tracks;
    bool first;
    bool second;
  };
  // The middle case separates the two rows: with mail closed, Ann's row goes plain while the
  // parcel still opens by its track.
  const Case cases[] = {
      {"mail opens in the app, tracks open", true, true, true, true},
      {"mail elsewhere: the mail row is plain", false, true, false, true},
      {"neither", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForYouDigestRows::Options options;
    options.opensMail = c.mail;
    options.opensTracks = c.tracks;
    ForYouDigestRows view(rows, options);
    EXPECT_EQ(view.rowTappable(0), c.first);
    EXPECT_EQ(view.rowTappable(1), c.second);
    // The underline is the visible sign that a row can be tapped, so it has to follow rowTappable.
    EXPECT_EQ(underlined(&view, QStringLiteral("Ann wrote")), c.first);
  }

  // The home card's rows open mail only with the opener too, and always open tracks.
  const Json rowsJson = Json::array({{{"icon", "person"}, {"title", "Ann wrote"}, {"mail", {{"id", "m-1"}}}},
                                     {{"icon", "delivery"}, {"title", "Parcel"}, {"track", {{"tracker", tracker}}}}});
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "home, mail opens in the app" : "home, mail elsewhere");
    // The last argument says whether mail opens in the app. There is no such switch for tracks
    // here, so the parcel stays tappable in both passes.
    HomeForYouCard home(rowsCard("h", {{"rows", rowsJson}}), std::nullopt, std::nullopt, false, opens);
    home.resize(360, 420);
    auto* rowsView = home.findChild<ForYouDigestRows*>();
    ASSERT_NE(rowsView, nullptr);
    EXPECT_EQ(rowsView->rowTappable(0), opens);
    EXPECT_TRUE(rowsView->rowTappable(1));
    QStringList opened;
    QObject::connect(&home, &HomeForYouCard::mail, [&opened](const ForYouRowMail& m) { opened.append(m.id); });
    // The row is found as a keyboard user would reach it, by strong focus and its accessible name,
    // and Space activates it. When mail does not open in the app, no signal may come out of this.
    for (QWidget* w : rowsView->findChildren<QWidget*>())
      if (w->focusPolicy() == Qt::StrongFocus && w->accessibleName().contains(QStringLiteral("Ann wrote"))) QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(opened, opens ? QStringList{QStringLiteral("m-1")} : QStringList());
  }

  ForYouDigestRows::Options both;
  both.opensMail = true;
  both.opensTracks = true;
  ForYouDigestRows view(rows, both);
  QList<ForYouRowMail> mails;
  int tracks = 0;
  QObject::connect(&view, &ForYouDigestRows::mail, [&mails](const ForYouRowMail& m) { mails.append(m); });
  QObject::connect(&view, &ForYouDigestRows::track, [&tracks](const ForYouRowTrack&) { ++tracks; });
  // Collects what the keyboard can reach and a screen reader can name; exactly the two rows should
  // qualify.
  QList<QWidget*> tappable;
  for (QWidget* w : view.findChildren<QWidget*>())
    if (w->focusPolicy() == Qt::StrongFocus && !w->accessibleName().isEmpty()) tappable.append(w);
  ASSERT_EQ(tappable.size(), 2);
  for (QWidget* row : tappable) QTest::keyClick(row, Qt::Key_Space);
  ASSERT_EQ(mails.size(), 1);
  // The signal carries the mailbox along with the id, so the receiver knows which account holds
  // the mail.
  EXPECT_EQ(mails.at(0), (ForYouRowMail{QStringLiteral("m-1"), QStringLiteral("me@work.com")}));
  EXPECT_EQ(tracks, 1) << "the parcel's track, not its mail";
}

// ---- sources as a list

TEST(ForYouMailListTest, WhichCardsListTheirSourcesAndWhatEachRowShows) {
  // Both sources are readable; they differ in that "someday" is no date, which the list must
  // survive without showing one.
  const Json dated{{"publisher", "Ann"}, {"title", "Lunch?"}, {"url", "https://mail.example/1"}, {"date", "2026-12-15T09:00:00Z"}};
  const Json undated{{"publisher", "Bob"}, {"title", "Hi"}, {"url", "https://mail.example/2"}, {"date", "someday"}};
  struct Case {
    const char* what;
    Json card;
    bool listed;
  };
  // X digests and WhatsApp summaries list their sources even when undated. Other cards need both a
  // body that makes a list and at least one dated source, so a dated source under a single line is
  // not enough. A reply draft is refused although its source is dated.
  const Case cases[] = {
      {"X digest", {{"kind", "x_digest"}, {"sources", Json::array({undated})}}, true},
      {"WhatsApp summary", {{"kind", "wa_summary"}, {"sources", Json::array({undated})}}, true},
      {"a list of two lines with a dated source", {{"body", "One\nTwo"}, {"sources", Json::array({dated})}}, true},
      {"a list of two lines, no source carries a date", {{"body", "One\nTwo"}, {"sources", Json::array({{{"publisher", "Bob"}, {"url", "https://x.example"}}})}}, false},
      {"one line", {{"body", "One"}, {"sources", Json::array({dated})}}, false},
      {"a reply draft never", {{"kind", "reply_drafts"}, {"sources", Json::array({dated})}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(forYouListsSources(rowsCard("c", c.card)), c.listed) << c.what;

  const QList<ForYouSource> sources = rowsCard("c", {{"kind", "x_digest"}, {"sources", Json::array({dated, undated})}}).sources;
  ASSERT_EQ(sources.size(), 2);
  struct Shown {
    ForYouMailList::Kind kind;
    const char* heading;
    bool titles;
  };
  // The same two sources go through three kinds, so the differences come from the kind alone: the
  // mail list leaves out the titles, the other two show them.
  for (const Shown& s : {Shown{ForYouMailList::Kind::mail, "FROM YOUR MAIL", false}, Shown{ForYouMailList::Kind::x, "POSTS ON X", true},
                         Shown{ForYouMailList::Kind::whatsApp, "OPEN IN WHATSAPP", true}}) {
    SCOPED_TRACE(s.heading);
    ForYouMailList list(sources, s.kind);
    EXPECT_TRUE(test::showsText(&list, QString::fromUtf8(s.heading)));
    EXPECT_EQ(test::showsText(&list, QStringLiteral("Lunch?")), s.titles);
    EXPECT_EQ(list.findChildren<QWidget*>(QStringLiteral("foryou-source-date")).size(), 1) << "only the date that parses";
    QStringList opened;
    QObject::connect(&list, &ForYouMailList::openSource, [&opened](const ForYouSource& source) { opened.append(source.url); });
    // Return on each focusable row must open that row's own url, the undated one included, in the
    // order the sources were given.
    for (QWidget* w : list.findChildren<QWidget*>())
      if (w->focusPolicy() == Qt::StrongFocus) QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://mail.example/1"), QStringLiteral("https://mail.example/2")}));
  }

  ForYouCardView x(rowsCard("x", {{"kind", "x_digest"}, {"sources", Json::array({dated})}}), std::nullopt, std::nullopt);
  // Both layouts use the same key for their sources, so finding the widget is not enough; the cast
  // tells the list from the one-line form.
  EXPECT_NE(qobject_cast<ForYouMailList*>(x.findChild<QWidget*>(ForYouCardView::sourcesKey("x"))), nullptr);
  ForYouCardView plain(rowsCard("p", {{"sources", Json::array({dated})}}), std::nullopt, std::nullopt);
  EXPECT_NE(qobject_cast<ForYouSourcesLine*>(plain.findChild<QWidget*>(ForYouCardView::sourcesKey("p"))), nullptr);
}

// ---- the reply draft's switch

TEST(ForYouSwitchRowTest, AReplyDraftsToggleShowsItsStateAndFlipsThroughItsActionUnlessBusy) {
  // The value "on" is what makes the switch start checked.
  const Json toggle{{"id", "auto"}, {"label", "Send replies like this myself"}, {"style", "toggle"}, {"value", "on"},
                    {"about", "You can turn it off later"}};
  const ForYouCard card = rowsCard("r", {{"kind", "reply_drafts"}, {"body", "Thanks!"},
                                         {"actions", Json::array({toggle, {{"id", "send"}, {"label", "Send"}}})}});
  ForYouCardView view(card, std::nullopt, std::nullopt);
  auto* row = view.findChild<ForYouSwitchRow*>(ForYouSwitchRow::switchKey("r"));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->toggle()->isChecked());
  EXPECT_TRUE(row->toggle()->isEnabled());
  EXPECT_EQ(row->toolTip(), QStringLiteral("You can turn it off later"));
  QStringList acted;
  QObject::connect(&view, &ForYouCardView::action, [&acted](const ForYouAction& a) { acted.append(a.id); });
  // The view only sends the toggle's action; applying the new state is left to whoever listens.
  row->toggle()->click();
  EXPECT_EQ(acted, QStringList{QStringLiteral("auto")});

  // The busy id belongs to Send, not to the toggle, yet the switch is locked too, so it cannot
  // flip while another action runs.
  ForYouCardView busy(card, std::nullopt, QStringLiteral("send"));
  EXPECT_FALSE(busy.findChild<ForYouSwitchRow*>(ForYouSwitchRow::switchKey("r"))->toggle()->isEnabled());
  // Being a reply draft is not enough for the row: without a toggle action there is no switch at
  // all.
  ForYouCardView noToggle(rowsCard("n", {{"kind", "reply_drafts"}, {"body", "Thanks!"}}), std::nullopt, std::nullopt);
  EXPECT_EQ(noToggle.findChild<ForYouSwitchRow*>(), nullptr);
}

// ---- logos

TEST(ForYouLogosTest, TheCategoryChipLeadsWithTheLogosThatApplyElseTheCategorysEmoji) {
  // No toolkit and an unknown toolkit both give no asset, so callers can fall back to the emoji
  // without a separate check.
  EXPECT_EQ(forYouLogoAsset(std::nullopt), std::nullopt);
  EXPECT_EQ(forYouLogoAsset(QStringLiteral("call_assistant")), QStringLiteral("assets/connectors/call_assistant.png"));
  EXPECT_EQ(forYouLogoAsset(QStringLiteral("no_such_toolkit")), std::nullopt);
  using Shown = ForYouChipLogos::Shown;
  // emoji is also the opposite of forYouChipHasLogo. The cab card is the odd one: it draws its own
  // pictures, keeps the emoji and does not count as having a logo, so its home topic shows no
  // logos.
  struct Case {
    const char* what;
    Json card;
    Shown shown;
    bool emoji;
  };
  const Case cases[] = {
      {"a cab card: calendar, maps and a taxi", {{"kind", "meetings"}, {"category", "calendar"}}, Shown::cab, true},
      {"the assistant's own card", {{"app", "vemba"}}, Shown::vemba, false},
      {"routine set-up is the assistant's", {{"kind", "routine_setup"}}, Shown::vemba, false},
      {"the layout's icon", {{"layout", {{"icon", {{"name", "travel"}}}}}}, Shown::icon, false},
      {"call assistant's own logo", {{"app", "call_assistant"}}, Shown::app, false},
      {"an app that is not in the catalogue", {{"app", "someapp"}, {"category", "mail"}}, Shown::nothing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ForYouCard card = rowsCard("k", c.card);
    ForYouChipLogos logos(card);
    EXPECT_EQ(logos.shown(), c.shown);
    EXPECT_EQ(forYouChipHasLogo(card), !c.emoji);
    // Built without a parent, so it has to be deleted below by hand.
    QWidget* chip = makeForYouCategoryChip(card);
    EXPECT_EQ(test::showsText(chip, categoryEmoji(card.category) + QStringLiteral(" ") + forYouChip(card)), c.emoji);
    EXPECT_TRUE(test::showsText(chip, forYouChip(card)));
    EXPECT_EQ(chip->findChild<QWidget*>(QStringLiteral("foryou-chip-taxi")) != nullptr, c.shown == Shown::cab);
    EXPECT_EQ(chip->findChild<AppLogo*>() != nullptr, c.shown == Shown::vemba);
    delete chip;
    // The home card's topic leads with the same logos when the card has any, and never with the emoji.
    HomeForYouCard home(card, std::nullopt, std::nullopt, false);
    QWidget* topic = home.findChild<QWidget*>(QStringLiteral("home-foryou-topic"));
    ASSERT_NE(topic, nullptr);
    auto* homeLogos = topic->findChild<ForYouChipLogos*>();
    // Stops the case when logos are missing or unexpected, before the pointer is used.
    ASSERT_EQ(homeLogos != nullptr, !c.emoji);
    if (homeLogos) {
      EXPECT_EQ(homeLogos->shown(), c.shown);
    }
    EXPECT_TRUE(test::showsText(topic, forYouChip(card)));
    EXPECT_FALSE(test::showsText(topic, categoryEmoji(card.category)));
  }
  // hasAnswer is handed to the topic chip apart from the card, since the card's JSON does not say
  // it here.
  struct Topic {
    const char* what;
    Json card;
    bool hasAnswer;
    bool label;
    bool pill;
  };
  // The label gives way only when there is an answer and also a logo to stand in for it. The badge
  // case has a logo but no answer, so the label stays and only the pill goes.
  const Topic topics[] = {
      {"an answered meeting with logos shows the logos alone", {{"app", "vemba"}}, true, false, true},
      {"an answered meeting without logos keeps its label", {{"category", "calendar"}}, true, true, true},
      {"a badge takes the pill away", {{"app", "vemba"}, {"badge", "New"}}, false, true, false},
  };
  for (const Topic& t : topics) {
    SCOPED_TRACE(t.what);
    const ForYouCard card = rowsCard("t", t.card);
    std::unique_ptr<QWidget> topic(makeHomeForYouTopicChip(card, t.hasAnswer));
    EXPECT_EQ(test::showsText(topic.get(), forYouChip(card)), t.label);
    // The pill is recognised by the type of the outermost widget, so wrapping the chip in
    // something else would change this result.
    EXPECT_EQ(qobject_cast<ForYouFillBox*>(topic.get()) != nullptr, t.pill);
  }
  // A named picture that cannot be loaded still takes its 32 by 32 square, which keeps neighbours
  // in line, while no picture at all takes no room.
  ForYouAppLogo missing(QStringLiteral("assets/connectors/none.png"), 32);
  EXPECT_EQ(missing.sizeHint(), QSize(32, 32)) << "a picture that fails leaves its square";
  EXPECT_FALSE(missing.drawn());
  EXPECT_EQ(ForYouAppLogo(std::nullopt, 32).sizeHint(), QSize(0, 0));
}

// ---- connect cards: the example panel

TEST(ForYouExamplePanelTest, EachRowIsDrawnByItsIconAndNumberedRowsInARunAreDivided) {
  // Four numbered rows are split by an icon row to test both the dividers and the count, and the
  // eighth row exists only to be cut off.
  const Json rows = Json::array({
      {{"icon", "number"}, {"title", "Pay rent"}, {"badge", "Today"}},
      {{"icon", "number"}, {"title", "Book the dentist"}},
      {{"icon", "number"}, {"title", "Call Sam"}},
      {{"icon", "bill"}, {"title", "Gas"}, {"detail", "£40"}, {"badge", "Due"}},
      {{"icon", "number"}, {"title", "After the icon"}},
      {{"icon", "avatar"}, {"title", "émile"}, {"detail", "Lunch on Friday?"}, {"badge", "Reply"}},
      {{"icon", "faded"}, {"title", "Old thread"}, {"detail", "last week"}},
      {{"icon", "faded"}, {"title", "Past maxRows"}},
  });
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "roomy");
    // Seven of the eight rows fit, so exactly the last one has to be missing.
    Json layout{{"style", "connect"}, {"maxRows", 7}};
    if (compact) layout["density"] = "compact";
    ForYouChannelCard view(rowsCard("x", {{"layout", layout}, {"rows", rows}}), false, false);
    QWidget* panel = view.findChild<QWidget*>(QStringLiteral("foryou-example"));
    ASSERT_NE(panel, nullptr);
    QStringList drawn;
    // Only direct children count, because pills, avatar initials and other parts deeper down share
    // the same name prefix. The prefix "foryou-example-" is 15 characters long, which mid(15)
    // strips.
    for (QWidget* w : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->objectName().startsWith(QStringLiteral("foryou-example-"))) drawn.append(w->objectName().mid(15));
    // Seven rows and two dividers make nine names. The fourth numbered row follows an icon row, so
    // no divider comes before it.
    EXPECT_EQ(drawn, (QStringList{"number", "divider", "number", "divider", "number", "icon", "number", "avatar", "faded"}))
        << "dividers only between numbered rows that follow one another; maxRows keeps seven";
    // The digits count numbered rows, not positions: "After the icon" is the fifth row but shows
    // 04.
    for (const char* digits : {"01", "02", "03", "04"}) EXPECT_TRUE(test::showsText(panel, QString::fromLatin1(digits))) << digits;
    EXPECT_FALSE(test::showsText(panel, QStringLiteral("Past maxRows")));

    auto* light = panel->findChild<ForYouPill*>(QStringLiteral("foryou-example-pill-light"));
    auto* dark = panel->findChild<ForYouPill*>(QStringLiteral("foryou-example-pill-dark"));
    ASSERT_TRUE(light && dark);
    EXPECT_EQ(light->text(), QStringLiteral("Today")) << "a numbered row's badge is a light pill";
    EXPECT_EQ(dark->text(), QStringLiteral("Reply")) << "an avatar's badge is a dark pill";
    EXPECT_EQ(dark->style().color(AppPalette::light()), AppPalette::light().onPrimary);
    EXPECT_FALSE(test::showsText(panel, QStringLiteral("Due"))) << "an icon row shows no badge";

    QWidget* avatar = panel->findChild<QWidget*>(QStringLiteral("foryou-example-avatar"));
    auto* initial = avatar->findChild<PaletteText*>(QStringLiteral("foryou-example-initial"));
    ASSERT_NE(initial, nullptr);
    // The initial is upper-cased beyond plain ASCII as well: "émile" gives É.
    EXPECT_EQ(initial->text(), QStringLiteral("É"));
    // The initial's parent is the round behind it, and its size is what the compact density
    // changes here.
    EXPECT_EQ(initial->parentWidget()->size(), compact ? QSize(28, 28) : QSize(32, 32));

    QWidget* faded = panel->findChild<QWidget*>(QStringLiteral("foryou-example-faded"));
    // The fading is a graphics effect on the whole row, so title and detail dim together.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(faded->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.45);
    // Title and detail are joined into one text here, so searching for either alone would not
    // match the whole.
    EXPECT_TRUE(test::showsText(faded, QStringLiteral("Old thread · last week")));
  }
}

// ---- call cards: the recording

TEST(ForYouCallCardTest, TheListenActionGivesTheRecordingPlayerItsCallAndLength) {
  struct Case {
    const char* what;
    Json listen;
    std::optional<QString> call;
    std::optional<int> seconds;
  };
  // The call id is the last part of the url's path, c-42 in the first row. A trailing slash leaves
  // that part empty and gives no call, as does a url that does not parse. A length of "2.5" is
  // dropped while the call stays, so the recording can still be played.
  const Case cases[] = {
      {"a call and its length", {{"url", "https://api.test/v1/calls/c-42"}, {"value", "135"}}, QStringLiteral("c-42"), 135},
      {"a length that is not whole", {{"url", "https://api.test/v1/calls/c-42"}, {"value", "2.5"}}, QStringLiteral("c-42"), std::nullopt},
      {"a url ending in a slash", {{"url", "https://api.test/v1/calls/"}, {"value", "135"}}, std::nullopt, std::nullopt},
      {"a url that does not parse", {{"url", "http://[bad/c-1"}}, std::nullopt, std::nullopt},
      {"no url", {{"value", "135"}}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The id and label are added here so that the table states only what differs between cases.
    Json listen = c.listen;
    listen["id"] = "listen";
    listen["label"] = "Listen";
    const Json actions = Json::array({listen, {{"id", "details"}, {"label", "Details"}}, {{"id", "ask"}, {"label", "Ask about the call"}},
                                      {{"id", "callback"}, {"label", "Call back"}}});
    const ForYouCard card = rowsCard("call", {{"kind", "call_summary"}, {"body", "Booked a table"}, {"actions", actions}});
    const ForYouAction action = card.actions.front();
    EXPECT_EQ(forYouRecordingCallId(action), c.call);
    // The length matters only beside a call, so it is not checked where there is none, even when a
    // value was sent.
    if (c.call) {
      EXPECT_EQ(forYouRecordingSeconds(action), c.seconds);
    }
    ForYouChannelCard view(card, false, false);
    auto* player = view.findChild<RecordingPlayer*>();
    ASSERT_EQ(player != nullptr, c.call.has_value());
    // Listen is kept out of the buttons even when its url gives no call and no player appears;
    // Call back still gets its button.
    EXPECT_EQ(view.findChild<QWidget*>(ForYouCardView::actionKey("call", "listen")), nullptr) << "never a button";
    EXPECT_NE(view.findChild<QWidget*>(ForYouCardView::actionKey("call", "callback")), nullptr);
    if (!player) continue;
    EXPECT_EQ(player->callId(), *c.call);
    EXPECT_EQ(player->seconds(), c.seconds);
    auto* length = player->findChild<QWidget*>(QStringLiteral("recording-length"));
    ASSERT_NE(length, nullptr);
    // isHidden is used because the view is never shown: isVisible would be false for each child
    // whatever its own state.
    EXPECT_EQ(!length->isHidden(), c.seconds.has_value()) << "the length the card gives, before anything loads";
    // A busy card disables the whole player, not just the buttons around it.
    ForYouChannelCard busy(card, true, false);
    EXPECT_FALSE(busy.findChild<RecordingPlayer*>()->isEnabled());
  }
}

// ---- connect cards: app tiles and points

TEST(ForYouAppTilesTest, MaxRowsCapsTheAppTilesAndTheOtherRowsArePoints) {
  Json rows = Json::array();
  // Title and detail hold the same app name, so the checks below find it whichever of the two a
  // tile draws.
  for (const char* app : {"gmail", "slack", "notion", "github"}) rows.push_back({{"icon", "app"}, {"title", app}, {"detail", app}});
  rows.push_back({{"icon", "more"}, {"title", "More"}, {"badge", "+12"}});
  rows.push_back({{"icon", "security"}, {"title", "Read only"}});
  rows.push_back({{"icon", "onepassword"}, {"title", "Passwords stay in 1Password"}});
  // With maxRows at 2, gmail and slack get tiles and notion and github do not. The limit covers
  // app rows only: the "more" tile comes on top, and the two remaining rows become points.
  const ForYouCard card = rowsCard("t", {{"layout", {{"style", "connect"}, {"maxRows", 2}}}, {"subtitle", "And more"}, {"rows", rows},
                                         {"actions", Json::array({{{"id", "go"}, {"label", "Connect"}, {"style", "primary"}}})}});
  ASSERT_TRUE(forYouHasAppTiles(card));
  ForYouChannelCard view(card, false, false);
  auto* tiles = view.findChild<QWidget*>(QStringLiteral("foryou-app-tiles"));
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->findChildren<QWidget*>(QStringLiteral("foryou-app-tile")).size(), 3) << "two apps and the more tile";
  EXPECT_TRUE(test::showsText(tiles, QStringLiteral("+12")));
  // The subtitle is drawn inside the tile block on such a card.
  EXPECT_TRUE(test::showsText(tiles, QStringLiteral("And more")));
  EXPECT_FALSE(test::showsText(tiles, QStringLiteral("notion")));
  auto* points = view.findChild<QWidget*>(QStringLiteral("foryou-app-points"));
  ASSERT_NE(points, nullptr);
  EXPECT_TRUE(test::showsText(points, QStringLiteral("Read only")));
  EXPECT_TRUE(test::showsText(points, QStringLiteral("Passwords stay in 1Password")));
  EXPECT_FALSE(test::showsText(points, QStringLiteral("gmail")));
  // Tiles and the example panel exclude each other on this connect card.
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("foryou-example")), nullptr);

  // The same style without any app row is not a tile card, so its rows go to the example panel;
  // the style alone does not decide.
  const ForYouCard noTiles = rowsCard("e", {{"layout", {{"style", "connect"}}}, {"rows", Json::array({{{"icon", "chat"}, {"title", "Anna"}}})}});
  EXPECT_FALSE(forYouHasAppTiles(noTiles));
  ForYouChannelCard example(noTiles, false, false);
  EXPECT_NE(example.findChild<QWidget*>(QStringLiteral("foryou-example")), nullptr);
}

}  // namespace
}  // namespace vemba::foryou_test
