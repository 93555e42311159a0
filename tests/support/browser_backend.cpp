/*
 * Plays the server's part in a browser run: it draws and serves page pictures, keeps one
 * conversation with its messages and task, and pushes the events an app would get from a live
 * stream. BrowserFrames answers picture requests through a single function behind two fake
 * transports, while BrowserRun scripts the conversation. A test opens the run with startsFromHome
 * or seed, which also put the task routes in place, and then moves it along with steps, frames,
 * cards and status changes. State is stored before the event about it is pushed, so an app that
 * fetches on an event finds what it announced.
 */
#include "support/browser_backend.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include "core/utils/json_helpers.h"
#include "support/fake_backend.h"
#include "support/fake_http_client.h"
#include "support/image_bytes.h"

namespace vemba {

namespace {

std::string stdText(const QString& s) { return s.toStdString(); }

std::string frameClockNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }

const QString kFramePath = QStringLiteral("/v1/browser/frames/");

// What an endless picture writes: 64 KiB at a time, past any cap, and then the body stays open.
constexpr int kEndlessChunks = 512;
// One shared buffer of 65,536 bytes; written kEndlessChunks (512) times it comes to 32 MiB.
const QByteArray& endlessChunk() {
  static const QByteArray chunk(64 * 1024, 'x');
  return chunk;
}

}  // namespace

// Draws at a ratio of 16:10, so a width of 1600 gives a height of 1000, and encodes in the asked
// format. The shade tells one frame from another.
QByteArray BrowserFrames::encoded(int width, const char* format, QColor shade) {
  const int height = width * 10 / 16;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(250, 248, 240));
  // Drawn like a page (a bar, a picture, lines of text, a button), in proportion to the width, so a
  // wrong scale or crop shows in a screenshot.
  QPainter painter(&image);
  // Turns a fraction of the width into pixels, for vertical positions too. The page is 0.625
  // widths high, so a shape must end above that; the button, the lowest one, ends at 0.46 + 0.07 =
  // 0.53.
  const auto at = [width](double f) { return int(f * width); };
  painter.fillRect(QRect(0, 0, width, at(0.06)), shade.darker(130));
  painter.fillRect(QRect(at(0.05), at(0.1), at(0.4), at(0.3)), shade);
  for (int line = 0; line < 6; ++line)
    painter.fillRect(QRect(at(0.5), at(0.11 + line * 0.05), at(line % 2 ? 0.3 : 0.42), at(0.02)), QColor(200, 196, 188));
  painter.fillRect(QRect(at(0.5), at(0.46), at(0.2), at(0.07)), shade.darker(160));
  // Finishes painting before the image is handed to the encoder.
  painter.end();
  return test::imageBytes(image, format);
}

// Small to send but large to decode: 60 million pixels in one flat colour, 7.5 MB at one bit each
// and 240 MB at four bytes each. Encoded once and kept, as each call gives the same bytes.
QByteArray BrowserFrames::hugePng() {
  static const QByteArray bytes = [] {
    QImage image(10000, 6000, QImage::Format_Mono);
    image.fill(0);
    return test::imageBytes(image, "PNG");
  }();
  return bytes;
}

// The fields shared by the latest-frame reply and the "browser.frame" event. A missing task or
// step is left out of the object rather than sent as null.
Json BrowserFrames::frameData(const QString& id, const QString& url, const std::optional<QString>& taskId,
                              std::optional<int> step) {
  Json data{{"frameId", stdText(id)}, {"url", stdText(url)}, {"at", frameClockNow()}};
  if (taskId) data["taskId"] = stdText(*taskId);
  if (step) data["step"] = *step;
  return data;
}

// Adding an id again replaces its picture and shade for later requests.
void BrowserFrames::add(const QString& id, Picture picture, QColor shade) { frames_.insert(id, Known{picture, shade}); }

// Leaves out requests without a numeric width, so the list can be shorter than the number of times
// the frame was asked for.
QList<int> BrowserFrames::widthsOf(const QString& id) const {
  QList<int> out;
  for (const Asked& a : asked_)
    if (a.id == id && a.width) out << *a.width;
  return out;
}

BrowserFrames::Answer BrowserFrames::handle(const QString& path, const QString& width, const QString& conversationId,
                                            QByteArray authorization, QByteArray accept) {
  // Answered before the log and the authorization check below, so these requests are neither
  // recorded nor refused.
  if (path == QLatin1String("/v1/browser/latest")) {
    const auto it = latest_.constFind(conversationId);
    // No frame yet for this conversation is 204 with no body, not an error.
    if (it == latest_.constEnd()) return {204, {}, {}};
    return {200, QByteArray::fromStdString(it->dump()), "application/json"};
  }
  // Decodes only after the prefix is cut off the encoded path, so an id "a/b", sent as "a%2Fb",
  // comes back whole.
  const QString id = QUrl::fromPercentEncoding(path.mid(kFramePath.size()).toUtf8());
  bool ok = false;
  const int w = width.toInt(&ok);
  // Recorded before the checks, so a test also sees requests that end in 401 or 404.
  asked_.append(Asked{id, ok ? std::optional<int>(w) : std::nullopt, authorization, accept});
  // With no accepted value set, any header passes; otherwise the whole header must match exactly.
  if (accepted_ && authorization != *accepted_) return {401, "{\"error\":\"unauthenticated\"}", "application/json"};
  const auto known = frames_.constFind(id);
  if (known == frames_.constEnd()) return {404, "{\"error\":\"not_found\"}", "application/json"};
  // A width that is missing, not a number, zero or negative gives the picture at 1600.
  const int at = ok && w > 0 ? w : 1600;
  switch (known->picture) {
    case Picture::jpeg: return {200, encoded(at, "jpeg", known->shade), "image/jpeg"};
    case Picture::webp: return {200, encoded(at, "webp", known->shade), "image/webp"};
    case Picture::broken: return {200, "not a picture", "image/jpeg"};
    case Picture::huge: return {200, hugePng(), "image/png"};
    // Carries no bytes, only the flag; the serveOn handlers write the chunks and hold the body
    // open.
    case Picture::endless: return {200, {}, "image/jpeg", true};
  }
  return {404, {}, {}};
}

void BrowserFrames::serveOn(FakeBackend& backend) {
  auto handler = [this](const BackendRequest& r) {
    const Answer a = handle(r.encodedPath, r.query.queryItemValue(QStringLiteral("w")),
                            r.query.queryItemValue(QStringLiteral("conversationId"), QUrl::FullyDecoded),
                            r.header("Authorization"), r.header("Accept"));
    // Must come before the empty-body test: an endless answer has an empty body too and would
    // otherwise go out as a finished 200.
    if (a.endless) {
      BackendReply reply = BackendReply::chunked(a.status, a.type);
      for (int i = 0; i < kEndlessChunks; ++i) reply.write(endlessChunk());
      return reply.holdOpen();
    }
    if (a.body.isEmpty()) return BackendReply::status(a.status);
    return BackendReply::text(a.status, a.body, a.type);
  };
  backend.on("GET", QStringLiteral("/v1/browser/latest"), handler);
  // Both routes share the handler, since handle() tells them apart by the path.
  backend.on("GET", kFramePath + u'*', handler);
}

void BrowserFrames::serveOn(FakeHttpClient& http) {
  auto handler = [this](const HttpRequest& r) {
    const QUrlQuery query(r.url);
    // Asks for the encoded path because handle() decodes it itself. Decoding twice would turn an
    // id that really contains "%2F" into one with a slash.
    const Answer a = handle(r.url.path(QUrl::FullyEncoded), query.queryItemValue(QStringLiteral("w")),
                            query.queryItemValue(QStringLiteral("conversationId"), QUrl::FullyDecoded),
                            headerValue(r.headers, "Authorization"), headerValue(r.headers, "Accept"));
    if (a.endless) {
      FakeHttpClient::Reply reply = FakeHttpClient::Reply::stream(a.status, a.type);
      for (int i = 0; i < kEndlessChunks; ++i) reply.chunk(endlessChunk());
      return reply.holdOpen();
    }
    if (a.body.isEmpty()) return FakeHttpClient::Reply::status(a.status);
    return FakeHttpClient::Reply::text(a.status, a.body, a.type);
  };
  http.on("GET", "/v1/browser/latest", handler);
  http.on("GET", "/v1/browser/frames/*", handler);
}

namespace payments {

Json upi(const QString& uri, const QString& total, const QString& host) {
  return Json{{"upi", {{"uri", stdText(uri)}}},
              {"total", stdText(total)},
              {"site", ""},
              {"host", stdText(host)},
              {"url", stdText(QStringLiteral("https://") + host + QStringLiteral("/checkout"))}};
}

// Points at a picture by its frame id, so that frame must also be added to BrowserFrames, or
// fetching it answers 404.
Json qrFrame(const QString& frameId, const QString& host) {
  return Json{{"qrFrameId", stdText(frameId)},
              {"total", stdText(QString::fromUtf8("₹2,140"))},
              {"site", ""},
              {"host", stdText(host)},
              {"url", stdText(QStringLiteral("https://") + host + QStringLiteral("/checkout"))}};
}

// The items add up to the amount shown: 1 × 400 + 3 × 1234 = 4102, which is $41.02. Change them
// together.
Json link(const QString& status, const QString& approvalUrl) {
  return Json{{"site", "Acme"},
              {"host", "shop.acme.example"},
              {"url", "https://shop.acme.example/checkout"},
              {"link",
               {{"status", stdText(status)},
                {"amountText", "$41.02"},
                {"merchant", "Acme"},
                {"approvalUrl", stdText(approvalUrl)},
                {"items", Json::array({Json{{"name", "Socks"}, {"quantity", 1}, {"unitAmount", 400}},
                                       Json{{"name", "Hat"}, {"quantity", 3}, {"unitAmount", 1234}}})},
                {"test", false}}}};
}

}  // namespace payments

// ---- BrowserRun

BrowserRun::BrowserRun(FakeBackend& backend, QString conversationId, QString taskId)
    : backend_(backend), id_(std::move(conversationId)), taskId_(std::move(taskId)) {
  // Starts idle, with no title. The routes below read the members on each request, so they follow
  // the run as it changes; the run must therefore outlive the requests served.
  conversation_ = {{"id", stdText(id_)},       {"title", ""},           {"kind", "chat"},
                   {"status", "idle"},     {"createdAt", frameClockNow()}, {"updatedAt", frameClockNow()}};
  frames.serveOn(backend_);
  const QString path = QStringLiteral("/v1/conversations/") + id_;
  backend_.on("GET", path, [this](const BackendRequest&) { return BackendReply::json(conversation_); });
  backend_.on("GET", path + QStringLiteral("/messages"),
              [this](const BackendRequest&) { return BackendReply::json({{"items", messages_}}); });
}

void BrowserRun::startsFromHome() {
  // Routed now: a route added while a request is handled would move the handler that runs.
  tasks.serveOn(backend_);
  backend_.on("POST", QStringLiteral("/v1/chat"), [this](const BackendRequest& r) {
    const Json body = r.json();
    Json first = message(QStringLiteral("u1"), "user", QString::fromStdString(body.value("text", std::string())));
    // Hands the client's own id back, so the app can match the stored message to the one it sent;
    // a missing id becomes an empty string.
    first["clientId"] = body.value("clientId", std::string());
    // Replaces the history, so each post to this route starts the conversation over with one
    // message.
    messages_ = Json::array({first});
    conversation_["status"] = "working";
    conversation_["updatedAt"] = frameClockNow();
    // The task starts with the run; the server has it before the app can ask.
    tasks.putTask(id_, Json{{"id", stdText(taskId_)},
                            {"conversationId", stdText(id_)},
                            {"goal", body.value("text", std::string())},
                            {"status", "running"},
                            {"createdAt", frameClockNow()}});
    return BackendReply::json({{"conversation", conversation_}, {"message", first}});
  });
}

// Sets up a run already under way, with the conversation, first message and task all dated back:
// agoSecs of 90 puts them a minute and a half before now. The conversation's status is left as it
// was, so call setStatus for one that should read as working.
void BrowserRun::seed(const QString& request, qint64 agoSecs) {
  const std::string at = QDateTime::currentDateTimeUtc().addSecs(-agoSecs).toString(Qt::ISODateWithMs).toStdString();
  Json first = message(QStringLiteral("u1"), "user", request);
  first["createdAt"] = at;
  messages_ = Json::array({first});
  conversation_["createdAt"] = at;
  tasks.putTask(id_, Json{{"id", stdText(taskId_)},
                          {"conversationId", stdText(id_)},
                          {"goal", stdText(request)},
                          {"status", "running"},
                          {"createdAt", at}});
  tasks.serveOn(backend_);
}

Json BrowserRun::message(const QString& id, const char* role, const QString& text) const {
  return {{"id", stdText(id)}, {"conversationId", stdText(id_)}, {"role", role}, {"text", stdText(text)}, {"createdAt", frameClockNow()}};
}

// The pointer leads into messages_ and holds only until that array grows or is replaced, so use it
// at once and don't keep it. Null when no message has the id.
Json* BrowserRun::messageById(const QString& id) {
  for (Json& m : messages_)
    if (readString(m, "id") == id) return &m;
  return nullptr;
}

// Wraps the data in the stream's envelope. All events of the run draw on one counter, so their
// numbers rise in the order sent.
void BrowserRun::send(const char* type, const Json& data) {
  const Json e{{"seq", ++seq_}, {"type", type}, {"conversationId", stdText(id_)}, {"data", data}, {"at", frameClockNow()}};
  backend_.pushEvent(QByteArray::fromStdString(e.dump()));
}

void BrowserRun::setStatus(const QString& status, const std::optional<QString>& activity) {
  conversation_["status"] = stdText(status);
  conversation_["updatedAt"] = frameClockNow();
  if (activity)
    conversation_["activity"] = stdText(*activity);
  else
    conversation_.erase("activity");
  // Sends the whole conversation, with the activity key erased when none is given, so an old line
  // of activity does not linger.
  send("conversation.updated", conversation_);
}

void BrowserRun::activity(const QString& text) {
  // Ids are "a" and a rising number, which keeps them apart from each other and from the opening
  // message "u1".
  const Json line = message(QStringLiteral("a") + QString::number(++activities_), "activity", text);
  messages_.push_back(line);
  send("message.created", line);
}

// Makes the picture fetchable and records the step on the task before the event names the frame;
// sent earlier, the app's fetch could meet a 404.
void BrowserRun::step(int number, const QString& narration, const QString& url, const QString& frameId,
                      BrowserFrames::Picture picture) {
  // Steps of 67 degrees around the colour wheel keep neighbours distinct: step 1 has hue 67, step
  // 2 has 134, and step 6 wraps from 402 to 42.
  frames.add(frameId, picture, QColor::fromHsv((number * 67) % 360, 140, 210));
  tasks.addStep(taskId_, Json{{"step", number},
                              {"url", stdText(url)},
                              {"frameId", stdText(frameId)},
                              {"action", number == 1 ? "navigate" : "click"},
                              {"narration", stdText(narration)},
                              {"at", frameClockNow()}});
  const Json data = BrowserFrames::frameData(frameId, url, taskId_, number);
  // The same object goes to the latest-frame route and the event, so an app that joins late sees
  // what a listening one was sent.
  frames.setLatest(id_, data);
  send("browser.frame", data);
}

// A picture between steps: its data has no step number and nothing is added to the task.
void BrowserRun::frame(const QString& frameId, const QString& url, BrowserFrames::Picture picture) {
  // The remainder is taken before the cast, which keeps the hue in 0 to 359 however large the hash
  // is.
  frames.add(frameId, picture, QColor::fromHsv(int(qHash(frameId) % 360), 140, 210));
  const Json data = BrowserFrames::frameData(frameId, url, taskId_);
  frames.setLatest(id_, data);
  send("browser.frame", data);
}

// Returns at once and lets the event loop send the frames: a count of 3 set 100 ms apart sends
// prefix0, prefix1 and prefix2 at about 0, 100 and 200 ms. Destroying the backend cancels those
// left, but the run itself must live until the last has fired.
void BrowserRun::burst(const QString& prefix, int count, const QString& url, std::chrono::milliseconds apart) {
  for (int i = 0; i < count; ++i)
    QTimer::singleShot(apart * i, &backend_, [this, id = prefix + QString::number(i), url] { frame(id, url, BrowserFrames::Picture::webp); });
}

Json BrowserRun::card(const QString& id, const QString& kind, const QString& title, Json extra) {
  // Registered before the card is announced, so an answer posted right after the event finds its
  // route.
  routeCard(id);
  Json m = message(id, "card", QString());
  Json card{{"kind", stdText(kind)}, {"status", "pending"}, {"title", stdText(title)}, {"taskId", stdText(taskId_)}};
  // Extra fields are applied last and win over the defaults, so a card can start with a status
  // other than "pending".
  for (auto it = extra.begin(); it != extra.end(); ++it) card[it.key()] = it.value();
  m["card"] = card;
  messages_.push_back(m);
  send("message.created", m);
  // A copy as first sent; later answers and updates change only the stored message.
  return m;
}

void BrowserRun::routeCard(const QString& id) {
  backend_.on("POST", QStringLiteral("/v1/cards/") + id, [this, id](const BackendRequest& r) {
    const Json body = r.json();
    // Kept even when no message has this id, so a test can see each post that reached the route.
    resolved_.append(Json{{"id", stdText(id)}, {"body", body}});
    Json* m = messageById(id);
    if (!m) return BackendReply::json({{"error", "not_found"}}, 404);
    (*m)["card"]["status"] = "answered";
    // A body without "answer" still marks the card answered, but adds no answer to it. The app
    // gets the change in the reply, as no event is sent from here.
    if (body.contains("answer")) (*m)["card"]["answer"] = body["answer"];
    return BackendReply::json({{"message", *m}});
  });
}

// Replaces whole top-level fields of the card: a changed "link" must carry all its parts, since
// nested objects are not merged. An unknown id changes nothing and sends no event.
void BrowserRun::updateCard(const QString& id, const Json& changes) {
  Json* m = messageById(id);
  if (!m) return;
  for (auto it = changes.begin(); it != changes.end(); ++it) (*m)["card"][it.key()] = it.value();
  send("message.updated", *m);
}

void BrowserRun::finish(const QString& status, const QString& summary) {
  // Closes the task before the conversation goes idle, so an app that reacts to the idle event
  // finds the summary in place.
  tasks.updateTask(taskId_, Json{{"status", stdText(status)}, {"result", {{"summary", stdText(summary)}}}});
  setStatus(QStringLiteral("idle"));
}

// Picks the taps, typed input and handbacks out of all that the task routes received, in the order
// they came; other actions and methods are passed over.
QList<SignInBackend::Received> BrowserRun::inputs() const {
  QList<SignInBackend::Received> out;
  for (const SignInBackend::Received& r : tasks.received())
    if (r.method == "POST" && (r.action == u"tap" || r.action == u"input" || r.action == u"handback")) out << r;
  return out;
}

}  // namespace vemba
