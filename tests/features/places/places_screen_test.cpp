/*
 * Drives the places page with mouse and key events against a fake back-end and a fake clock, then
 * checks the widgets, the toast and the requests that were sent. A test seeds or breaks the
 * back-end, calls go() to open the page, and acts on widgets by object name through the fixture's
 * helpers. The helpers move fake time after an act, so replies and delayed work arrive before the
 * next check. Window, HTTP client, back-end and clock are shared within one test. Widgets are
 * looked up again by name because sheets, dialogs and rows come and go between steps.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUuid>

#include "core/ui/modal_route.h"
#include "core/widgets/vemba_toast.h"
#include "features/location/presentation/live_location.h"
#include "features/places/presentation/address_search.h"
#include "features/places/presentation/place_sheet.h"
#include "features/places/presentation/places_screen.h"
#include "support/fake_clock.h"
#include "support/places_backend.h"
#include "support/routed_window.h"
#include "support/widget_texts.h"
#include "support/window_acts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using test::RoutedWindow;
using test::Who;

// "/places" reached through the router, with the places back-end on the window's fake client. Every
// act is a real mouse or key event.
struct PlacesScreenTest : ::testing::Test {
  // The body runs once every member exists, so the back-end answers on the window's client before
  // a test can navigate.
  PlacesScreenTest() : w(Who::signedIn, QSize(480, 1000)) { backend.serveOn(*w.services.http); }

  // Goes to the page and lets a second of fake time pass for it to open and load. The window is
  // made active last, because QApplication::focusWidget(), which several tests send keys to, is
  // only set while a window of the application is active.
  void go() {
    w.router->go(QStringLiteral("/places"));
    clock.advance(1s);
    QApplication::setActiveWindow(&w.window.window);
  }
  PlacesScreen* screen() { return find<PlacesScreen>("places-screen"); }
  // Null when no visible child has that name, so a test can use it both to reach a widget and to
  // assert that it is gone.
  template <class T = QWidget>
  T* find(const QString& name) {
    return test::visibleChild<T>(&w.window.window, name);
  }
  // A missing widget fails the assert, which leaves this helper but not the calling test, so later
  // lines still run. The 400 ms afterwards let a sheet or dialog finish opening or closing before
  // the next lookup.
  void click(const QString& name) {
    ASSERT_TRUE(test::clickMiddle(&w.window.window, name)) << name.toStdString();
    clock.advance(400ms);
  }
  // Keys to the named widget, focused first.
  void keys(const QString& name, const std::function<void(QWidget*)>& press) {
    QWidget* target = find(name);
    ASSERT_TRUE(target) << name.toStdString();
    // setFocus does nothing when the widget already has the focus. Otherwise the tab reason makes
    // a QLineEdit select its whole text, as it does for a user who tabs in.
    target->setFocus(Qt::TabFocusReason);
    press(target);
    // Flushing runs what is due without moving the time on; the 299 ms plus 1 ms count in the
    // search test depends on that.
    clock.flush();
  }
  void press(const QString& name, Qt::Key key) {
    keys(name, [key](QWidget* target) { QTest::keyClick(target, key); });
  }
  // Typed at the end of what the field holds.
  void type(const QString& name, const QString& text) {
    keys(name, [text](QWidget* target) {
      // End drops the selection that tabbing into a line edit makes, so the typed text is added
      // instead of replacing it. In a QPlainTextEdit plain End stops at the end of the line, and
      // Ctrl+End is needed to reach the end of the text.
      const bool box = qobject_cast<QPlainTextEdit*>(target);
      QTest::keyClick(target, Qt::Key_End, box ? Qt::ControlModifier : Qt::NoModifier);
      QTest::keyClicks(target, text);
    });
  }
  // Select all, then type over it (nothing: clears the field).
  void retype(const QString& name, const QString& text) {
    keys(name, [text](QWidget* target) {
      // Clearing is a step of its own because keyClicks sends nothing for an empty text; without
      // the Backspace, retype with "" would leave the field as it was.
      QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(target, Qt::Key_Backspace);
      QTest::keyClicks(target, text);
    });
  }
  // A missing field gives a text of its own, so it can't pass for an empty field when a test
  // expects "".
  QString textOf(const QString& name) {
    QWidget* field = find(name);
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(field)) return box->toPlainText();
    return QStringLiteral("(no field %1)").arg(name);
  }
  PlaceSheet* sheet() { return find<PlaceSheet>("place-sheet"); }
  AddressSearch* search() { return find<AddressSearch>("address-search-box"); }
  bool pinLine() { return find("place-pinned") != nullptr; }
  // What a row is called: the main text, or the description when the main text is empty. The
  // search box must be on screen, so the sheet has to be open.
  QStringList suggestionTitles() {
    QStringList out;
    for (const PlaceSuggestion& s : search()->suggestions()) out.append(s.mainText.isEmpty() ? s.description : s.mainText);
    return out;
  }
  QString toast() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }
  // The body of the latest matching request. With none sent it is a null Json, which equals no
  // expected object.
  Json lastBody(const QByteArray& method, const QString& path) {
    const QList<HttpRequest> sent = w.services.http->requestsTo(method, path);
    return sent.isEmpty() ? Json() : Json::parse(sent.last().body.toStdString());
  }

  // Members are built in this order and destroyed in reverse, so the clock is there before the
  // window and outlives it.
  FakeClock clock;
  RoutedWindow w;
  PlacesBackend backend;
};

TEST_F(PlacesScreenTest, AddingAPlaceByKeyboardAndMouseSavesItInItsSortedPlace) {
  backend.seedUsual();
  go();
  ASSERT_TRUE(screen());
  EXPECT_EQ(screen()->shownIds(), (QStringList{"pl-1", "pl-2"}));
  click("places-add");
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->emoji(), "🏠");
  EXPECT_FALSE(find("place-save")->isEnabled());

  // The arrow keys walk the emoji, Space takes one.
  press("place-emoji-🏠", Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "place-emoji-🏢");
  // Each key goes to whatever has the focus now, as each arrow moves it. From 🏢 the first Left
  // returns to 🏠, the first of the row, and the second wraps round to 📍, the last.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "place-emoji-📍") << "round from the first to the last";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  clock.flush();
  EXPECT_EQ(sheet()->emoji(), "📍");

  type("place-label", QStringLiteral("  "));
  // The spaces around the text don't count: this is "12", two characters, and too short. Typing 3
  // at the end later makes " 12 3", which is sent trimmed as "12 3".
  type("place-address", QStringLiteral(" 12 "));
  EXPECT_FALSE(find("place-save")->isEnabled()) << "a blank label and two characters of address";
  retype("place-label", QStringLiteral("Gym"));
  // The label is good now, so only the short address still holds the button back.
  EXPECT_FALSE(find("place-save")->isEnabled());
  type("place-address", QStringLiteral("3"));
  EXPECT_TRUE(find("place-save")->isEnabled());
  type("place-note", QStringLiteral("Second floor"));
  click("place-default");
  click("place-save");
  clock.flush();

  EXPECT_FALSE(sheet());
  // The whole body is compared, so an added or lost key fails too. Fields left blank go out as "",
  // while an address without a pin sends lat, lng and placeId as explicit nulls.
  EXPECT_EQ(lastBody("POST", "/v1/places"),
            (Json{{"emoji", "📍"}, {"label", "Gym"}, {"address", "12 3"}, {"area", ""}, {"city", ""},
                  {"note", "Second floor"}, {"isDefault", true}, {"lat", nullptr}, {"lng", nullptr},
                  {"placeId", nullptr}}));
  EXPECT_EQ(toast(), "Saved Gym");
  // The new place is a default, so it comes before the ordinary pl-2, but after pl-1, which was a
  // default already.
  EXPECT_EQ(screen()->shownIds(), (QStringList{"pl-1", "pl-3", "pl-2"}));
}

TEST_F(PlacesScreenTest, AnEditKeepsThePinOnlyWhileTheAddressIsItsOwn) {
  backend.seedUsual();
  go();
  struct Case {
    const char* name;
    const char* typed;  // appended to the address, then taken back as many times as `backspaces`
    int backspaces;
    bool pinned;
  };
  // The last case takes the pin off the saved place.
  for (const Case& c : {Case{"untouched", "", 0, true}, Case{"typed back", "x", 1, true},
                        Case{"changed", ", Gate 2", 0, false}}) {
    // Each round opens the sheet afresh on what the round before saved, so the order of the cases
    // matters.
    click("place-edit-pl-1");
    ASSERT_TRUE(sheet()) << c.name;
    EXPECT_TRUE(pinLine()) << c.name;
    type("place-address", QString::fromUtf8(c.typed));
    // Any typed text takes the pin line away at once, even the "x" that is deleted again below.
    // Its return afterwards shows that the address is compared with the pinned one, not merely
    // marked as edited.
    if (*c.typed) {
      EXPECT_FALSE(pinLine()) << c.name;
    }
    // The field still has the focus from the typing, so nothing gets selected anew and one
    // Backspace removes just the last character.
    for (int i = 0; i < c.backspaces; ++i) press("place-address", Qt::Key_Backspace);
    EXPECT_EQ(pinLine(), c.pinned) << c.name;
    click("place-save");
    const Json body = lastBody("PATCH", "/v1/places/pl-1");
    // Latitude, longitude and place id stand or fall together: all three are sent while the pin
    // holds, and all three are null once it is lost.
    EXPECT_EQ(body["lat"].is_null(), !c.pinned) << c.name;
    EXPECT_EQ(body["lng"].is_null(), !c.pinned) << c.name;
    EXPECT_EQ(body["placeId"].is_null(), !c.pinned) << c.name;
    if (c.pinned) {
      EXPECT_EQ(body["placeId"], "g-home") << c.name;
    }
  }
  // Three saves, three requests: the untouched place is sent as well.
  EXPECT_EQ(w.services.http->requestsTo("PATCH", "/v1/places/pl-1").size(), 3);
}

TEST_F(PlacesScreenTest, EscapeClosesTheSheetWithoutSaving) {
  backend.seedUsual();
  go();
  click("place-edit-pl-2");
  // The edit gives the sheet something to lose, so the missing PATCH below means that it was
  // thrown away.
  type("place-label", QStringLiteral(" and more"));
  press("place-label", Qt::Key_Escape);
  // press() only flushes, so the time the sheet needs to close has to be added here.
  clock.advance(400ms);
  EXPECT_FALSE(sheet());
  EXPECT_TRUE(w.services.http->requestsTo("PATCH", "/v1/places/pl-2").isEmpty());
}

TEST_F(PlacesScreenTest, SearchingAndPickingFillsTheAddressAndPinsIt) {
  go();
  click("places-add");
  // Typed before the search so that the pick below has something to replace: the field ends up as
  // "3 12th Main Road" with no trace of the flat.
  type("place-address", QStringLiteral("Flat 4B"));
  // One character asks for nothing; quick typing asks once, for the final text.
  type("address-search", QStringLiteral("d"));
  clock.advance(1s);
  EXPECT_TRUE(backend.searches().isEmpty());
  type("address-search", QStringLiteral("osa"));
  // The wait is 300 ms from the last key. At 299 ms nothing has been sent, and one more
  // millisecond sends the single request for "dosa".
  clock.advance(299ms);
  EXPECT_TRUE(backend.searches().isEmpty());
  clock.advance(1ms);
  clock.flush();
  ASSERT_EQ(backend.searches().size(), 1);
  EXPECT_EQ(backend.searches()[0].queryItemValue("q"), "dosa");
  // The session is a random UUID made on the client. It is kept here to check that the lookup
  // carries the same one and that the next run of searches doesn't.
  const QString session = backend.searches()[0].queryItemValue("session");
  EXPECT_EQ(QUuid::fromString(session).version(), QUuid::Random);
  EXPECT_EQ(suggestionTitles(), (QStringList{"dosa 1", "dosa 2", "dosa 3", "dosa 4", "dosa 5"})) << "five of eight";

  // The first Down goes from the box to row 0 and the second to row 1, so Return picks "dosa 2",
  // whose id is s-dosa-2.
  press("address-search", Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(search()->highlighted(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  clock.flush();
  EXPECT_EQ(backend.lookups().last(), (Json{{"placeId", "s-dosa-2"}, {"session", session.toStdString()}}));
  EXPECT_EQ(textOf("place-address"), "3 12th Main Road");
  EXPECT_EQ(textOf("place-area"), "Indiranagar");
  EXPECT_EQ(textOf("place-city"), "Bengaluru");
  EXPECT_TRUE(pinLine());
  // A pick ends the search: both the box and the list are emptied.
  EXPECT_EQ(textOf("address-search"), "");
  EXPECT_TRUE(search()->suggestions().isEmpty());

  // The next run of searches has a session of its own.
  type("address-search", QStringLiteral("cafe"));
  clock.advance(300ms);
  ASSERT_EQ(backend.searches().size(), 2);
  EXPECT_NE(backend.searches()[1].queryItemValue("session"), session);
  type("place-label", QStringLiteral("Dosa place"));
  click("place-save");
  // The second search was never picked from, so the place is saved with the pin of the first pick.
  const Json body = lastBody("POST", "/v1/places");
  EXPECT_EQ(body["placeId"], "s-dosa-2");
  EXPECT_EQ(body["lat"], 12.9784);
}

TEST_F(PlacesScreenTest, SuggestionsAndLookupsReadTheirRepliesCarefully) {
  // The first suggestion has an empty main text and the other two have none at all; both kinds
  // must end up titled by their description.
  backend.suggestionsFor(QStringLiteral("lota"), {Json{{"placeId", "c1"}, {"description", "Cafe Lota, Sankey Road"},
                                                       {"mainText", ""}, {"secondaryText", "Sankey Road"}},
                                                  Json{{"placeId", "c2"}, {"description", "Lota Stores"}},
                                                  Json{{"placeId", "c3"}, {"description", "Lota Hall"}}});
  backend.detailsFor(QStringLiteral("c1"), Json{{"placeId", "c1"}, {"address", ""}, {"lat", 12.98}, {"lng", 77.6}});
  // The latitude is a string here, not a number. The reply itself arrives with success, yet it is
  // no usable place, and it gets a different toast from the failed lookup of c3.
  backend.detailsFor(QStringLiteral("c2"), Json{{"placeId", "c2"}, {"address", "1 Lota Street"}, {"lat", "12.9"},
                                                {"lng", 77.6}});
  backend.failDetails(QStringLiteral("c3"), 500);
  go();
  click("places-add");
  type("address-search", QStringLiteral("lota"));
  clock.advance(300ms);
  EXPECT_EQ(suggestionTitles(), (QStringList{"Cafe Lota, Sankey Road", "Lota Stores", "Lota Hall"}));

  struct Case {
    const char* row;
    const char* toast;
  };
  // The failing rows come first because a successful pick empties the list, and there would be
  // nothing left to click.
  for (const Case& c : {Case{"address-result-c2", "Couldn't find that place. Try another."},
                        Case{"address-result-c3", "Couldn't look that place up. Try again."}}) {
    click(QString::fromLatin1(c.row));
    EXPECT_EQ(toast(), c.toast) << c.row;
    // A failed lookup must not write to the address.
    EXPECT_EQ(textOf("place-address"), "") << c.row;
    EXPECT_EQ(search()->suggestions().size(), 3) << "the list stays for another pick";
  }
  click("address-result-c1");
  EXPECT_EQ(textOf("place-address"), "Cafe Lota, Sankey Road") << "the description stands in for an empty address";
  EXPECT_TRUE(pinLine());
}

TEST_F(PlacesScreenTest, OnlyTheNewestSearchShowsItsSuggestions) {
  // Counted from the first typing, "dosa" is asked at 300 ms and answered at 2300 ms, while "dosa
  // m" is asked at 600 ms and answered at once. The last advance ends at 2600 ms, so the late
  // reply has surely come by the final check.
  backend.delayFor(QStringLiteral("dosa"), 2s);
  go();
  click("places-add");
  type("address-search", QStringLiteral("dosa"));
  clock.advance(300ms);
  type("address-search", QStringLiteral(" m"));
  clock.advance(300ms);
  // value(0) gives an empty string for an empty list, so a missing suggestion is a failed
  // comparison and not a crash.
  EXPECT_EQ(suggestionTitles().value(0), "dosa m 1");
  clock.advance(2s);
  ASSERT_EQ(backend.searches().size(), 2);
  EXPECT_EQ(suggestionTitles().value(0), "dosa m 1") << "the older reply came last and was dropped";
  retype("address-search", QStringLiteral("d"));
  EXPECT_TRUE(search()->suggestions().isEmpty()) << "one character clears them";
}

TEST_F(PlacesScreenTest, WithSearchOffTheSheetSaysSoAndTheAddressIsTyped) {
  backend.setSearch(PlacesBackend::Search::off);
  go();
  click("places-add");
  // The box is still there when the sheet opens. Only the answer to the first search tells that
  // searching is off, and the box then gives way to the note.
  type("address-search", QStringLiteral("dosa"));
  clock.advance(300ms);
  EXPECT_FALSE(find("address-search"));
  ASSERT_TRUE(find("address-search-off"));
  EXPECT_TRUE(test::showsText(sheet(), "Place search is off right now. Type the address below."));
  EXPECT_TRUE(find("place-address"));
}

TEST_F(PlacesScreenTest, UseWhereIAmNowPinsTheDeviceAndNamesTheArea) {
  go();
  // Without a fix, the share's own text.
  click("places-add");
  click("address-search-here");
  EXPECT_EQ(toast(), kLocationServicesOffText);
  EXPECT_FALSE(pinLine());
  press("place-label", Qt::Key_Escape);
  clock.advance(400ms);

  // Until here the fake refused access, which gave the toast above. From now on the clicks get the
  // fake's point.
  w.services.location->access_ = LocationAccess::granted;
  struct Case {
    const char* name;
    Json reply;
    const char* area;  // the area field after the pick
  };
  // The area is what the label adds to the city. "Indiranagar, Bengaluru" leaves "Indiranagar",
  // which replaces the typed area. "bengaluru" is just the city in another case and leaves
  // nothing, so the typed area stays.
  const Case cases[] = {
      {"area and city", Json{{"hasLocation", true}, {"label", "Indiranagar, Bengaluru"}, {"city", "Bengaluru"}},
       "Indiranagar"},
      {"only the city", Json{{"hasLocation", true}, {"label", "bengaluru"}, {"city", "Bengaluru"}}, "Typed area"},
  };
  for (const Case& c : cases) {
    backend.locationReply(c.reply);
    click("places-add");
    type("place-area", QStringLiteral("Typed area"));
    type("place-address", QStringLiteral("Flat 4B"));
    click("address-search-here");
    clock.flush();
    EXPECT_EQ(toast(), "Pinned. Add the flat and street below.") << c.name;
    // Unlike a picked suggestion, the device's position never touches the address, as it can't
    // know the flat or street.
    EXPECT_EQ(textOf("place-address"), "Flat 4B") << c.name;
    EXPECT_EQ(textOf("place-area"), c.area) << c.name;
    EXPECT_EQ(textOf("place-city"), "Bengaluru") << c.name;
    EXPECT_TRUE(pinLine()) << c.name;
    EXPECT_TRUE(test::showsText(search(), QStringLiteral("Pinned to ") + QString::fromStdString(c.reply.at("label").get<std::string>()))) << c.name;
    // A pin of the device stays whatever the address becomes.
    type("place-address", QStringLiteral(", 12th Main"));
    EXPECT_TRUE(pinLine()) << c.name;
    type("place-label", QStringLiteral("Here"));
    click("place-save");
    const Json body = lastBody("POST", "/v1/places");
    // The coordinates are those of the device. There is no place id, since no suggestion was
    // picked.
    EXPECT_EQ(body["lat"], w.services.location->point.lat) << c.name;
    EXPECT_EQ(body["placeId"], nullptr) << c.name;
  }
}

TEST_F(PlacesScreenTest, ADeleteIsConfirmedAndTheRowComesBackWhenItFails) {
  backend.seedUsual();
  go();
  click("place-delete-pl-2");
  click("dialog-cancel");
  EXPECT_EQ(screen()->shownIds(), (QStringList{"pl-1", "pl-2"}));
  EXPECT_TRUE(w.services.http->requestsTo("DELETE", "/v1/places/pl-2").isEmpty());

  // Only the next DELETE fails, so the same row can be deleted for real further down.
  backend.failNext("DELETE", 500);
  click("place-delete-pl-2");
  EXPECT_TRUE(test::showsText(&w.window.window, "Delete Office?"));
  click("dialog-action");
  // Exactly one request: the cancelled dialog above sent none.
  EXPECT_EQ(w.services.http->requestsTo("DELETE", "/v1/places/pl-2").size(), 1);
  // The row is back in its old position, not merely present.
  EXPECT_EQ(screen()->shownIds(), (QStringList{"pl-1", "pl-2"}));
  EXPECT_FALSE(toast().isEmpty());

  click("place-delete-pl-2");
  click("dialog-action");
  EXPECT_EQ(screen()->shownIds(), QStringList{"pl-1"});
}

TEST_F(PlacesScreenTest, TheSearchPillFiltersAtOnceAndF5LoadsAgain) {
  backend.seedUsual();
  go();
  // keys() moves no time, so the filter must act on the typing itself, unlike the address search
  // with its 300 ms wait. "gate" finds pl-1 whatever the case of the letters.
  type("places-search", QStringLiteral("gate"));
  EXPECT_EQ(screen()->shownIds(), QStringList{"pl-1"});
  // type() appends, so the filter text is now "gatezzz".
  type("places-search", QStringLiteral("zzz"));
  EXPECT_TRUE(screen()->shownIds().isEmpty());
  EXPECT_TRUE(test::showsText(screen(), "No place matches that."));
  retype("places-search", QString());
  EXPECT_EQ(screen()->shownIds(), (QStringList{"pl-1", "pl-2"}));
  // One row per place: the area already in the address is not said twice.
  EXPECT_TRUE(test::showsText(screen(), "Flat 4B, 12th Main Road, Indiranagar, Bengaluru"));
  EXPECT_TRUE(test::showsText(screen(), "Default · Use Gate 2 and call security."));

  for (const QString& id : {QStringLiteral("pl-1"), QStringLiteral("pl-2")}) {
    click("place-delete-" + id);
    click("dialog-action");
  }
  EXPECT_TRUE(find("places-empty"));
  // The back-end goes on counting, so the same two places come back as pl-3 and pl-4. Seeing those
  // ids proves that the list was fetched again and not kept.
  backend.seedUsual();
  // Counted just before the key, so that only the request F5 causes makes the difference of one.
  const qsizetype lists = w.services.http->requestsTo("GET", "/v1/places").size();
  QTest::keyClick(&w.window.window, Qt::Key_F5);
  clock.flush();
  EXPECT_EQ(w.services.http->requestsTo("GET", "/v1/places").size(), lists + 1);
  EXPECT_EQ(screen()->shownIds(), (QStringList{"pl-3", "pl-4"}));
}

}  // namespace
}  // namespace vemba
