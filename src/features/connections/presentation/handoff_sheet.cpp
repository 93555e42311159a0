/*
 * Lets the user check a call or message to a connection in a sheet, then hands it to another
 * application or copies it for use on a phone. runHandoff() leads: it turns away blocked contacts,
 * finds out whether the computer can open the address, and waits for showHandoffSheet().
 * HandoffSheet closes its modal route with a HandoffChoice, which comes back inside a QVariant. A
 * copy ends there; an opening goes on through run and is logged only after the launcher reports
 * success.
 */
#include "features/connections/presentation/handoff_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/clock.h"
#include "core/ui/modal_route.h"
#include "core/widgets/color_role.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/connections/domain/connection_rules.h"
#include "features/connections/presentation/connections_notifier.h"
#include "features/invites/data/invite_api.h"

// Lets a HandoffChoice travel in the QVariant between finish() and showHandoffSheet(). The macro
// has to stand outside the namespace and ahead of those uses.
Q_DECLARE_METATYPE(vemba::HandoffChoice)

namespace vemba {

namespace {

QString openLabel(ConnectionChannel channel) {
  switch (channel) {
    case ConnectionChannel::call: return QStringLiteral("Open phone");
    case ConnectionChannel::sms: return QStringLiteral("Open SMS");
    case ConnectionChannel::whatsapp: break;
  }
  return QStringLiteral("Open WhatsApp");
}

QString noHandlerNote(ConnectionChannel channel) {
  // Covers calls and texts only: runHandoff() leaves canOpen true for WhatsApp, so it doesn't
  // bring that channel here.
  return channel == ConnectionChannel::call
             ? QStringLiteral("This computer has no app for phone calls, so Vemba can't open one. Copy the number "
                              "and call from your phone.")
             : QStringLiteral("This computer has no app for text messages, so Vemba can't open one. Copy the number "
                              "and message, and send it from your phone.");
}

QString dialable(const QString& number) {
  QString out;
  // Keeps plus signs and the digits 0 to 9, wherever they stand: "+91 (0)12-34" becomes
  // "+9101234". Digits of other scripts are dropped too, which QChar::isDigit() would let in.
  for (QChar c : number)
    if (c == u'+' || (c >= u'0' && c <= u'9')) out.append(c);
  return out;
}

}  // namespace

HandoffSheet::HandoffSheet(const Connection& connection, ConnectionChannel channel, const QString& message,
                           bool canOpen, QWidget* parent)
    : QWidget(parent), channel_(channel), canOpen_(canOpen) {
  setObjectName(QStringLiteral("handoff-sheet"));
  const QString& name = connection.draft.name;
  const bool call = channel == ConnectionChannel::call;
  const QString label = ConnectionChannels::label(channel);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PaletteText((call ? QStringLiteral("Call ") : QStringLiteral("Message ")) + name,
                                    {pageTitleStyle(this, 24).font(), role(&AppPalette::ink), 1.2, 2}, this));
  column->addWidget(verticalGap(4, this));
  column->addWidget(new PaletteText(label + QStringLiteral(" · ") + numberFor(connection, channel),
                                    {dmSans(14), role(&AppPalette::muted), 1.3, 1}, this));
  column->addWidget(verticalGap(16, this));
  // A call has no words to edit, so it gets no field and choice() leaves its message empty.
  if (!call) {
    VembaField::Options options;
    options.label = QStringLiteral("Message");
    options.hint = QStringLiteral("Hi ") + name + QStringLiteral(", …");
    options.minLines = 3;
    options.maxLines = 6;
    options.key = QStringLiteral("handoff-message");
    message_ = new VembaField(options, this);
    message_->setText(message);
    message_->editor()->setAccessibleName(QStringLiteral("Message"));
    column->addWidget(message_);
    column->addWidget(verticalGap(12, this));
  }
  // A number without its country code would reach another country through click-to-chat.
  if (canOpen && needsCountryCode(connection, channel)) {
    column->addWidget(new QuietNote(QStringLiteral("This number has no country code, so WhatsApp can't tell which "
                                                   "country it is in. Add the code (like +91); a call or an SMS "
                                                   "from your phone works without it."),
                                    Qt::AlignLeft, this));
    column->addWidget(verticalGap(8, this));
    VembaField::Options code;
    code.label = QStringLiteral("Country code");
    code.hint = QStringLiteral("Like +91");
    code.key = QStringLiteral("handoff-country-code");
    countryCode_ = new VembaField(code, this);
    countryCode_->editor()->setAccessibleName(QStringLiteral("Country code"));
    // Four characters hold a plus and three digits, as in +971.
    if (auto* edit = qobject_cast<QLineEdit*>(countryCode_->editor())) edit->setMaxLength(4);
    column->addWidget(countryCode_);
    column->addWidget(verticalGap(12, this));
  }
  if (!canOpen) {
    column->addWidget(new QuietNote(noHandlerNote(channel), Qt::AlignLeft, this));
  } else {
    column->addWidget(new QuietNote(
        call ? QStringLiteral("Your phone places the call. Vemba doesn't listen or record.")
             : QStringLiteral("Check the words before you send. You send it from ") + label +
                   QStringLiteral("; Vemba only opens it."),
        Qt::AlignLeft, this));
  }
  // Tells the user that the instructions stay private; instructions made of blanks alone don't
  // count.
  if (!call && !connection.draft.instructions.trimmed().isEmpty()) {
    column->addWidget(verticalGap(6, this));
    column->addWidget(
        new QuietNote(QStringLiteral("Your private instructions are not in this message."), Qt::AlignLeft, this));
  }
  column->addWidget(verticalGap(20, this));
  PillOptions pill;
  // The icon, text and object name all follow canOpen, and choice() turns the same flag into copy.
  // They must change together, or the button would say one thing and do another.
  pill.icon = canOpen ? (call ? QStringLiteral("phone") : QStringLiteral("open_in_new")) : QStringLiteral("content_copy");
  auto* open = new InkPill(canOpen ? openLabel(channel)
                                   : (call ? QStringLiteral("Copy number") : QStringLiteral("Copy number and message")),
                           [this] { finish(); }, pill, this);
  open->setObjectName(canOpen ? QStringLiteral("handoff-open") : QStringLiteral("handoff-copy"));
  column->addWidget(open);
}

HandoffChoice HandoffSheet::choice() const {
  HandoffChoice c;
  if (channel_ != ConnectionChannel::call && message_) c.message = message_->text().trimmed();
  // Stays empty when the field wasn't shown, which handoffUri() then gets as the country code.
  if (countryCode_) c.countryCode = countryCode_->text().trimmed();
  c.copy = !canOpen_;
  return c;
}

void HandoffSheet::finish() {
  // Closing the route is what ends the wait in showHandoffSheet(). Outside a modal route the
  // button does nothing.
  if (auto* route = ModalRoute::of(this)) route->close(QVariant::fromValue(choice()));
}

QCoro::Task<std::optional<HandoffChoice>> showHandoffSheet(const QWidget* context, ConnectionChannel channel,
                                                           Connection connection, QString message, bool canOpen) {
  // The factory holds copies, so building the sheet doesn't depend on the caller's objects.
  std::function<QWidget*()> content = [connection, channel, message, canOpen] {
    return new HandoffSheet(connection, channel, message, canOpen);
  };
  const std::optional<QVariant> result = co_await showVembaSheet(context, content);
  // A sheet closed without a choice gives no value, which the caller takes as a cancel.
  if (!result || !result->canConvert<HandoffChoice>()) co_return std::nullopt;
  co_return result->value<HandoffChoice>();
}

QCoro::Task<> runHandoff(QWidget* page, Container& container, Connection connection, ConnectionChannel channel,
                         std::optional<ConnectionActivity> activity, QString message, PageRun run) {
  // The user can leave the page during each wait below, so this pointer is checked after it,
  // before the page is used again.
  QPointer<QWidget> alive(page);
  // Checked before the sheet opens, so a blocked contact gets the reason as a toast and no sheet.
  if (auto block = contactBlock(connection, Clock::current().now())) {
    VembaToast::error(page, *block);
    co_return;
  }
  const QString label = ConnectionChannels::label(channel);
  // Phone calls and texts need an application that takes them; most desktops have none.
  bool canOpen = true;
  std::shared_ptr<UrlLauncher> launcher = container.read(handoffUrlLauncherProvider);
  if (channel != ConnectionChannel::whatsapp) {
    const QString number = dialable(numberFor(connection, channel));
    // With no digits to dial, the probe asks about "tel:0" or "sms:0". The question here is only
    // whether an application takes the scheme; the number itself is checked after the sheet.
    const QUrl probe((channel == ConnectionChannel::call ? QStringLiteral("tel:") : QStringLiteral("sms:")) +
                     (number.isEmpty() ? QStringLiteral("0") : number));
    // No launcher counts as no application, and the sheet then offers to copy instead.
    canOpen = launcher && co_await launcher->canOpen(probe);
    if (!alive) co_return;
  }
  const std::optional<HandoffChoice> choice = co_await showHandoffSheet(page, channel, connection, message, canOpen);
  if (!choice || !alive) co_return;
  if (choice->copy) {
    const QString number = numberFor(connection, channel).trimmed();
    // The copy path doesn't go through handoffUri(), so the number needs its own check here.
    if (!reachable(number)) {
      VembaToast::error(page, QStringLiteral("Add a valid number for ") + label + QStringLiteral(" first."));
      co_return;
    }
    // The number comes first, then a blank line, then the message. A call has no message, so only
    // its number is copied. Nothing is logged on this path, since no hand-off was opened.
    const QString text = choice->message.isEmpty() ? number : number + QStringLiteral("\n\n") + choice->message;
    container.read(clipboardProvider)->setText(text);
    VembaToast::success(page, choice->message.isEmpty() ? QStringLiteral("Number copied.")
                                                        : QStringLiteral("Number and message copied."));
    co_return;
  }
  // Built from the words as the user left them in the sheet, not from the message passed in. No
  // value means that the number can't be turned into an address, and the toast below names what to
  // add.
  const std::optional<QUrl> address = handoffUri(connection, channel, choice->message, choice->countryCode);
  if (!address) {
    VembaToast::error(page, needsCountryCode(connection, channel)
                                ? QStringLiteral("Add the country code to the WhatsApp number first.")
                                : QStringLiteral("Add a valid number for ") + label + QStringLiteral(" first."));
    co_return;
  }
  const HandoffLauncher launch = container.read(handoffLauncherProvider);
  const QString id = connection.id;
  const QString words = choice->message;
  Container* box = &container;
  // Runs as a task of its own that runHandoff() doesn't wait for, so it captures copies instead of
  // references to locals. The container is held by plain pointer and must outlive the task.
  run([alive, launch, address, box, id, activity, channel, words, label]() -> QCoro::Task<> {
    const HandoffLaunch opened = co_await launch(*address);
    // A missing application and a failed opening get the same toast, and neither reaches the log.
    if (opened != HandoffLaunch::opened) {
      if (alive) VembaToast::error(alive, QStringLiteral("Couldn't open ") + label + QStringLiteral("."));
      co_return;
    }
    // There is no check of the page here: the hand-off has happened, so it is logged even if the
    // user has left. The notifier is looked up by the connection's id and doesn't need the page.
    auto detail = box->read(connectionDetailProvider(id).notifier());
    co_await detail->logHandoff(activity, channel, words);
  });
}

}  // namespace vemba
#include "moc_handoff_sheet.cpp"
