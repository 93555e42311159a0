#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

#include "core/container/watcher.h"
#include "features/mail/presentation/mail_body_frame.h"
#include "features/mail/presentation/mail_providers.h"

class QScrollArea;
class QVBoxLayout;

namespace vemba {

class Router;


// The paper the body is shown on: white in the dark theme, the card colour in the light one (the
// document's text is always near-black).
QColor mailPaper(const QWidget* context);
// Gmail's web address of a message, with "authuser" only when the mailbox is known.
QString gmailMessageAddress(const QString& id, const std::optional<QString>& mailbox);

// The card holding the header (scrolling by itself within half the card) and, under a hairline, the
// body on the paper colour.
class MailCard : public QWidget {
  Q_OBJECT
public:
  MailCard(QWidget* header, QWidget* body, QWidget* parent = nullptr);
  QScrollArea* top() const { return top_; }
  QWidget* body() const { return body_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The header's height for the card's width, at most half the card.
  void fitTop();
  // The body clipped to the card's lower corners.
  void clipBody();

  QScrollArea* top_;
  QWidget* body_;
};

// Subject, sender, date, recipients and, for a mail with earlier ones, the thread chip.
class MailHeader : public QWidget {
  Q_OBJECT
public:
  MailHeader(const MailView& mail, std::function<void()> onThread, QWidget* parent = nullptr);
};

// The note on held-back images, with "Show images".
class MailImagesNote : public QWidget {
  Q_OBJECT
public:
  explicit MailImagesNote(std::function<void()> onShowImages, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

// The label of an attachment's chip: the name, " · " and its size ("too large" above 20 MiB).
QString mailFileLabel(const MailFile& file);

// The attachments as a strip of chips. A chip offers "Open" (only for a kind the desktop may open) and
// "Save as…" in a menu at the chip; a too-large one is disabled, and one still being opened ignores taps.
class MailFiles : public QWidget {
  Q_OBJECT
public:
  MailFiles(std::shared_ptr<const MailView> mail, QWidget* parent = nullptr);
  static QString chipKey(const QString& fileId) { return QStringLiteral("mail-file-") + fileId; }
  // The actions a chip's menu offers.
  static QStringList actionsFor(const MailFile& file);
  // Runs one of them as the chip would.
  void run(const MailFile& file, const QString& action);

private:
  void tapped(const MailFile& file, QWidget* chip);
  std::shared_ptr<const MailView> mail_;
};

// A failed opening: the error, "Try again" where a retry can help, and "Link Gmail" or "Open in Gmail".
class MailRefused : public QWidget {
  Q_OBJECT
public:
  MailRefused(std::exception_ptr error, std::function<void()> retry, std::function<void()> linkGmail,
              std::function<void()> openInGmail, QWidget* parent = nullptr);
  // The server's code, when the error carries one.
  static std::optional<QString> codeOf(std::exception_ptr error);
};

// The other emails of the mail's thread, in a sheet; a row pushes that email's screen on top.
QCoro::Task<> showMailThreadSheet(QWidget* context, Router* router, std::shared_ptr<const MailView> mail);

// "Email": one email of the user's Gmail account, pushed outside the shell at "/mail/:id?mailbox=".
class MailScreen : public QWidget {
  Q_OBJECT
public:
  MailScreen(Container& container, Router* router, QString id, std::optional<QString> mailbox,
             QWidget* parent = nullptr);
  const MailRequest& request() const { return request_; }
  // The body shown, or null.
  MailBodyFrame* body() const { return body_; }

private:
  enum class Shown { none, loading, mail, refused };
  void rebuild();
  void present(QWidget* content, Shown kind);
  void showMail(const MailOpened& opened);
  void setSubtitle(const QString& mailbox);
  QWidget* bodyFor(const MailView& mail, bool* tooLarge);
  void showImages();
  void openInGmail();
  void linkGmail();

  Router* router_;
  MailRequest request_;
  std::optional<MailOpened> last_;
  // Whether the mail shown came with its images: it stays as it came until the next one arrives.
  bool lastImages_ = false;
  QVBoxLayout* column_ = nullptr;
  QWidget* header_ = nullptr;
  QString subtitle_;
  QWidget* content_ = nullptr;
  QPointer<MailBodyFrame> body_;
  Shown shown_ = Shown::none;
  const MailView* shownMail_ = nullptr;
  bool shownNote_ = false;
  QColor shownPaper_;
  std::exception_ptr shownError_;
  Watcher watcher_;
};

}  // namespace vemba
