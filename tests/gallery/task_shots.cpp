// The task question card in its kinds, the thread's step timeline and the countdown chip.

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QVBoxLayout>

#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "features/tasks/presentation/hold_countdown.h"
#include "features/tasks/presentation/task_question_card.h"
#include "features/tasks/presentation/task_timeline.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"

namespace vemba {
namespace {

// Fills the page with the palette's background, looked up at each paint, so the cards do not sit
// on the default widget colour.
class TaskPage : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).background); }
};

// Draws a 400×300 dish, a plate ellipse with a smaller food ellipse on it, and returns it encoded
// in `format`. The photos are thus made on the spot and no image files are needed.
QByteArray dishPicture(QColor plate, QColor food, const char* format) {
  QImage image(QSize(400, 300), QImage::Format_RGB32);
  image.fill(QColor(250, 246, 240));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(plate);
  p.drawEllipse(QRectF(60, 20, 280, 260));
  p.setBrush(food);
  p.drawEllipse(QRectF(120, 80, 160, 140));
  // The painter has to finish with the image before it is encoded below.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // 85 is the JPEG quality. PNG is lossless, so there it can change the size of the data but not
  // the pixels.
  image.save(&buffer, format, 85);
  return bytes;
}

// The widgets one under the other on a page `width` wide, with the media the cards name served.
void shootTasks(gallery::Shot& shot, const QString& name, const std::function<QList<QWidget*>(Container*)>& build,
                 int width = 420) {
  // The three photos are registered before `build` runs, since a card may ask for its media as
  // soon as it exists. p2 is a JPEG and the other two are PNGs, so both formats get decoded.
  auto http = std::make_shared<FakeHttpClient>();
  http->on("GET", "/v1/media/p1", FakeHttpClient::Reply::text(200, dishPicture(QColor(240, 200, 90), QColor(120, 170, 80), "png"), "image/png"));
  http->on("GET", "/v1/media/p2", FakeHttpClient::Reply::text(200, dishPicture(QColor(230, 120, 80), QColor(250, 230, 200), "jpg"), "image/jpeg"));
  http->on("GET", "/v1/media/p3", FakeHttpClient::Reply::text(200, dishPicture(QColor(180, 90, 60), QColor(240, 190, 120), "png"), "image/png"));
  // Declared before the page, so at the end of the function the page and its widgets go first,
  // while the container they were built with still exists.
  Container container{gallery::serviceOverrides(http)};
  TaskPage page;
  container.attachTo(&page);
  // Lets the page go through show, layout and painting without a window appearing on the screen.
  page.setAttribute(Qt::WA_DontShowOnScreen);
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(22);
  // The widgets come from `build` without a parent; adding them to the page's layout makes the
  // page their owner.
  for (QWidget* w : build(&container)) column->addWidget(w);
  page.setFixedWidth(width);
  page.show();
  QElapsedTimer waited;
  waited.start();
  // Waits 600 ms of real time, not fake time, for the pictures to be fetched and decoded. Each
  // pass handles Qt events for up to 20 ms and then flushes the fake clock, so work that hops
  // between the two keeps moving. The loop does not call advance().
  while (waited.elapsed() < 600) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    shot.clock.flush();
  }
  // The height is measured after the wait, when photos and wrapped text have taken their place;
  // measured earlier, it could cut the last card. One more round of events applies the new size
  // before the shot.
  page.resize(width, column->totalHeightForWidth(width));
  QApplication::processEvents();
  shot.save(&page, name);
}

// Fills only what the question cards share; the caller adds options, step, site or answer. The
// status is pending unless another is passed.
MessageCard taskQuestion(const char* title, CardStatus status = CardStatus::pending) {
  MessageCard card;
  card.kind = CardKind::question;
  card.status = status;
  card.title = QString::fromUtf8(title);
  return card;
}

// Both callbacks do nothing, so a click or typed answer changes at most the card itself and
// nothing is sent. The card has no parent until shootTasks adds it to the page.
QWidget* taskCardView(const MessageCard& card, Container* container) {
  return new TaskQuestionCard(card, false, [](QString) {}, [](QString, bool, std::optional<QString>) {}, nullptr,
                              container);
}

// Both structs are filled by position, so a reordered member would change the meaning here. A null
// host becomes an unset optional, not an empty string.
TimelineEntry timelineStep(const char* text, const char* host = nullptr, bool failed = false) {
  return {Narration{QString::fromUtf8(text), host ? std::optional(QString::fromUtf8(host)) : std::nullopt, true},
          failed};
}

}  // namespace

// A code question on a step, and a password with its account and the keep-in-vault offer.
VEMBA_SHOT(taskQuestionsTyped) {
  shootTasks(shot, QStringLiteral("task-questions-typed"), [](Container* c) {
    MessageCard code = taskQuestion("Enter the OTP sent to your phone");
    code.step = QStringLiteral("Signing in to Swiggy");
    MessageCard password = taskQuestion("Your Swiggy password?");
    password.secret = true;
    password.askUsername = true;
    password.site = QStringLiteral("swiggy.com");
    QWidget* passwordView = taskCardView(password, c);
    // Typed in after the card is built, so the shot shows how the field draws its contents.
    // findChild takes the first AnswerField it meets.
    if (auto* field = passwordView->findChild<AnswerField*>()) field->setText(QStringLiteral("hunter22"));
    return QList<QWidget*>{taskCardView(code, c), passwordView};
  });
}

// Options with photos in a strip beside plain chips, and a pick of several.
VEMBA_SHOT(taskQuestionsChoices) {
  shootTasks(shot, QStringLiteral("task-questions-choices"), [](Container* c) {
    MessageCard photos = taskQuestion("Which thali should I order?");
    // Four options but three photos: the last option has no entry in `choices`, so it shows how
    // one without a picture looks. The labels in `choices` repeat the option texts exactly, and
    // the ids p1 to p3 are the ones shootTasks serves.
    photos.options = QStringList{QStringLiteral("Veg thali"), QStringLiteral("Paneer thali"),
                                 QStringLiteral("Chicken thali with extra rice"), QStringLiteral("Surprise me")};
    const auto ref = [](const char* id, const char* mime) {
      MediaRef m;
      m.id = QString::fromLatin1(id);
      m.mime = QString::fromLatin1(mime);
      return m;
    };
    photos.choices = {OptionPhoto{QStringLiteral("Veg thali"), ref("p1", "image/png")},
                      OptionPhoto{QStringLiteral("Paneer thali"), ref("p2", "image/jpeg")},
                      OptionPhoto{QStringLiteral("Chicken thali with extra rice"), ref("p3", "image/png")}};
    MessageCard multi = taskQuestion("Which toppings?");
    multi.look = QStringLiteral("multi");
    multi.options = QStringList{QStringLiteral("Olives"), QStringLiteral("Jalapeños"), QStringLiteral("Onion"),
                                QStringLiteral("Extra cheese")};
    QWidget* multiView = taskCardView(multi, c);
    // One chip is picked so that the shot shows it beside unpicked ones. The click works before
    // the card is on a page, as a button need not be visible for click(). The object name ends in
    // the option's text, so the two must change together.
    if (auto* chip = multiView->findChild<QAbstractButton*>(QStringLiteral("question-option-Onion"))) chip->click();
    return QList<QWidget*>{taskCardView(photos, c), multiView};
  });
}

// Settled: a masked code, a plain answer and an expired question.
VEMBA_SHOT(taskQuestionsSettled) {
  shootTasks(shot, QStringLiteral("task-questions-settled"), [](Container* c) {
    MessageCard code = taskQuestion("Enter the OTP sent to your phone", CardStatus::answered);
    // This card and the plain one below differ only in title and answer. Neither sets `secret`, so
    // the masking cannot come from that flag.
    code.answer = QStringLiteral("482913");
    MessageCard plain = taskQuestion("Which day works?", CardStatus::answered);
    plain.answer = QStringLiteral("Tuesday works");
    MessageCard expired = taskQuestion("Should I book the 7 pm table?", CardStatus::expired);
    return QList<QWidget*>{taskCardView(code, c), taskCardView(plain, c), taskCardView(expired, c)};
  });
}

// The timeline live, live and waiting, folded once done, and opened.
VEMBA_SHOT(taskTimeline) {
  // The same six steps feed all four timelines, so the pictures differ only by state. The fifth
  // step is marked failed, which puts a failure in the middle of a run.
  const QList<TimelineEntry> run{timelineStep("Opening Swiggy", "swiggy.com"), timelineStep("Typing “chicken biryani”", "swiggy.com"),
                                 timelineStep("Searching Swiggy", "swiggy.com"), timelineStep("Clicking “Meghana Foods”", "swiggy.com"),
                                 timelineStep("Clicking “Add to cart”", "swiggy.com", true),
                                 timelineStep("Asking you for the code", "swiggy.com")};
  shootTasks(shot, QStringLiteral("task-timeline"), [run](Container*) {
    // The first flag is true for a run still going, the second for one that waits: true/false,
    // true/true, and false/false for the finished run that folds.
    auto* live = new TaskTimeline(run, true, false);
    auto* waiting = new TaskTimeline(run, true, true);
    auto* folded = new TaskTimeline(run, false, false);
    // The constructor calls above take no expanded flag, so the opened timeline is built empty and
    // gets its steps and that flag through setSteps.
    StepsInput open;
    open.entries = run;
    open.expanded = true;
    auto* opened = new TaskTimeline;
    opened->setSteps(open);
    return QList<QWidget*>{live, waiting, folded, opened};
  });
}

VEMBA_SHOT(holdCountdown) {
  shootTasks(shot, QStringLiteral("hold-countdown"), [&shot](Container*) {
    // Deadlines count from the fake clock, so the pictures do not depend on the time of day. The
    // four cover each range: 245 s is 4 min 5 s, 3723 s is 1 h 2 min 3 s, 42 s is under a minute,
    // and -1 s has already passed, which calls for the run-out text.
    const QDateTime now = shot.clock.now();
    return QList<QWidget*>{
        new HoldCountdown(now.addSecs(245), QStringLiteral("Pay within"), QStringLiteral("Time to pay has run out")),
        new HoldCountdown(now.addSecs(3723), QStringLiteral("Expires in"), QStringLiteral("This request has expired")),
        new HoldCountdown(now.addSecs(42), QStringLiteral("Pay within"), QStringLiteral("Time to pay has run out")),
        new HoldCountdown(now.addSecs(-1), QStringLiteral("Expires in"), QStringLiteral("This request has expired"))};
  }, 300);
}

}  // namespace vemba
