#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

#include "core/utils/json.h"
#include "support/sign_in_backend.h"

namespace vemba {

class FakeBackend;
class FakeHttpClient;

// The browser's pictures of a back-end: GET "/v1/browser/frames/{id}" serves each known frame as a real
// picture encoded at the width asked (`?w=`, else 1600 px, 16:10), or one of the hostile kinds; unknown
// frames answer 404. GET "/v1/browser/latest" answers a conversation's newest frame (204 when none).
class BrowserFrames {
public:
  enum class Picture {
    jpeg,
    webp,
    broken,   // bytes that are no picture
    huge,     // a 60-megapixel PNG
    endless,  // a body that never ends
  };

  void serveOn(FakeBackend& backend);
  void serveOn(FakeHttpClient& http);

  void add(const QString& id, Picture picture = Picture::jpeg, QColor shade = QColor(40, 120, 200));
  void setLatest(const QString& conversationId, const Json& frame) { latest_.insert(conversationId, frame); }
  // Only requests with this Authorization get pictures; others get 401: a token is refused until the
  // app fetches a fresh one.
  void acceptOnly(QByteArray authorization) { accepted_ = std::move(authorization); }

  // One picture request as it arrived.
  struct Asked {
    QString id;
    std::optional<int> width;
    QByteArray authorization;
    QByteArray accept;
  };
  QList<Asked> asked() const { return asked_; }
  // The widths asked for one frame, in order.
  QList<int> widthsOf(const QString& id) const;

  // A picture of `width` px, 16:10, in "jpeg" or "webp".
  static QByteArray encoded(int width, const char* format, QColor shade = QColor(40, 120, 200));
  static QByteArray hugePng();
  // The data of a "browser.frame" event.
  static Json frameData(const QString& id, const QString& url, const std::optional<QString>& taskId = {},
                        std::optional<int> step = {});

  struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray type;
    bool endless = false;
  };
  Answer handle(const QString& path, const QString& width, const QString& conversationId, QByteArray authorization,
                QByteArray accept);

private:
  struct Known {
    Picture picture;
    QColor shade;
  };
  QMap<QString, Known> frames_;
  QMap<QString, Json> latest_;
  std::optional<QByteArray> accepted_;
  QList<Asked> asked_;
};

// Payment cards as a browser run hands them over: the card messages and the "payment" records inside.
namespace payments {

// A UPI request with these parts of its URI.
Json upi(const QString& uri, const QString& total = QString::fromUtf8("₹2,140"),
         const QString& host = QStringLiteral("www.trattorialume.in"));
// A valid request: payee, name, amount, currency and a note.
inline const QString kValidUpi =
    QStringLiteral("upi://pay?pa=lume@okhdfc&pn=Trattoria%20Lume&am=2140.00&cu=INR&tn=Order%2042");
// The payee's name encoded twice ("%2520"), the scheme in capitals, no payee address.
inline const QString kDoubleEncodedPn = QStringLiteral("upi://pay?pa=lume@okhdfc&pn=Trattoria%2520Lume&am=2140.00");
inline const QString kCapitalScheme = QStringLiteral("UPI://PAY?pa=lume@okhdfc&pn=Trattoria%20Lume&am=2140.00");
inline const QString kNoPa = QStringLiteral("upi://pay?pn=Trattoria%20Lume&am=2140.00");
// The page's own QR code, as a frame.
Json qrFrame(const QString& frameId, const QString& host = QStringLiteral("www.trattorialume.in"));
// A Link wallet payment in `status` ("needs_wallet", "pending_approval", "approved", "succeeded", ...).
Json link(const QString& status, const QString& approvalUrl = QStringLiteral("https://link.example/approve/lume"));

}  // namespace payments

// One conversation's browser run as the server holds it, on a FakeBackend: the conversation, its
// messages (the user's request, activity lines, cards), its task with framed steps (through
// SignInBackend: taps, typing and hand-backs recorded in arrival order) and the frames. Every change is
// also sent on the open event streams as the service would. Serve it after any other conversation
// routes: its routes replace theirs for its own conversation (and "/v1/chat" when it starts from home).
// Its tasks also answer the saved sign-ins: a SettingsBackend that should serve them goes after it.
class BrowserRun {
public:
  BrowserRun(FakeBackend& backend, QString conversationId, QString taskId = QStringLiteral("task-1"));

  // POST "/v1/chat" starts this run: the user's text becomes its first message, the conversation works.
  void startsFromHome();
  void setTitle(const QString& title) { conversation_["title"] = title.toStdString(); }
  // The conversation and messages as they stand (for a run that is already there when the app starts).
  void seed(const QString& request, qint64 agoSecs);

  // The conversation's record: "working", "waiting" or "idle", with the activity line.
  void setStatus(const QString& status, const std::optional<QString>& activity = {});
  // An activity line of the run.
  void activity(const QString& text);
  // A step of the task with its frame (added to the frames, a "browser.frame" sent too).
  void step(int number, const QString& narration, const QString& url, const QString& frameId,
            BrowserFrames::Picture picture = BrowserFrames::Picture::jpeg);
  // A frame of the run without a step.
  void frame(const QString& frameId, const QString& url, BrowserFrames::Picture picture = BrowserFrames::Picture::jpeg);
  // `count` frames of the run `apart` each other on the stream ("<prefix>0", "<prefix>1", ...).
  void burst(const QString& prefix, int count, const QString& url,
             std::chrono::milliseconds apart = std::chrono::milliseconds(50));
  // A card message of the run ("human_check", "takeover", "payment", ...), pending.
  Json card(const QString& id, const QString& kind, const QString& title, Json extra = Json::object());
  // Changes a card's fields and sends "message.updated".
  void updateCard(const QString& id, const Json& changes);
  // The task ends with this status and summary; the conversation goes idle.
  void finish(const QString& status, const QString& summary);

  // The POST "/v1/cards/{id}" bodies, {"id", "body"} each; an answered card is settled with its answer.
  QList<Json> resolved() const { return resolved_; }
  // What the user did on the page, in arrival order: "tap", "input" and "handback" with their bodies.
  QList<SignInBackend::Received> inputs() const;
  Json conversation() const { return conversation_; }
  Json messages() const { return messages_; }

  BrowserFrames frames;
  SignInBackend tasks;

private:
  void send(const char* type, const Json& data);
  Json message(const QString& id, const char* role, const QString& text) const;
  Json* messageById(const QString& id);
  void routeCard(const QString& id);

  FakeBackend& backend_;
  QString id_;
  QString taskId_;
  Json conversation_;
  Json messages_ = Json::array();
  QList<Json> resolved_;
  int activities_ = 0;
  int seq_ = 0;
};

}  // namespace vemba
