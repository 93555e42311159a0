/*
 * Tests the chat composer by typing, clicking and pasting into its widgets and comparing the text,
 * button states, geometry and sent messages with expected values. The text rules, the icon builder
 * and the sheet's rows are checked on their own, mainly with tables of cases. The widget tests
 * share a fixture whose provider container holds fakes for recording, transcription, sign-in,
 * preferences, lifecycle, contacts and attachments, and which collects the widgets' signals in
 * lists. Updates are driven by a fake clock, so a test usually acts, flushes or advances the
 * clock, and only then reads the result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "core/network/connection_supervisor.h"
#include "features/auth/domain/auth_providers.h"
#include "features/calls/presentation/call_mode.h"
#include "features/composer/presentation/chat_call_composer.h"
#include "features/composer/presentation/composer_controls.h"
#include "features/composer/presentation/composer_page.h"
#include "features/composer/presentation/composer_prefill.h"
#include "features/composer/presentation/lucide_icon.h"
#include "features/composer/presentation/thread_composer.h"
#include "features/contacts/presentation/contact_picker.h"
#include "features/dictation/presentation/dictation_providers.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"
#include "support/fake_auth_service.h"
#include "support/fake_clock.h"
#include "support/fake_composer_attachments.h"
#include "support/fake_lifecycle.h"
#include "support/fake_voice_recorder.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

// Builds a draft in the wanted state. The name is the same each time, so tests tell drafts apart
// by id. With no error given, a failed draft carries no reason of its own, which is what brings up
// the general failure message.
DraftAttachment draft(QString id, AttachmentStatus status, std::optional<QString> error = std::nullopt) {
  DraftAttachment d;
  d.localId = std::move(id);
  d.name = QStringLiteral("plan.pdf");
  d.status = status;
  d.error = std::move(error);
  // Only a ready draft gets a media reference, built from its own id and name, so a draft that is
  // uploading or has failed has nothing to send.
  if (status == AttachmentStatus::ready)
    d.media = MediaRef{d.localId, d.name, QStringLiteral("application/pdf"), 0, 0, 10};
  return d;
}

// Checks the priority of the line above the field: a notice wins, then the dictation phase, then a
// failed file, an uploading file, a ready file without words, the standing note, and last the mic
// hint. Most rows also fill in inputs of lower rank, so a change in the order of the rules shows
// up as the wrong line.
TEST(ComposerAboveLineTest, FirstRuleThatApplies) {
  using P = DictationPhase;
  // The slow flag matters for the starting phase: a slow start reports that the mic is getting
  // ready, while a normal start adds nothing and lets the note through.
  auto phase = [](P p, bool slow = false) {
    DictationState s = DictationState::of(p);
    s.slowStart = slow;
    return s;
  };
  const QList<DraftAttachment> none;
  // The uploading draft comes first and the failed one second, yet "Too big" is expected, so
  // failure outranks uploading whatever the position in the list.
  const QList<DraftAttachment> failed{draft("a1", AttachmentStatus::uploading),
                                      draft("a2", AttachmentStatus::failed, QStringLiteral("Too big"))};
  const QList<DraftAttachment> failedQuiet{draft("a1", AttachmentStatus::failed)};
  const QList<DraftAttachment> uploading{draft("a1", AttachmentStatus::ready),
                                         draft("a2", AttachmentStatus::uploading)};
  const QList<DraftAttachment> ready{draft("a1", AttachmentStatus::ready)};
  const std::optional<QString> note = QStringLiteral("Vemba keeps working even if you leave the app.");
  struct Case {
    std::optional<QString> notice;
    DictationState state;
    QList<DraftAttachment> drafts;
    bool blank;
    std::optional<QString> note;
    QString line;
  };
  // The transcribing row expects an empty line although a failed file and a note are both present:
  // that phase blanks the line instead of falling through to the later rules. The two rows with a
  // ready file differ only in whether the field is blank, which decides between asking for words
  // and showing the note.
  const Case cases[] = {
      {QStringLiteral("You can still type what you need"), phase(P::idle), failed, true, note,
       QStringLiteral("You can still type what you need")},
      {std::nullopt, phase(P::starting, true), failed, true, note, QStringLiteral("Getting the mic ready…")},
      {std::nullopt, phase(P::starting), none, true, note, note.value()},
      {std::nullopt, phase(P::recording), failed, true, note, QStringLiteral("Listening")},
      {std::nullopt, phase(P::transcribing), failed, true, note, QString()},
      {std::nullopt, phase(P::idle), failed, false, note, QStringLiteral("Too big")},
      {std::nullopt, phase(P::idle), failedQuiet, false, note,
       QStringLiteral("That file didn't upload. Tap it to try again.")},
      {std::nullopt, phase(P::idle), uploading, true, note, QStringLiteral("Uploading your file…")},
      {std::nullopt, phase(P::idle), ready, true, note, QStringLiteral("Add a few words to send with your file.")},
      {std::nullopt, phase(P::idle), ready, false, note, note.value()},
      {std::nullopt, phase(P::idle), none, true, std::nullopt, QStringLiteral("Tap the mic and talk.")},
  };
  for (const Case& c : cases) {
    // Labels a failure with the expected line, since the loop alone would not tell which row
    // broke. The transcribing row has an empty label.
    SCOPED_TRACE(c.line.toStdString());
    EXPECT_EQ(ThreadComposer::aboveLineFor(c.notice, c.state, c.drafts, c.blank, c.note), c.line);
  }
}

// The input is trimmed first and the case of the call word is ignored. Text that already names a
// call comes back without the prefix, and input of nothing but spaces gives an empty string, not a
// bare prefix.
TEST(CallRequestTest, PrefixedUnlessTheTextNamesACall) {
  const std::pair<const char*, const char*> cases[] = {
      {"  book a table at Luigi's ", "Make a phone call for me: book a table at Luigi's"},
      {"Call the dentist", "Call the dentist"},
      {"PHONE mum", "PHONE mum"},
      {"ring Sam at 5", "ring Sam at 5"},
      {"dial 112", "dial 112"},
      {"recall my order", "Make a phone call for me: recall my order"},  // whole words only
      {"   ", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(callRequest(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(LucideIconTest, DocumentWrapsTheMarkupAsAStrokeIcon) {
  // The width is passed as the whole number 2 but must be written as "2.0", so the document always
  // formats it with a decimal. Empty markup is accepted too, as the 2.4 case shows.
  const QString doc = LucideIcon::document(QStringLiteral("<path d=\"M12 19v3\"/>"), 2);
  EXPECT_TRUE(doc.startsWith(
      QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#000\"")));
  EXPECT_TRUE(doc.contains(QStringLiteral("stroke-width=\"2.0\" stroke-linecap=\"round\" stroke-linejoin=\"round\"")));
  EXPECT_TRUE(LucideIcon::document({}, 2.4).contains(QStringLiteral("stroke-width=\"2.4\"")));
  // The glyph is drawn in the colour it is given.
  const QImage mic =
      LucideIcon::pixmap(LucideGlyphs::microphone, 20, Qt::red, 2, 1).toImage().convertToFormat(QImage::Format_ARGB32);
  // Counts the nearly opaque pixels. Without the final check that there is at least one, a blank
  // pixmap would pass, because the colour comparison in the loop would never run.
  int inked = 0;
  for (int y = 0; y < mic.height(); ++y)
    for (int x = 0; x < mic.width(); ++x)
      if (qAlpha(mic.pixel(x, y)) > 200) {
        ++inked;
        // The pixel is rebuilt through qRgb, which sets alpha to 255. Comparing the raw value
        // would fail on a red pixel whose alpha lies between 201 and 254.
        EXPECT_EQ(qRgb(qRed(mic.pixel(x, y)), qGreen(mic.pixel(x, y)), qBlue(mic.pixel(x, y))), qRgb(255, 0, 0));
      }
  EXPECT_GT(inked, 0);
}

// Holds one signed-in user, one window and one container per test. The fakes are shared with the
// container, so a test can steer them or read their counters while the composer is using them.
class ComposerTest : public ::testing::Test {
protected:
  // The consent flag is stored under the same id that signs in, and both are in place before the
  // container is attached and a composer is built. Changing only one of the two ids would leave
  // the signed-in user without stored consent.
  ComposerTest() {
    prefs->setBool(PrefsAiConsentStore::keyFor(QStringLiteral("u1")), true);
    auth->signInAs(QStringLiteral("u1"));
    container.attachTo(&host.window);
    // Qt gives keyboard focus to widgets in the active window, so the focus checks depend on this
    // call.
    QApplication::setActiveWindow(&host.window);
    host.page->show();
    clock.flush();
  }
  // The host page becomes the parent and so owns the composer; tests must not delete it. Signals
  // are connected before the widget is shown, and the flush lets its first updates settle before
  // the pointer is handed back.
  ThreadComposer* make(ComposerSetup setup) {
    auto* c = new ThreadComposer(container, std::move(setup), host.page);
    connect(c);
    c->setGeometry(0, 200, 420, 200);
    c->show();
    clock.flush();
    return c;
  }
  ComposerSetup withSends() {
    ComposerSetup o;
    o.attachments = true;
    o.voiceMessages = true;
    return o;
  }
  // Records what the composer sends.
  template <class C>
  void connect(C* c) {
    // The text is recorded for each send but the media only when there is some, so the two lists
    // can differ in length and their indexes need not match. The composer is also the context
    // object, which ends the connection when it is destroyed.
    QObject::connect(c, &C::sendRequested, c, [this](const QString& t, const QList<MediaRef>& m) {
      sent << t;
      if (!m.isEmpty()) sentMedia << m;
    });
    QObject::connect(c, &C::voiceRequested, c, [this](const VoiceTranscript&) { ++voices; });
  }
  // Replaces the whole text rather than adding to it, and leaves the cursor at the start, as
  // setPlainText does.
  void type(ThreadComposer* c, const QString& text) {
    c->field()->setPlainText(text);
    clock.flush();
  }
  ComposerActionButton* button(ThreadComposer* c) { return c->actionButton(); }

  FakeClock clock;
  test::OverlayWindow host{QSize(420, 600)};
  std::shared_ptr<FakeVoiceRecorder> recorder = std::make_shared<FakeVoiceRecorder>();
  std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  // Points at the fake the factory made last and is null until the factory has run, hence the
  // assertions before it is used. It does not own the object: that belongs to whoever called the
  // factory.
  FakeComposerAttachments* attachments = nullptr;
  std::optional<PickedContact> contactToPick;
  QStringList sent;
  QList<QList<MediaRef>> sentMedia;
  int voices = 0;
  // Declared after the fakes because members are initialised in declaration order and the
  // overrides copy those shared pointers. Moved above them, it would read members that do not
  // exist yet.
  Container container{std::vector<Override>{
      voiceRecorderProvider.overrideWithValue(recorder), transcriberProvider.overrideWithValue(transcriber),
      authServiceProvider.overrideWithValue(auth), sharedPreferencesProvider.overrideWithValue(prefs),
      appLifecycleProvider.overrideWithValue(lifecycle),
      contactPickerProvider.overrideWithValue(ContactPicker([this](QWidget*) -> QCoro::Task<std::optional<PickedContact>> {
        // The choice is read when the picker runs, not when the container is built, so a test can
        // change it between picks. An empty value stands for a picker closed without a choice.
        co_return std::optional<PickedContact>(contactToPick);
      })),
      composerAttachmentsProvider.overrideWithValue(ComposerAttachmentsFactory([this](std::optional<QString>) {
        // The raw pointer has to be taken before the move, since the local unique_ptr is null
        // afterwards.
        auto made = std::make_unique<FakeComposerAttachments>();
        attachments = made.get();
        return std::unique_ptr<ComposerAttachments>(std::move(made));
      }))}};
};

TEST_F(ComposerTest, TheRoundButtonIsTheMicUntilThereAreWordsAndEnterSendsThem) {
  ThreadComposer* c = make(withSends());
  // Spaces and line breaks alone count as no words, so the mic stays. The object name changes
  // together with the action, so a lookup by name finds the button only in the matching state.
  for (auto [text, action, name] : {std::tuple{"", ComposerAction::mic, "composer-mic"},
                                    {"   ", ComposerAction::mic, "composer-mic"},
                                    {" \n ", ComposerAction::mic, "composer-mic"},
                                    {" hi ", ComposerAction::send, "composer-send"}}) {
    type(c, QString::fromUtf8(text));
    EXPECT_EQ(button(c)->action(), action) << text;
    EXPECT_EQ(button(c)->objectName(), QLatin1String(name)) << text;
  }
  c->field()->setFocus();
  // The text was set from code, which left the cursor at the start. Without this move the new line
  // would land in front of " hi " and not after it.
  c->field()->moveCursor(QTextCursor::End);
  QTest::keyClick(c->field(), Qt::Key_Return, Qt::ShiftModifier);  // a new line, not a send
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(c->field()->toPlainText(), QStringLiteral(" hi \n"));
  QTest::keyClick(c->field(), Qt::Key_Return);
  clock.flush();
  // The field held " hi " plus a line break, and only "hi" is sent: the text is trimmed at both
  // ends on the way out.
  EXPECT_EQ(sent, QStringList{QStringLiteral("hi")});
  EXPECT_TRUE(c->field()->toPlainText().isEmpty());
  EXPECT_EQ(button(c)->action(), ComposerAction::mic);
  QTest::keyClick(c->field(), Qt::Key_Return);  // nothing to send
  EXPECT_EQ(sent.size(), 1);
}

TEST_F(ComposerTest, TheFieldGrowsToFiveLinesThenScrolls) {
  ThreadComposer* c = make(withSends());
  const int one = c->field()->height();
  EXPECT_EQ(one, 58);
  type(c, QStringLiteral("a\nb\nc"));
  EXPECT_EQ(c->field()->height(), c->field()->heightForLines(3));
  EXPECT_GT(c->field()->height(), one);
  // Eight lines are more than the limit, so the height must equal that of kMaxLines and not of
  // eight lines.
  type(c, QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
  EXPECT_EQ(c->field()->height(), c->field()->heightForLines(ComposerField::kMaxLines));
}

TEST_F(ComposerTest, AnUploadingOrFailedAttachmentHoldsTheSend) {
  ThreadComposer* c = make(withSends());
  ASSERT_TRUE(attachments);
  ASSERT_TRUE(c->findChild<QWidget*>(QStringLiteral("composer-attach")));
  type(c, QStringLiteral("see attached"));
  // A ready draft sits beside the held one, so a single unfinished file is enough to stop the
  // whole message. The button still shows send because there are words, but takes no taps, and
  // Enter is tried as well since it is a separate way to send.
  for (AttachmentStatus held : {AttachmentStatus::uploading, AttachmentStatus::failed}) {
    attachments->set({draft("a1", AttachmentStatus::ready), draft("a2", held)});
    clock.flush();
    EXPECT_EQ(button(c)->action(), ComposerAction::send);
    EXPECT_FALSE(button(c)->tapsEnabled());
    QTest::keyClick(c->field(), Qt::Key_Return);
    QTest::mouseClick(button(c), Qt::LeftButton);
    clock.flush();
    EXPECT_TRUE(sent.isEmpty());
  }
  // With only the ready draft left, the text that stayed in the field goes out with one file, and
  // the send empties the attachments.
  attachments->set({draft("a1", AttachmentStatus::ready)});
  clock.flush();
  ASSERT_TRUE(button(c)->tapsEnabled());
  QTest::mouseClick(button(c), Qt::LeftButton);
  clock.flush();
  EXPECT_EQ(sent, QStringList{QStringLiteral("see attached")});
  ASSERT_EQ(sentMedia.size(), 1);
  EXPECT_EQ(sentMedia[0].size(), 1);
  EXPECT_TRUE(attachments->items.isEmpty());
}

TEST_F(ComposerTest, ChipsShowEachDraftsStateAndOnlyAFailedOneRetriesOnTap) {
  ThreadComposer* c = make(withSends());
  ASSERT_TRUE(attachments);
  // Renamed so that the spoken text of the failed chip can be told from that of the uploading one.
  DraftAttachment failed = draft("a2", AttachmentStatus::failed);
  failed.name = QStringLiteral("b.pdf");
  attachments->set({draft("a1", AttachmentStatus::uploading), failed});
  clock.flush();
  auto* strip = c->findChild<QWidget*>(QStringLiteral("attachment-chips"));
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->height(), 62);
  struct Seen {
    QString key;
    QString spoken;
  };
  for (const Seen& s : {Seen{"attachment-a1", QStringLiteral("Uploading ") + attachments->items[0].name},
                        Seen{"attachment-a2", QStringLiteral("b.pdf did not upload. Tap to retry")}}) {
    auto* chip = c->findChild<QAbstractButton*>(s.key);
    ASSERT_TRUE(chip) << s.key.toStdString();
    EXPECT_EQ(chip->accessibleName(), s.spoken);
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(20, 30));
  }
  // Both chips were clicked in the same way, but only the failed draft is listed, so a tap on an
  // uploading chip starts no retry.
  EXPECT_EQ(attachments->retried, QStringList{"a2"});
  auto* remove = c->findChild<QAbstractButton*>(QStringLiteral("attachment-remove-a1"));
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove ") + attachments->items[0].name);
  // Works on a draft that is still uploading, and takes away that one only: a2 remains.
  remove->click();
  clock.flush();
  ASSERT_EQ(attachments->items.size(), 1);
  EXPECT_EQ(attachments->items[0].localId, "a2");
}

TEST_F(ComposerTest, DroppedFilesAndPastedPicturesBecomeAttachments) {
  ThreadComposer* c = make(withSends());
  ASSERT_TRUE(attachments);
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("words");
  // Closing writes the buffered bytes to disk, so the composer can read the full content when the
  // path is pasted.
  file.close();
  const QString path = file.fileName();
  // The clipboard takes each one over.
  const QList<std::function<QMimeData*()>> offered = {
      [path] {
        auto* dropped = new QMimeData;
        dropped->setUrls({QUrl::fromLocalFile(path)});
        return dropped;
      },
      [] {
        auto* pasted = new QMimeData;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        pasted->setImageData(picture);
        return pasted;
      },
      [] {
        auto* words = new QMimeData;
        words->setText(QStringLiteral("just text"));
        return words;
      },
  };
  // No drag event is sent here: the file reaches the field as a URL on the clipboard, through the
  // same paste call as the picture and the text.
  for (const auto& make : offered) {
    QGuiApplication::clipboard()->setMimeData(make());
    c->field()->paste();
  }
  // Three pastes give two attachments, because the plain text goes into the field instead. A
  // picture has no file name of its own, so it gets a fixed one and is encoded as PNG, checked by
  // the opening bytes of that format.
  ASSERT_EQ(attachments->added.size(), 2);
  EXPECT_EQ(attachments->added[0].name, "notes.txt");
  EXPECT_EQ(attachments->added[0].bytes, "words");
  EXPECT_EQ(attachments->added[1].name, "pasted.png");
  EXPECT_TRUE(attachments->added[1].bytes.startsWith("\x89PNG"));
  EXPECT_EQ(c->field()->toPlainText(), QStringLiteral("just text"));  // plain text stays text
}

TEST_F(ComposerTest, APickedContactJoinsTheTextAndGoesOnlyWithTheSend) {
  ThreadComposer* c = make(withSends());
  // Types the text, opens the attach sheet and chooses the contact row. The row is gone only once
  // the sheet has closed, so the wait runs the event loop for up to two seconds; a second pick
  // could otherwise find the old row.
  auto pick = [&](const QString& typed) {
    type(c, typed);
    QTest::mouseClick(c->findChild<QAbstractButton*>(QStringLiteral("composer-attach")), Qt::LeftButton);
    clock.flush();
    auto* row = host.window.findChild<QAbstractButton*>(AttachSourceSheet::rowKey(AttachSource::contact));
    ASSERT_TRUE(row);
    row->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.window.findChild<QAbstractButton*>(AttachSourceSheet::rowKey(AttachSource::contact)); }, 2000));
    clock.flush();
  };
  contactToPick = PickedContact{QStringLiteral("Cook"), QStringLiteral("555 0100")};
  pick(QStringLiteral("Call "));
  // "Call " already ends in a space, so the contact follows without a second one. An empty field
  // gets no leading space either.
  EXPECT_EQ(c->field()->toPlainText(), QStringLiteral("Call Cook: 555 0100"));
  pick(QString());
  EXPECT_EQ(c->field()->toPlainText(), QStringLiteral("Cook: 555 0100"));
  contactToPick.reset();  // closed without a choice
  pick(QStringLiteral("as is"));
  EXPECT_EQ(c->field()->toPlainText(), QStringLiteral("as is"));
  EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ComposerTest, PrefillReplacesTheTextTakesTheFocusAndIsConsumedOnce) {
  // Set before a composer exists, so it must be picked up while the composer is being built and
  // not only on a later change.
  container.read(composerPrefillProvider.notifier())->setState(std::optional<QString>(QStringLiteral("Plan my trip")));
  ComposerSetup o = withSends();
  o.takesPrefill = true;
  ThreadComposer* first = make(o);
  EXPECT_EQ(first->field()->toPlainText(), QStringLiteral("Plan my trip"));
  EXPECT_TRUE(first->field()->hasFocus());
  // Position 12 is the length of "Plan my trip", so the cursor stands at the end, ready for more
  // typing.
  EXPECT_EQ(first->field()->textCursor().position(), 12);
  // Taking the prefill resets the provider, which is why the second composer, with the same setup,
  // starts empty.
  EXPECT_EQ(container.read(composerPrefillProvider), std::nullopt);
  ThreadComposer* second = make(o);
  EXPECT_TRUE(second->field()->toPlainText().isEmpty());
  // A later prefill replaces what was typed.
  type(first, QStringLiteral("typed"));
  container.read(composerPrefillProvider.notifier())->setState(std::optional<QString>(QStringLiteral("Again")));
  clock.flush();
  EXPECT_EQ(first->field()->toPlainText(), QStringLiteral("Again"));
}

TEST_F(ComposerTest, StopWhileRecordingSendsAVoiceMessageUnlessDraftsAreThere) {
  ThreadComposer* c = make(withSends());
  // The field is empty, so this click is the mic and starts recording. The same button stops it
  // further down.
  QTest::mouseClick(button(c), Qt::LeftButton);
  clock.flush();
  ASSERT_EQ(container.read(dictationProvider).phase, DictationPhase::recording);
  EXPECT_TRUE(c->findChild<QWidget*>(QStringLiteral("recording-pill"))->isVisible());
  EXPECT_EQ(c->aboveLine()->text(), QStringLiteral("Listening"));
  EXPECT_TRUE(c->aboveLine()->isLive());
  clock.advance(2s);
  QTest::mouseClick(button(c), Qt::LeftButton);
  clock.flush();
  EXPECT_EQ(voices, 1);

  // The field is still blank, so even with a ready file the button works as the mic, and the next
  // two clicks start and stop a recording.
  attachments->set({draft("a1", AttachmentStatus::ready)});
  clock.advance(3s);
  QTest::mouseClick(button(c), Qt::LeftButton);
  clock.advance(2s);
  QTest::mouseClick(button(c), Qt::LeftButton);
  clock.flush();
  EXPECT_EQ(voices, 1);  // with a file, the words go with it as text
  // The only text sent is the transcript of the second recording, together with the file. The
  // first one went out as a voice message and added nothing to this list.
  EXPECT_EQ(sent, QStringList{QStringLiteral("hello there")});
  EXPECT_EQ(sentMedia.size(), 1);
}

TEST_F(ComposerTest, HidingTheWindowPutsTheWordsInTheFieldAndEscapeCancels) {
  ThreadComposer* c = make(withSends());
  type(c, QStringLiteral("Call  "));
  c->field()->clear();
  clock.flush();
  QTest::mouseClick(button(c), Qt::LeftButton);
  clock.advance(2s);
  // Typed while recording runs. The two trailing spaces are there to check the join: the
  // transcript must follow after a single space.
  type(c, QStringLiteral("Call  "));
  // Hiding the window ends the recording as text: the words are kept in the field, and neither a
  // message nor a voice message goes out.
  lifecycle->move(AppLifecycleState::hidden);
  clock.flush();
  EXPECT_EQ(c->field()->toPlainText(), QStringLiteral("Call hello there"));
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(voices, 0);

  QTest::mouseClick(button(c), Qt::LeftButton);  // send: the field holds words
  clock.flush();
  QTest::mouseClick(button(c), Qt::LeftButton);
  clock.flush();
  ASSERT_EQ(container.read(dictationProvider).phase, DictationPhase::recording);
  // The key goes to the window and not to the field, so cancelling must work without the field
  // receiving it.
  QTest::keyClick(&host.window, Qt::Key_Escape);
  clock.flush();
  EXPECT_EQ(container.read(dictationProvider).phase, DictationPhase::idle);
  EXPECT_EQ(c->aboveLine()->text(), DictationNotifier::kCancelledNotice);
  // One cancel in the whole test means that hiding the window finished its recording without
  // cancelling it.
  EXPECT_EQ(recorder->cancels, 1);
}

TEST_F(ComposerTest, CallModeAsksWhoToCallAndTurnsTheTextIntoACallRequest) {
  ChatCallComposerSetup o;
  o.conversationId = QStringLiteral("c1");
  o.hint = QStringLiteral("Continue this conversation…");
  // The wrapper has the same two signals as the plain composer, so the fixture records what leaves
  // the wrapper, after a call request has been built from the text.
  auto* wrapper = new ChatCallComposer(container, o, host.page);
  connect(wrapper);
  wrapper->setGeometry(0, 200, 420, 260);
  wrapper->show();
  clock.flush();
  ThreadComposer* c = wrapper->composer();
  auto* call = c->findChild<QAbstractButton*>(QStringLiteral("composer-call"));
  ASSERT_TRUE(call && call->isVisible());
  auto* question = wrapper->findChild<QWidget*>(QStringLiteral("call-mode-question"));
  EXPECT_FALSE(question->isVisible());
  // The button is clicked again in each round because the send before it left call mode. The
  // second text already names a call and must stay as typed.
  for (auto [typed, out] :
       {std::pair{"the pharmacy about my order", "Make a phone call for me: the pharmacy about my order"},
        {"Ring the pharmacy", "Ring the pharmacy"}}) {
    QTest::mouseClick(call, Qt::LeftButton);
    clock.flush();
    EXPECT_TRUE(container.read(callModeProvider(std::optional<QString>(QStringLiteral("c1")))));
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(c->field()->placeholderText(), QStringLiteral("Who to call and what to say…"));
    type(c, QString::fromUtf8(typed));
    QTest::keyClick(c->field(), Qt::Key_Return);
    clock.flush();
    EXPECT_EQ(sent.last(), QString::fromUtf8(out));
    EXPECT_FALSE(container.read(callModeProvider(std::optional<QString>(QStringLiteral("c1")))));  // the send ends it
    EXPECT_EQ(c->field()->placeholderText(), QStringLiteral("Continue this conversation…"));
  }
  // Outside call mode the text is left alone; had the mode lasted, this would have been sent as
  // "Make a phone call for me: thanks".
  type(c, QStringLiteral("thanks"));
  QTest::keyClick(c->field(), Qt::Key_Return);
  clock.flush();
  EXPECT_EQ(sent.last(), QStringLiteral("thanks"));

  wrapper->setCallAvailable(false);  // no switch: no button, and the mode is not consulted
  clock.flush();
  EXPECT_FALSE(call->isVisible());
}

TEST(AttachSourceSheetTest, RowsAreKeyedBySourceAndTheCameraShowsOnlyWhereThereIsOne) {
  struct Case {
    bool allowContact, camera;
    QStringList keys;
  } cases[] = {
      {false, false, {"attach-gallery", "attach-file"}},
      {true, false, {"attach-gallery", "attach-file", "attach-contact"}},
      {false, true, {"attach-camera", "attach-gallery", "attach-file"}},
      {true, true, {"attach-camera", "attach-gallery", "attach-file", "attach-contact"}},
  };
  for (const Case& c : cases) {
    AttachSourceSheet sheet(c.allowContact, c.camera, nullptr);
    QStringList keys;
    // The rows are collected in the order they were created and compared as a list, so their order
    // counts: the camera comes first when there is one, and the contact last when allowed.
    for (auto* row : sheet.findChildren<QAbstractButton*>()) keys << row->objectName();
    EXPECT_EQ(keys, c.keys) << c.allowContact << c.camera;
  }
  std::optional<AttachSource> chosen;
  // The callback stores the choice during the click itself, so no clock is needed before reading
  // it.
  AttachSourceSheet sheet(false, true, [&](AttachSource s) { chosen = s; });
  QTest::mouseClick(sheet.findChild<QAbstractButton*>(QStringLiteral("attach-file")), Qt::LeftButton);
  EXPECT_EQ(chosen, AttachSource::file);
  QTest::mouseClick(sheet.findChild<QAbstractButton*>(QStringLiteral("attach-camera")), Qt::LeftButton);
  EXPECT_EQ(chosen, AttachSource::camera);
}

TEST_F(ComposerTest, TheAttachSheetOffersTheCameraWhenOneIsConnectedAsItOpens) {
  ThreadComposer* c = make(withSends());
  ASSERT_TRUE(attachments);
  auto open = [&] {
    QTest::mouseClick(c->findChild<QAbstractButton*>(QStringLiteral("composer-attach")), Qt::LeftButton);
    clock.flush();
    EXPECT_TRUE(host.window.findChild<AttachSourceSheet*>());
  };
  // Choosing a row closes the sheet, and the wait must see it gone. Otherwise the next search
  // could find the old sheet with its old rows.
  auto close = [&](AttachSource source) {
    host.window.findChild<QAbstractButton*>(AttachSourceSheet::rowKey(source))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.window.findChild<AttachSourceSheet*>(); }, 2000));
    clock.flush();
  };
  open();
  EXPECT_FALSE(host.window.findChild<QAbstractButton*>(AttachSourceSheet::rowKey(AttachSource::camera)));
  close(AttachSource::file);
  // The same composer is kept, so the camera row can appear only if the sheet asks for a camera
  // each time it opens.
  attachments->camera = true;  // plugged in after the composer was built
  open();
  ASSERT_TRUE(host.window.findChild<QAbstractButton*>(AttachSourceSheet::rowKey(AttachSource::camera)));
  close(AttachSource::camera);
  EXPECT_EQ(attachments->picked, (QList<AttachSource>{AttachSource::file, AttachSource::camera}));
}

TEST_F(ComposerTest, AComposerPageBuildsItsBodyClearOfThePinnedComposerAndSendsTrimmedText) {
  // Left waiting on purpose: this page must neither show it nor use it up.
  container.read(composerPrefillProvider.notifier())->setState(std::optional<QString>(QStringLiteral("For home")));
  QMargins given;
  auto* page = new ComposerPage(
      container,
      [&given](QWidget* parent, QMargins insets) {
        given = insets;
        return new QWidget(parent);
      },
      QStringLiteral("Teach Vemba how you buy\u2026"), host.page);
  QObject::connect(page, &ComposerPage::sendRequested, page, [this](const QString& t) { sent << t; });
  page->setGeometry(0, 0, 420, 600);
  page->show();
  clock.flush();
  // The body covers the whole page, including the area under the composer, so only these margins
  // keep its content clear. The bottom one, 138, is the room left for the pinned composer.
  EXPECT_EQ(given, QMargins(20, 12, 20, 138));
  EXPECT_EQ(page->body()->geometry(), page->rect());
  ThreadComposer* c = page->composer();
  EXPECT_EQ(c->geometry().bottom(), page->rect().bottom());
  EXPECT_EQ(c->width(), 420);
  EXPECT_EQ(c->field()->placeholderText(), QStringLiteral("Teach Vemba how you buy\u2026"));
  EXPECT_TRUE(c->field()->toPlainText().isEmpty());  // home's prefill stays for home
  EXPECT_EQ(container.read(composerPrefillProvider), std::optional<QString>(QStringLiteral("For home")));
  const int emptyHeight = c->height();
  // The page is 600 high, so an empty composer has to stay under 150.
  EXPECT_LT(emptyHeight, page->height() / 4);  // the body stays reachable above an empty composer
  type(c, QStringLiteral("  I like window seats\nand quiet trains  "));
  clock.flush();
  // The bottom edge stays put while the height grows, so the extra line moves the top edge up.
  EXPECT_EQ(c->geometry().bottom(), page->rect().bottom());
  EXPECT_GT(c->height(), emptyHeight);  // grown upwards with its field
  c->field()->setFocus();
  QTest::keyClick(c->field(), Qt::Key_Return);
  clock.flush();
  // Trimming removes the outer spaces only; the line break between the two lines is kept.
  EXPECT_EQ(sent, QStringList{QStringLiteral("I like window seats\nand quiet trains")});
  EXPECT_TRUE(c->field()->toPlainText().isEmpty());
}

}  // namespace
}  // namespace vemba
