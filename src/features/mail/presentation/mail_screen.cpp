/*
 * Builds the page of one email from the state of its provider: a loading view, a refusal with ways
 * out, or a card with header, body and attachments. MailScreen::rebuild() is the hub; it watches
 * the request, picks one of the three and passes it to present(), which swaps the page's content.
 * The last mail read stays on screen while another request for it runs, and a body view whose
 * document is unchanged moves into the new page instead of loading again. The thread sheet follows
 * a provider of its own, and the attachment chips talk to the file opener.
 */
#include "features/mail/presentation/mail_screen.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/theme_notifier.h"
#include "core/navigation/menu_visibility.h"
#include "core/navigation/router.h"
#include "core/network/api_exception.h"
#include "core/platform/url_opener_provider.h"
#include "core/text/time_labels.h"
#include "core/ui/virtual_column.h"
#include "core/utils/debug_log.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/error_view.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/shadow_halo.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "core/ui/modal_route.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/presentation/app_detail_screen.h"
#include "features/mail/presentation/mail_body_frame.h"
#include "features/media/domain/file_kind.h"

namespace vemba {

namespace {

const QString kOpen = QStringLiteral("Open");
const QString kSaveAs = QStringLiteral("Save as…");

PaletteText* text(const QString& value, qreal size, int weight, QColor AppPalette::*colour, int lines, QWidget* parent) {
  return new PaletteText(value, {dmSans(size, weight), role(colour), 1.35, lines}, parent);
}

QWidget* note(const QString& message, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(32, 32, 32, 32);
  column->addStretch(1);
  auto* quiet = new QuietNote(message, Qt::AlignCenter, box);
  quiet->setObjectName(QStringLiteral("mail-body-note"));
  column->addWidget(quiet);
  column->addStretch(1);
  return box;
}

// A row of the thread sheet: the LinkRow, reachable by Tab and taken by Enter or Space too.
class ThreadRow : public LinkRow {
public:
  // The base class is initialised before onTap_, so it gets its copy of the callback before the
  // move empties the parameter.
  ThreadRow(const QString& title, const QString& subtitle, std::function<void()> onTap, QWidget* leading,
            QWidget* trailing, QWidget* parent)
      : LinkRow(title, subtitle, onTap, leading, trailing, parent), onTap_(std::move(onTap)) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title + QStringLiteral(", ") + subtitle);
    setProperty("accessibleRole", QStringLiteral("button"));
  }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    // A handled key stops here; other keys, and these three when there is no callback, go on to
    // the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
      onTap_();
      return;
    }
    LinkRow::keyPressEvent(event);
  }

private:
  std::function<void()> onTap_;
};

// Lists the thread without the mail on screen, which is recognised by its id. The sheet's padding
// and the row widget live in the returned list, so dropping that one widget drops the rows too.
QWidget* threadList(QWidget* context, Router* router, const std::shared_ptr<const MailView>& shown,
                    const QList<MailView>& mails, QWidget* parent) {
  auto* list = new QWidget(parent);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(0);
  QList<MailView> others;
  for (const MailView& m : mails)
    if (m.id != shown->id) others.append(m);
  // Only the rows near the sheet's viewport are widgets: a thread of thousands scrolls as a few dozen.
  auto* rows = new VirtualColumn(list);
  rows->setObjectName(QStringLiteral("mail-thread-rows"));
  rows->setEstimatedRowHeight(60);
  // Guards the rows' taps: a tap that arrives after the list was deleted does nothing.
  QPointer<QWidget> where(list);
  // Runs whenever a row is needed, long after this function has returned, so the mails are
  // captured by value.
  rows->setRows([others, router, where](int i, QWidget* host) -> QWidget* {
    const MailView& m = others.at(i);
    // Has no parent yet, like the avatar below; both are handed to the row that shows them.
    QWidget* trailing = m.at ? text(shortTime(*m.at), 12, 400, &AppPalette::muted, 1, nullptr) : nullptr;
    const QString id = m.id;
    const QString mailbox = m.mailbox;
    auto open = [where, router, id, mailbox] {
      if (!where) return;
      // The sheet is closed first, so the pushed mail does not open beneath it.
      if (ModalRoute* route = ModalRoute::of(where)) route->dismiss();
      if (router) {
        // Id and mailbox are escaped separately: id a/b with mailbox a+b gives
        // /mail/a%2Fb?mailbox=a%2Bb.
        QString path = QStringLiteral("/mail/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
        if (!mailbox.isEmpty()) path += QStringLiteral("?mailbox=") + QString::fromLatin1(QUrl::toPercentEncoding(mailbox));
        fireAndLog(router->push(path), QStringLiteral("[mail] thread row"));
      }
    };
    auto* row = new ThreadRow(nameOf(m.from), mailTitle(m.subject), open, new InitialAvatar(m.senderName(), 32),
                              trailing, host);
    row->setObjectName(QStringLiteral("mail-thread-row-") + m.id);
    return row;
  });
  rows->setCount(int(others.size()));
  column->addWidget(rows);
  Q_UNUSED(context);
  return list;
}

// The sheet's content, following the thread's entry.
class ThreadSheetContent : public QWidget {
public:
  ThreadSheetContent(Container& container, Router* router, std::shared_ptr<const MailView> mail)
      : router_(router), mail_(std::move(mail)), watcher_(this, [this] { rebuild(); }, &container) {
    setObjectName(QStringLiteral("mail-thread-sheet"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // Comes after column_ is set, because rebuild() adds its content there.
    watcher_.rebuildNow();
  }

private:
  // Replaces the content whenever the thread's entry changes. A value is shown only when no error
  // stands beside it; with neither value nor error the loading view is shown.
  void rebuild() {
    const AsyncValue<QList<MailView>> thread = watcher_.watch(mailThreadProvider(mail_));
    QWidget* next = nullptr;
    if (thread.hasValue() && !thread.hasError()) {
      next = threadList(this, router_, mail_, *thread.value(), this);
    } else if (thread.hasError()) {
      // The retry holds the container and the mail instead of this widget. Invalidating the entry
      // makes it fetch again, and the watch above then brings the result back through rebuild().
      Container* c = &watcher_.container();
      auto mail = mail_;
      next = new ErrorView(thread.error(), [c, mail] { c->invalidate(mailThreadProvider(mail)); }, this);
    } else {
      next = new QWidget(this);
      auto* pad = new QVBoxLayout(next);
      pad->setContentsMargins(32, 32, 32, 32);
      pad->addWidget(new LoadingView(next));
    }
    // Deleted later rather than at once, since the old content may be the ErrorView whose button
    // led here and is still on the call stack.
    if (shown_) shown_->deleteLater();
    shown_ = next;
    column_->addWidget(next);
  }

  Router* router_;
  std::shared_ptr<const MailView> mail_;
  QVBoxLayout* column_;
  QPointer<QWidget> shown_;
  // Declared last, so it is destroyed before the members that rebuild() uses.
  Watcher watcher_;
};

}  // namespace

// White in a dark theme, because mailDocument() fixes the text colour near black and a dark card
// would make it unreadable.
QColor mailPaper(const QWidget* context) {
  const AppPalette& p = AppPalette::of(context);
  return p.isDark() ? QColor(Qt::white) : p.card;
}

QString gmailMessageAddress(const QString& id, const std::optional<QString>& mailbox) {
  // The query has to come before the fragment: mailbox a+b and id 18c give an address ending in
  // ?authuser=a%2Bb#all/18c. Without a mailbox the fragment follows the base directly.
  QString address = QStringLiteral("https://mail.google.com/mail/");
  if (mailbox && !mailbox->isEmpty())
    address += QStringLiteral("?authuser=") + QString::fromLatin1(QUrl::toPercentEncoding(*mailbox));
  return address + QStringLiteral("#all/") + id;
}

// ---- MailCard

MailCard::MailCard(QWidget* header, QWidget* body, QWidget* parent) : QWidget(parent), body_(body) {
  setObjectName(QStringLiteral("mail-card"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  // One pixel on each side keeps the children off the outline that paintEvent() draws.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  // The header sits in a scroll area so that a very tall one can be cut to half the card and still
  // be read in full.
  top_ = new QScrollArea(this);
  top_->setObjectName(QStringLiteral("mail-card-top"));
  top_->setFrameShape(QFrame::NoFrame);
  top_->setWidgetResizable(true);
  top_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  top_->viewport()->setAutoFillBackground(false);
  top_->setAttribute(Qt::WA_TranslucentBackground);
  auto* padded = new QWidget(top_);
  padded->setAttribute(Qt::WA_TranslucentBackground);
  auto* pad = new QVBoxLayout(padded);
  pad->setContentsMargins(20, 20, 20, 12);
  pad->addWidget(header);
  top_->setWidget(padded);
  // The header's lines settle after the card's first size (fonts, wrapping): each new layout fits it again.
  padded->installEventFilter(this);
  top_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  column->addWidget(top_);
  // Only holds the space of one pixel between header and body; the line itself is painted by the
  // card in paintEvent().
  auto* divider = new QWidget(this);
  divider->setObjectName(QStringLiteral("mail-card-divider"));
  divider->setFixedHeight(1);
  divider->setAttribute(Qt::WA_TranslucentBackground);
  column->addWidget(divider);
  // Takes the body out of whatever page held it before. MailScreen::present() depends on this to
  // tell a reused body from one that goes away with the old page.
  body_->setParent(this);
  // The mask made in clipBody() fits one size of the body, so each resize needs a new one.
  body_->installEventFilter(this);
  column->addWidget(body_, 1);
  ShadowHalo::attach(this, 28, &AppPalette::cardShadow);
}

// Gives the header the height it wants, up to half the card. In a card 600 high, a header that
// wants 240 gets 240 and no scroll bar; one that wants 400 gets 300 and scrolls.
void MailCard::fitTop() {
  QWidget* inner = top_->widget();
  const int width = contentsRect().width();
  const int want = inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
  const int most = height() / 2;
  // A header that fits shows whole with no scroll bar (the bar would narrow it and wrap it taller).
  top_->setVerticalScrollBarPolicy(want <= most ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  const int fixed = std::min(want, most);
  // Setting an unchanged height is skipped, because this runs on every layout request of the
  // header and on every resize of the card.
  if (top_->minimumHeight() != fixed || top_->maximumHeight() != fixed) top_->setFixedHeight(fixed);
}

// Only observes: both events go on to their widgets, since the base class does not consume them.
bool MailCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == top_->widget() && event->type() == QEvent::LayoutRequest) fitTop();
  if (watched == body_ && event->type() == QEvent::Resize) clipBody();
  return QWidget::eventFilter(watched, event);
}

void MailCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The header takes what it needs, at most half the card; the body clips to the card's lower corners.
  fitTop();
}

void MailCard::clipBody() {
  QPainterPath clip;
  const QRectF area(0, 0, body_->width(), body_->height());
  // The rectangle starts 40 above the body, more than the corner radius of 27, so the upper
  // corners end at -13 and the body's top edge stays straight. The radius is that of the card's
  // outline, 28, less the one pixel margin.
  clip.addRoundedRect(area.adjusted(0, -40, 0, 0), 27, 27);
  // Only the rounded bottom: the rest of the path lies above the body, where a mask would hide the header.
  body_->setMask(QRegion(clip.toFillPolygon().toPolygon()) & QRegion(body_->rect()));
}

void MailCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const AppPalette& p = AppPalette::of(this);
  // The key carries both colours the callback paints with, so a theme with other colours gets a
  // key of its own.
  drawCachedSurface(painter, QStringLiteral("mail-card|%1|%2").arg(p.card.rgba()).arg(p.hairline.rgba()), size(),
                    [&](QPainter& d) {
                      d.setPen(QPen(p.hairline, 1));
                      d.setBrush(p.card);
                      d.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
                    });
  // QRect::bottom() is the last row inside the rectangle. With the header area at y 1 and 240 high
  // it is 240, so the line goes to row 241, where the divider widget keeps the space free.
  const int y = top_->geometry().bottom() + 1;
  painter.fillRect(QRect(1, y, width() - 2, 1), p.hairline);
}

// ---- MailHeader

MailHeader::MailHeader(const MailView& mail, std::function<void()> onThread, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mail-header"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* subject = new PaletteText(mailTitle(mail.subject), {dmSans(21, 500, -0.4), role(&AppPalette::ink), 1.15, 2}, this);
  subject->setObjectName(QStringLiteral("mail-subject"));
  column->addWidget(subject);
  column->addSpacing(14);

  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  row->addWidget(new InitialAvatar(mail.senderName(), 38, std::nullopt, std::nullopt, this), 0, Qt::AlignTop);
  auto* who = new QVBoxLayout();
  who->setSpacing(2);
  const QString name = nameOf(mail.from);
  auto* sender = text(name, 15, 600, &AppPalette::ink, 2, this);
  sender->setObjectName(QStringLiteral("mail-sender"));
  who->addWidget(sender);
  const QString address = mail.senderAddress();
  // A sender without a display name has the address as its name already, and a second line would
  // show it twice.
  if (!address.isEmpty() && address != name) {
    auto* line = text(address, 13, 400, &AppPalette::muted, 1, this);
    line->setObjectName(QStringLiteral("mail-sender-address"));
    who->addWidget(line);
  }
  row->addLayout(who, 1);
  if (mail.at) {
    auto* when = text(dateTimeLabel(*mail.at), 12, 400, &AppPalette::muted, 1, this);
    when->setObjectName(QStringLiteral("mail-date"));
    row->addSpacing(-4);  // 8 from the sender column
    row->addWidget(when, 0, Qt::AlignTop);
  }
  column->addLayout(row);
  column->addSpacing(10);
  auto* to = text(QStringLiteral("To ") + mail.to, 13, 400, &AppPalette::muted, 2, this);
  to->setObjectName(QStringLiteral("mail-to"));
  column->addWidget(to);
  if (!mail.cc.isEmpty()) {
    auto* cc = text(QStringLiteral("Cc ") + mail.cc, 13, 400, &AppPalette::muted, 2, this);
    cc->setObjectName(QStringLiteral("mail-cc"));
    column->addWidget(cc);
  }
  // The thread button appears only for a mail that is not the first of its thread, so onThread
  // goes unused for the others.
  if (mail.hasEarlier()) {
    column->addSpacing(12);
    auto* chip = new ChipPill(QStringLiteral("Emails in this thread"), false, std::move(onThread),
                              new IconGlyph(QStringLiteral("forum_outlined"), role(&AppPalette::ink), 16), 13, this);
    chip->setObjectName(QStringLiteral("mail-thread-chip"));
    column->addWidget(chip, 0, Qt::AlignLeft);
  }
}

// ---- MailImagesNote

MailImagesNote::MailImagesNote(std::function<void()> onShowImages, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mail-images-note"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 10, 10);
  row->setSpacing(10);
  row->addWidget(new IconGlyph(QStringLiteral("hide_image_outlined"), role(&AppPalette::muted), 18, this), 0,
                 Qt::AlignVCenter);
  auto* words = new PaletteText(QStringLiteral("Images are off, so the sender can't see you opened this."),
                                {dmSans(12.5), role(&AppPalette::muted), 1.35, 3}, this);
  row->addWidget(words, 1);
  auto* show = new ChipPill(QStringLiteral("Show images"), false, std::move(onShowImages), nullptr, 13, this);
  show->setObjectName(QStringLiteral("mail-show-images"));
  row->addWidget(show, 0, Qt::AlignVCenter);
}

void MailImagesNote::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.secondary);
  painter.drawRoundedRect(QRectF(rect()), 18, 18);
}

// ---- MailFiles

QString mailFileLabel(const MailFile& file) {
  // The limit is tested before the size is formatted: 2'097'152 bytes read "2.0 MB" after the
  // name, 20'971'521 bytes read "too large". An unknown or zero size leaves the name alone.
  const QString size = file.tooLarge() ? QStringLiteral("too large") : fileSize(file.size);
  return size.isEmpty() ? file.name : file.name + QStringLiteral(" · ") + size;
}

// The one list of what may be done with a file. tapped() fills its menu from it and run() checks
// against it, so an action added here also needs its branch in run().
QStringList MailFiles::actionsFor(const MailFile& file) {
  if (file.tooLarge()) return {};
  return MailFileOpener::offersOpen(file) ? QStringList{kOpen, kSaveAs} : QStringList{kSaveAs};
}

MailFiles::MailFiles(std::shared_ptr<const MailView> mail, QWidget* parent) : QWidget(parent), mail_(std::move(mail)) {
  setObjectName(QStringLiteral("mail-files"));
  setAttribute(Qt::WA_TranslucentBackground);
  // No strip to swipe on a desktop: the chips wrap, each whole up to its widest.
  auto* row = new FlowLayout(this, 8, 8);
  row->setContentsMargins(20, 0, 20, 0);
  QWidget* strip = this;
  for (const MailFile& file : mail_->files) {
    auto* icon = new IconGlyph(FileKind::iconFor(file.mime.value_or(QString())), role(&AppPalette::ink), 16);
    // Created without a callback of its own, because the click handler connected below needs the
    // finished chip to place the menu.
    auto* chip = new ChipPill(mailFileLabel(file), false, {}, icon, 13, strip);
    // run() finds the chip again by this name when it has a failure to show.
    chip->setObjectName(chipKey(file.id));
    chip->setMaximumWidth(240);
    chip->setEnabled(!file.tooLarge());
    chip->setAccessibleName(file.name + (file.tooLarge() ? QStringLiteral(", too large to open") : QString()));
    // The file is captured by value, as the loop's reference ends with its turn.
    connect(chip, &QAbstractButton::clicked, this, [this, file, chip] { tapped(file, chip); });
    row->addWidget(chip);
  }
}

// Ignores a tap while the same file is still being opened or saved, so no menu is offered for an
// action that open() and saveAs() would drop.
void MailFiles::tapped(const MailFile& file, QWidget* chip) {
  Container* c = Container::find(this);
  if (!c || file.tooLarge() || c->read(mailFileOpenerProvider)->busy(file.id)) return;
  // The desktop's share sheet: the actions, in a menu at the chip.
  QMenu menu(chip);
  for (const QString& action : actionsFor(file)) menu.addAction(action);
  // Opens at the lower left corner of the chip and waits for the choice; null means the menu was
  // closed without one.
  QAction* chosen = menu.exec(chip->mapToGlobal(QPoint(0, chip->height())));
  if (chosen) run(file, chosen->text());
}

// Carries out one of the texts from actionsFor(). A text that is not offered for this file, or a
// widget without a container, ends the call with nothing done.
void MailFiles::run(const MailFile& file, const QString& action) {
  Container* c = Container::find(this);
  if (!c || !actionsFor(file).contains(action)) return;
  std::shared_ptr<MailFileOpener> opener = c->read(mailFileOpenerProvider);
  std::optional<QString> target;
  if (action == kSaveAs) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Falls back to the home folder when the download folder is not known or does not exist.
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    // Drops the 12 hex digits and the dash, so 0123456789ab-report.pdf is suggested as report.pdf.
    // The replaced separators and the length limit of mailTempName() remain in the suggestion.
    const QString suggested = folder + QLatin1Char('/') + mailTempName(file.id, file.name).mid(13);
    target = QFileDialog::getSaveFileName(window(), QStringLiteral("Save as"), suggested);
    // An empty path means the dialog was cancelled.
    if (target->isEmpty()) return;
  }
  // Has no captures on purpose of lifetime: parameters are copied into the coroutine's frame,
  // while captures would live in this local lambda and be gone once run() returns with the
  // download still under way.
  auto work = [](std::shared_ptr<MailFileOpener> opener, MailView mail, MailFile file, std::optional<QString> target,
                 QPointer<QWidget> where) -> QCoro::Task<> {
    try {
      // A target is present only for saving, so it also tells which of the two calls to make.
      QCoro::Task<> task = target ? opener->saveAs(mail, file, *target) : opener->open(mail, file);
      co_await std::move(task);
    } catch (...) {
      debugLog(QStringLiteral("[mail] attachment ") + file.id + QStringLiteral(": ") + errorText(std::current_exception()));
      // The download goes on when the screen is closed; the message then has no place to appear
      // and only the log line remains.
      if (where) showMessage(where, MailFileOpener::failedText());
    }
  };
  QCoro::Task<> working = work(opener, *mail_, file, target, QPointer<QWidget>(findChild<QWidget*>(chipKey(file.id))));
  fireAndLog(std::move(working), QStringLiteral("[mail] attachment"));
}

// ---- MailRefused

std::optional<QString> MailRefused::codeOf(std::exception_ptr error) {
  // Rethrows the stored error to learn its type. A null pointer or an error that is not an
  // ApiException has no code and gives nullopt.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.code();
  } catch (...) {
  }
  return std::nullopt;
}

MailRefused::MailRefused(std::exception_ptr error, std::function<void()> retry, std::function<void()> linkGmail,
                         std::function<void()> openInGmail, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("mail-refused"));
  setAttribute(Qt::WA_TranslucentBackground);
  const std::optional<QString> code = codeOf(error);
  // Trying again is offered for errors without a server code and for a failed read. For other
  // codes the ErrorView gets an empty callback.
  const bool retries = !code || *code == QLatin1String("mail_read_failed");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 0, 20, 0);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new ErrorView(error, retries ? std::move(retry) : std::function<void()>(), this));
  column->addSpacing(4);
  PillOptions options;
  options.expand = false;
  options.height = 48;
  options.fontSize = 15;
  QWidget* pill = nullptr;
  // An error without a code compares unequal here, so it gets the Gmail button like the remaining
  // codes.
  if (code == QLatin1String("mail_not_linked")) {
    pill = new InkPill(QStringLiteral("Link Gmail"), std::move(linkGmail), options, this);
    pill->setObjectName(QStringLiteral("mail-link-gmail"));
  } else {
    options.icon = QStringLiteral("open_in_new");
    pill = new OutlinePill(QStringLiteral("Open in Gmail"), std::move(openInGmail), options, this);
    pill->setObjectName(QStringLiteral("mail-open-in-gmail"));
  }
  column->addWidget(pill, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// ---- the thread sheet

QCoro::Task<> showMailThreadSheet(QWidget* context, Router* router, std::shared_ptr<const MailView> mail) {
  Container* c = Container::find(context);
  if (!c) co_return;
  Container& container = *c;
  // The builder stays in this coroutine's frame until the sheet's task ends, and it makes the
  // content with the container found from the context. A context without a container opens no
  // sheet.
  auto build = [&container, router, mail] { return new ThreadSheetContent(container, router, mail); };
  co_await showVembaSheet(context, build);
}

// ---- MailScreen

MailScreen::MailScreen(Container& container, Router* router, QString id, std::optional<QString> mailbox, QWidget* parent)
    : QWidget(parent),
      router_(router),
      request_{std::move(id), false, std::move(mailbox)},
      watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("mail-screen"));
  setAttribute(Qt::WA_TranslucentBackground);
  MenuVisibility::set(this, false);
  // Binds the container to this widget; MailFiles and openInGmail() look theirs up from the widget
  // they run in.
  container.attachTo(this);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 12, 0, 0);
  column_->setSpacing(0);
  // Adds the header before the spacing, which makes it the first item of the column. The requested
  // mailbox serves as subtitle until the mail itself names one.
  setSubtitle(request_.mailbox.value_or(QString()));
  column_->addSpacing(16);
  // The paper colour depends on the theme; showMail() compares it and builds the page anew when it
  // differs.
  onThemeChange(this, [this] { watcher_.scheduleRebuild(); });
  // Comes last, since rebuild() adds its content to the column below the header.
  watcher_.rebuildNow();
}

// Builds a new header for a changed subtitle and returns early for the same one, so repeated
// rebuilds leave the header alone.
void MailScreen::setSubtitle(const QString& mailbox) {
  if (header_ && mailbox == subtitle_) return;
  subtitle_ = mailbox;
  PageHeaderOptions options;
  options.subtitle = mailbox;
  options.titleSize = 18;
  auto* holder = new QWidget(this);
  holder->setAttribute(Qt::WA_TranslucentBackground);
  auto* pad = new QHBoxLayout(holder);
  pad->setContentsMargins(20, 0, 20, 0);
  pad->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Email"), options, holder));
  if (header_) {
    // Puts the new header in the old one's place, above the spacing and the content.
    column_->replaceWidget(header_, holder);
    header_->deleteLater();
  } else {
    column_->addWidget(holder);
  }
  header_ = holder;
}

// Chooses the content from the entry of the present request. Fresh data wins, then an error, then
// the last mail read; the loading view is left for the time before there is anything else to show.
void MailScreen::rebuild() {
  const AsyncValue<MailOpened> opened = watcher_.watch(mailOpenedProvider(request_));
  if (opened.isData()) {
    last_ = opened.value();
    // Remembers which image setting this mail was read with. request_ may move on while last_ is
    // still on screen, and bodyFor() must build the document that belongs to last_.
    lastImages_ = request_.images;
    showMail(*last_);
  } else if (opened.hasError()) {
    // Exception pointers compare by object, so the same failure reported again keeps its page, and
    // a new failure gets a new one.
    if (shown_ == Shown::refused && shownError_ == opened.error()) return;
    shownError_ = opened.error();
    Container* c = &watcher_.container();
    const MailRequest request = request_;
    present(new MailRefused(
             opened.error(), [c, request] { c->invalidate(mailOpenedProvider(request)); }, [this] { linkGmail(); },
             [this] { openInGmail(); }, this),
         Shown::refused);
  } else if (last_) {
    // After "Show images" the new request has no data yet. The mail stays visible with its old
    // body, while the note about images is already gone.
    showMail(*last_);
  } else if (shown_ != Shown::refused && shown_ != Shown::loading) {
    // Not shown over a refusal: after a retry the refused page stays until the new attempt has
    // ended.
    present(new LoadingView(this), Shown::loading);
  }
}

// Swaps the content below the header. The new content must be complete by now, because a body view
// it reuses has to have left the old content before that one is deleted.
void MailScreen::present(QWidget* content, Shown kind) {
  if (content_) {
    // A body the new content did not take goes with the old one.
    if (body_ && content_->isAncestorOf(body_)) body_ = nullptr;
    column_->removeWidget(content_);
    // Deleted later, since a button inside the old content may have led to this call.
    content_->deleteLater();
  }
  content_ = content;
  shown_ = kind;
  // The stretch lets the content fill the height the header leaves.
  column_->addWidget(content_, 1);
}

// Returns the body view or a note in its place. tooLarge is set only when the finished document
// exceeds what the engine takes; a mail that the server marked as too large shows the note alone.
QWidget* MailScreen::bodyFor(const MailView& mail, bool* tooLarge) {
  *tooLarge = false;
  if (mail.tooLarge) return note(QStringLiteral("This email is too large to show here."), this);
  if (mail.html.isEmpty()) return note(QStringLiteral("This email has no text."), this);
  const QColor paper = mailPaper(this);
  // Has to be made just as mailBodyProvider makes it, since the comparison below is on the whole
  // text. Any difference would load the body again on each new page.
  const QString document = mailDocument(mail.html, lastImages_, cssColor(paper));
  if (!LockedWebView::fits(document)) {
    *tooLarge = true;
    return note(QStringLiteral("This email is too large to show here."), this);
  }
  // The mail, the image setting or the paper colour changes the document; without such a change
  // the view in place is used again and keeps what it has loaded.
  if (body_ && body_->document() == document) return body_;
  QPointer<MailScreen> self(this);
  auto onLink = [self](QUrl url) {
    if (self) fireAndLog(openUrlFrom(self, url.toString()), QStringLiteral("[mail] link"));
  };
  QWidget* built = watcher_.read(mailBodyProvider)(mail.html, lastImages_, paper, onLink, this);
  // The provider may build some other kind of widget. Such a body is shown but not remembered, so
  // the next page gets a new one.
  if (auto* frame = qobject_cast<MailBodyFrame*>(built)) body_ = frame;
  return built;
}

void MailScreen::showMail(const MailOpened& opened) {
  const MailView& mail = *opened.mail;
  // Follows the request and not the mail shown, so the note goes as soon as the user asks for
  // images.
  const bool noteShown = mail.remoteImages > 0 && !request_.images;
  const QColor paper = mailPaper(this);
  setSubtitle(mail.mailbox);
  // The mail is compared by address, not by content. A rebuild that changes neither mail, note nor
  // paper ends here and leaves the page as it is.
  if (shown_ == Shown::mail && shownMail_ == &mail && shownNote_ == noteShown && shownPaper_ == paper) return;
  shownMail_ = &mail;
  shownNote_ = noteShown;
  shownPaper_ = paper;

  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("mail-view"));
  page->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(0);

  auto* header = new QWidget(page);
  header->setAttribute(Qt::WA_TranslucentBackground);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(0);
  // The sheet is given this same object, because mailThreadProvider finds its members by the
  // pointer; a copy of the mail would start a second fetch.
  std::shared_ptr<const MailView> shared = opened.mail;
  QPointer<MailScreen> self(this);
  headerColumn->addWidget(new MailHeader(mail, [self, shared] {
    if (self) fireAndLog(showMailThreadSheet(self, self->router_, shared), QStringLiteral("[mail] thread sheet"));
  }, header));
  if (noteShown) {
    headerColumn->addSpacing(14);
    headerColumn->addWidget(new MailImagesNote([this] { showImages(); }, header));
  }

  bool tooLarge = false;
  QWidget* body = bodyFor(mail, &tooLarge);
  QWidget* bodyHolder = body;
  if (tooLarge) {
    // The engine cannot take a document this long: the note, and the way to read it in Gmail.
    auto* box = new QWidget(page);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 24);
    // The note takes the free height, which puts the button at the foot of the card.
    boxColumn->addWidget(body, 1);
    PillOptions options;
    options.expand = false;
    options.icon = QStringLiteral("open_in_new");
    auto* gmail = new OutlinePill(QStringLiteral("Open in Gmail"), [this] { openInGmail(); }, options, box);
    gmail->setObjectName(QStringLiteral("mail-open-in-gmail"));
    boxColumn->addWidget(gmail, 0, Qt::AlignHCenter);
    bodyHolder = box;
  }
  auto* cardRow = new QHBoxLayout();
  cardRow->setContentsMargins(20, 0, 20, 0);
  // The card adopts the header and the body, and with that a reused body leaves the old page.
  cardRow->addWidget(new MailCard(header, bodyHolder, page));
  column->addLayout(cardRow, 1);
  if (!mail.files.isEmpty()) {
    column->addSpacing(12);
    column->addWidget(new MailFiles(shared, page));
  }
  // Has to follow the building of the card, so that present() finds a reused body outside the
  // content it deletes.
  present(page, Shown::mail);
}

// Works in one direction: once images are on for this screen they stay on. The changed request
// names another member of mailOpenedProvider, so the scheduled rebuild fetches the mail again.
void MailScreen::showImages() {
  if (request_.images) return;
  request_.images = true;
  watcher_.scheduleRebuild();
}

// Goes by the request and not by the mail, because the refused page offers this too when no mail
// was read. Without a container or an opener nothing happens.
void MailScreen::openInGmail() {
  Container* c = Container::find(this);
  UrlOpener opener = c ? c->read(gmailOpenerProvider) : UrlOpener();
  if (opener) fireAndLog(opener(this, gmailMessageAddress(request_.id, request_.mailbox)), QStringLiteral("[mail] gmail"));
}

void MailScreen::linkGmail() { openAppPage(router_, watcher_.container(), QStringLiteral("gmail"), AppEntry::mail); }

}  // namespace vemba
#include "moc_mail_screen.cpp"
