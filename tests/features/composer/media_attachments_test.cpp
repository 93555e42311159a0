/*
 * Runs a composer's attachments end to end: files come from a fake picker or camera, or are handed
 * straight to add, pass the media checks and upload over HTTP to a fake backend on this machine.
 * The fixture shares one backend, one token source and one provider container, and several tests
 * put a fresh composer in its place. Uploads finish on the event loop, so a test first waits for
 * the drafts to settle and then compares them with what the backend stored or deleted.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/network/api_providers.h"
#include "features/composer/presentation/media_attachments.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/media_providers.h"
#include "support/fake_backend.h"
#include "support/fake_camera.h"
#include "support/fake_media_picker.h"
#include "support/media_backend.h"
#include "support/scripted_tokens.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// Eight bytes of PNG signature and fifteen of filler make the 23. The tests expect this to count
// as image/png, so the type check must go by the leading bytes and not by decoding a picture.
const QByteArray kPng("\x89PNG\r\n\x1A\nrest-of-picture", 23);

PickedImage file(QString name, QByteArray bytes) { return PickedImage{std::move(name), std::move(bytes)}; }
// Name and content both come from n: text(1) is note1.txt holding "words 1", so files with
// different numbers can be told apart.
PickedImage text(int n) { return file(QStringLiteral("note%1.txt").arg(n), QByteArray("words ") + QByteArray::number(n)); }

// A composer's attachments against the media store of a real server on 127.0.0.1.
class MediaAttachmentsTest : public ::testing::Test {
protected:
  // The overrides read tokens and backend, so both must be built before the container. The
  // trailing slash is stripped from the base address because the request paths, such as /v1/media,
  // begin with one.
  MediaAttachmentsTest()
      : media(backend),
        container({authTokenProvider.overrideWithValue(tokens),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash)),
                   mediaUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })}) {
    attachments = make(QStringLiteral("c1"));
  }

  // Each composer made here shares the container's API and cache and the one fake picker.
  // Assigning the result to attachments destroys the composer that was there, with whatever it
  // does about unsent media.
  std::unique_ptr<MediaComposerAttachments> make(std::optional<QString> conversation) {
    return std::make_unique<MediaComposerAttachments>(container.read(mediaApiProvider), container.read(mediaCacheProvider),
                                                      std::move(conversation), picker);
  }
  // Turns the event loop until the pick is done, for at most five seconds. The outer optional says
  // whether the task gave a value, the inner one whether there is a message. Both collapse to
  // nullopt here, so the expectation on done keeps a hung pick from passing as a success.
  std::optional<QString> pick(AttachSource source) {
    auto out = testing::start(attachments->pick(source));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    return out->value ? *out->value : std::nullopt;
  }
  // True for an empty list and for failed drafts too, so callers check the statuses after waiting
  // on it.
  bool settled() {
    for (const DraftAttachment& d : attachments->drafts())
      if (d.status == AttachmentStatus::uploading) return false;
    return true;
  }
  QList<AttachmentStatus> statuses() const {
    QList<AttachmentStatus> out;
    for (const DraftAttachment& d : attachments->drafts()) out << d.status;
    return out;
  }

  // The order of these members matters. The media store is built on the backend, the container
  // reads tokens and backend, and the composer is made from the container. Destruction runs the
  // other way, so the composer goes while everything it uses still exists.
  FakeBackend backend;
  MediaBackend media;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<FakeMediaPicker> picker = std::make_shared<FakeMediaPicker>();
  Container container;
  std::unique_ptr<MediaComposerAttachments> attachments;
};

TEST_F(MediaAttachmentsTest, UploadsRawBytesWithTheirTypeNameAndConversation) {
  // The name claims text while the bytes are a picture, and its accent and blank must survive the
  // trip to the server.
  picker->files = {file(QStringLiteral("café photo.txt"), kPng)};
  EXPECT_EQ(pick(AttachSource::file), std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000));
  ASSERT_EQ(statuses(), QList<AttachmentStatus>{AttachmentStatus::ready});
  const DraftAttachment draft = attachments->drafts().first();
  // Local ids count up from a0 within one composer. The retry and remove calls further down rely
  // on that.
  EXPECT_EQ(draft.localId, "a0");
  ASSERT_TRUE(draft.media);
  const MediaBackend::Stored stored = media.stored().value(draft.media->id);
  EXPECT_EQ(stored.bytes, kPng);
  EXPECT_EQ(stored.mime, "image/png");  // the content decides, not the name
  EXPECT_EQ(stored.name, QStringLiteral("café photo.txt"));
  EXPECT_EQ(stored.conversationId, "c1");
  const BackendRequest upload = backend.requestsTo("POST", "/v1/media").first();
  EXPECT_EQ(upload.header("Authorization"), "Bearer t1");
  // The sender's picture is in the bytes cache without a download.
  EXPECT_EQ(container.read(mediaCacheProvider)->peek(draft.media->id), kPng);

  // Taking hands the references to the caller and empties the list, so the composer no longer has
  // anything to clean up.
  const QList<MediaRef> taken = attachments->take();
  EXPECT_EQ(taken, QList<MediaRef>{*draft.media});
  EXPECT_TRUE(attachments->drafts().isEmpty());
  attachments.reset();  // sent media belong to the message: nothing is deleted
  // A delete that must not happen can't be waited for. The short pause gives a stray request the
  // time to show up.
  QTest::qWait(50);
  EXPECT_TRUE(media.deleted().isEmpty());
}

TEST_F(MediaAttachmentsTest, FourFilesAtMostWithTheFirstProblemReported) {
  struct Case {
    int already;
    QList<PickedImage> picked;
    // The number of drafts at the end, earlier ones included: three already there and two picked
    // give 4, so only one of the two got in.
    int accepted;
    std::optional<QString> message;
  };
  // One byte past the limit.
  QByteArray over(MediaRules::kMaxFileBytes + 1, 'a');
  // A refused file doesn't stop those after it. In the fourth row the big file and the archive are
  // refused and the note between them is accepted, and the message is the one for the big file
  // because it came first.
  const QList<Case> cases = {
      {0, {text(1), text(2), text(3), text(4), text(5)}, 4, MediaRules::kTooMany},
      {3, {text(1), text(2)}, 4, MediaRules::kTooMany},
      {4, {text(1)}, 4, MediaRules::kTooMany},
      {0, {file("big.txt", over), text(1), file("a.zip", QByteArray("PK\x03\x04", 4))}, 1, MediaRules::kTooLarge},
      {0, {file("old.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)), text(1)}, 1, MediaRules::kOldOffice},
      {0, {text(1), text(2)}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    attachments = make(std::nullopt);
    for (int i = 0; i < c.already; ++i) attachments->add({text(10 + i)});
    // The fake picker offers its files whatever it is asked for. The first row has five for four
    // places, so the limit must hold on what comes back as well.
    picker->files = c.picked;
    EXPECT_EQ(pick(AttachSource::file), c.message) << c.already << " + " << c.picked.size();
    EXPECT_EQ(attachments->drafts().size(), c.accepted) << c.already << " + " << c.picked.size();
  }
  // The chooser is asked only for what is left of four.
  EXPECT_EQ(picker->asked.mid(0, 2), (QList<int>{4, 1}));
}

TEST_F(MediaAttachmentsTest, DroppedFilesGoThroughTheSameChecks) {
  // add answers at once, with no task to wait for, and a refused file leaves no draft behind.
  EXPECT_EQ(attachments->add({file("a.zip", QByteArray("PK\x03\x04", 4))}), MediaRules::kWrongKind);
  EXPECT_TRUE(attachments->drafts().isEmpty());
  EXPECT_EQ(attachments->add({file("pasted.png", kPng)}), std::nullopt);
  // The event loop hasn't turned since add, so a file is listed as soon as it is accepted and not
  // when its upload ends.
  EXPECT_EQ(attachments->drafts().size(), 1);
}

TEST_F(MediaAttachmentsTest, PickerFailuresBecomeMessages) {
  picker->failure = std::make_exception_ptr(PickerAccessDenied(PickerSource::gallery));
  EXPECT_EQ(pick(AttachSource::gallery), QStringLiteral("Vemba can't see your photos. Allow it in Settings."));
  // The exception's own text must not reach the user. The sentence depends on the source instead,
  // as the camera line below shows.
  picker->failure = std::make_exception_ptr(std::runtime_error("portal gone"));
  EXPECT_EQ(pick(AttachSource::file), QStringLiteral("That couldn't open. Try again."));
  EXPECT_EQ(pick(AttachSource::camera), QStringLiteral("The camera couldn't open on this phone."));
  EXPECT_TRUE(attachments->drafts().isEmpty());
}

TEST_F(MediaAttachmentsTest, AStillFromTheCameraGoesThroughTheSameChecksAsAPickedFile) {
  auto camera = std::make_shared<FakeCamera>();
  // Built by hand because make always passes the fake picker, while this test needs the real
  // DeviceMediaPicker on top of a fake camera.
  auto withCamera = std::make_unique<MediaComposerAttachments>(
      container.read(mediaApiProvider), container.read(mediaCacheProvider), QStringLiteral("c1"),
      std::make_shared<DeviceMediaPicker>(camera));
  auto shoot = [&] {
    auto out = testing::start(withCamera->pick(AttachSource::camera));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    return out->value ? *out->value : std::nullopt;
  };
  EXPECT_TRUE(withCamera->canTakePhoto());
  // The same composer must change its answer, so the camera's state is read at each call and not
  // kept from construction.
  camera->connected = false;
  EXPECT_FALSE(withCamera->canTakePhoto());
  EXPECT_FALSE(MediaComposerAttachments(container.read(mediaApiProvider), container.read(mediaCacheProvider),
                                        QStringLiteral("c1"), std::make_shared<DeviceMediaPicker>())
                   .canTakePhoto());  // the host gave no camera

  struct Case {
    const char* name;
    std::optional<PickedImage> still;
    std::exception_ptr failure;
    std::optional<QString> message;
    // Drafts held after the row, not added by it. All rows share one composer, so a row placed
    // after "taken" would have to count that draft too.
    int drafts;
  } cases[] = {
      {"cancelled", std::nullopt, nullptr, std::nullopt, 0},
      {"not a picture", file("photo.jpg", QByteArray("PK\x03\x04", 4)), nullptr, MediaRules::kWrongKind, 0},
      {"refused", std::nullopt, std::make_exception_ptr(PickerAccessDenied(PickerSource::camera)),
       QStringLiteral("Vemba can't use the camera. Allow it in Settings."), 0},
      {"taken", file("photo.png", kPng), nullptr, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    // Still and failure are both set for every row, so nothing carries over from the row before. A
    // cancelled capture has neither, and gives no message and no draft.
    camera->still = c.still;
    camera->failure = c.failure;
    EXPECT_EQ(shoot(), c.message) << c.name;
    EXPECT_EQ(withCamera->drafts().size(), c.drafts) << c.name;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return withCamera->ready(); }, 5000));
  // One upload in all: the refused capture with archive bytes never reached the server.
  ASSERT_EQ(media.uploads(), 1);
  ASSERT_EQ(media.stored().size(), 1);
  EXPECT_EQ(media.stored().begin()->mime, QStringLiteral("image/png"));
  EXPECT_EQ(media.stored().begin()->bytes, kPng);
}

TEST_F(MediaAttachmentsTest, FailedUploadsSayWhyAndRetry) {
  struct Case {
    int status;
    QString message;
  };
  // A refusal by the server for size or type reads the same as one by the local checks.
  const QList<Case> cases = {
      {413, MediaRules::kTooLarge},
      {415, MediaRules::kWrongKind},
      {429, QStringLiteral("Too many uploads. Wait a moment and try again.")},
      {500, QStringLiteral("That file didn't upload. Tap it to try again.")},
  };
  for (const Case& c : cases) {
    // A fresh composer starts its ids again, which is why a0 below is right for each status.
    attachments = make(std::nullopt);
    // The list is used up one upload at a time. With a single entry the first attempt fails and
    // the retry gets through.
    media.failUploads({c.status});
    attachments->add({text(1)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000));
    ASSERT_EQ(statuses(), QList<AttachmentStatus>{AttachmentStatus::failed}) << c.status;
    EXPECT_EQ(attachments->drafts().first().error, c.message) << c.status;
    EXPECT_FALSE(attachments->ready());

    attachments->retry(QStringLiteral("a0"));
    // The status must change inside retry itself. If it stayed failed until the loop turned,
    // settled() would be true at once and the next wait would wait for nothing.
    EXPECT_EQ(statuses(), QList<AttachmentStatus>{AttachmentStatus::uploading});
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000));
    EXPECT_EQ(statuses(), QList<AttachmentStatus>{AttachmentStatus::ready}) << c.status;
    EXPECT_TRUE(attachments->ready());
  }
}

TEST_F(MediaAttachmentsTest, ADroppedConnectionMidUploadFailsThatFileOnly) {
  // 0 is no HTTP status; in this test it stands for a connection that drops without an answer.
  media.failUploads({0});
  attachments->add({text(1)});
  // Waiting here ties the single failure to the first file before the second one starts.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000));
  attachments->add({text(2)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000));
  EXPECT_EQ(statuses(), (QList<AttachmentStatus>{AttachmentStatus::failed, AttachmentStatus::ready}));
  ASSERT_TRUE(attachments->drafts().first().error);
  EXPECT_FALSE(attachments->drafts().first().error->isEmpty());
  EXPECT_EQ(media.uploads(), 2);  // an upload is never sent again behind the user's back
  const QList<MediaRef> taken = attachments->take();  // only the uploaded one goes with the message
  EXPECT_EQ(taken.size(), 1);
}

TEST_F(MediaAttachmentsTest, NothingUnsentStaysOnTheServer) {
  attachments->add({text(1), text(2)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000));
  ASSERT_EQ(media.stored().size(), 2);
  // Removed while uploading: its upload is deleted once it lands.
  attachments->add({text(3)});
  // Nothing has turned the event loop since add, so the upload of a2, the third id after a0 and
  // a1, can't have finished yet.
  attachments->remove(QStringLiteral("a2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return media.deleted().size() == 1; }, 5000));
  // A removed ready one is deleted at once; disposing deletes the rest.
  attachments->remove(QStringLiteral("a0"));
  attachments.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return media.stored().isEmpty(); }, 5000));
  // a2 and a0 were removed by hand, and a1 went with the composer.
  EXPECT_EQ(media.deleted().size(), 3);
}

TEST_F(MediaAttachmentsTest, AnUploadLandingAfterTheComposerClosedIsDeleted) {
  attachments->add({text(1)});
  attachments.reset();
  // All three conditions are needed: the store is also empty before the upload lands, so that
  // check alone would pass at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return media.uploads() == 1 && media.stored().isEmpty() && media.deleted().size() == 1; }, 5000));
}

}  // namespace
}  // namespace vemba
