/*
 * Turns an approval's title, detail and page address into the question, note, host and task put to
 * the user. With an action given, the title is asked as it stands; otherwise it is tried against
 * patterns in a fixed order: the approve and press forms, then any title that comes with a task
 * id, then the forms about the browser. The first match returns, so moving a pattern changes which
 * titles reach the ones below it. A title that passes none of these tests gives no approval.
 */
#include "features/tasks/domain/browser_approval.h"

#include <QRegularExpression>
#include <QStringList>

#include "features/tasks/domain/site_names.h"

namespace vemba {

namespace {

using Rx = QRegularExpression;

const QString kNothingUntilYes = QStringLiteral("Nothing happens until you say yes.");
const QString kNothingSent = QStringLiteral("Nothing is sent until you say yes.");

// The detail's lines without the user's own rules, joined.
QString approvalNote(const std::optional<QString>& detail) {
  QStringList kept;
  if (detail)
    for (const QString& raw : detail->split(QLatin1Char('\n'))) {
      const QString line = raw.trimmed();
      // The lines "Total 40", "Your rule: ask first" and "Window seat" give "Total 40 Window
      // seat"; when nothing is left, the fixed note stands in.
      if (line.isEmpty() || line.startsWith(QStringLiteral("Your rule:"))) continue;
      kept.append(line);
    }
  return kept.isEmpty() ? kNothingUntilYes : kept.join(QLatin1Char(' '));
}

std::optional<QString> readyTask(const std::optional<QString>& detail) {
  if (!detail) return std::nullopt;
  // Matches anywhere in the detail and takes straight or curly quotes, but the case must fit and
  // the name cannot span lines. From: The browser task “Book a table” is ready, it captures Book a
  // table.
  static const Rx ready(QStringLiteral("The browser task\\s*[“\"](.+?)[”\"]\\s*is ready"));
  const auto match = ready.match(*detail);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

QString asQuestion(const QString& text) {
  for (const QChar end : {u'?', u'.', u'!', u'…'})
    if (text.endsWith(end)) return text;
  return text + QLatin1Char('?');
}

QString sentenceCase(const QString& text) {
  // Text all in capitals is changed, "PLACE ORDER" to "Place order", while "Buy now" stays. The
  // toLower test leaves text without letters, such as "123", alone.
  if (text.isEmpty() || text != text.toUpper() || text == text.toLower()) return text;
  const QString lower = text.toLower();
  return lower.left(1).toUpper() + lower.mid(1);
}

bool isActionVerb(const QString& word) {
  static const char* const kVerbs[] = {
      "add",     "apply",   "book",   "buy",      "cancel",   "checkout", "complete",  "confirm", "continue", "delete",
      "donate",  "make",    "order",  "pay",      "place",    "post",     "proceed",   "publish", "purchase", "register",
      "remove",  "rent",    "reserve", "send",    "share",    "sign",     "subscribe", "submit",  "transfer", "upgrade"};
  for (const char* verb : kVerbs)
    if (word == QLatin1String(verb)) return true;
  return false;
}

QString siteOf(const std::optional<QString>& host, const QString& without) { return host ? siteName(*host) : without; }

// Words a press as a question. A label that starts with an action verb becomes the question
// itself, "Pay now on Shop?"; another is quoted, as in: Press “Details” on Shop? With submit set,
// that opens with Submit instead. The site text is siteLabel if given, else the host's name, else
// left out.
BrowserApproval pressApproval(const QString& label, const std::optional<QString>& host, const std::optional<QString>& siteLabel = {},
                      bool submit = false, const std::optional<QString>& task = {}) {
  const QString l = sentenceCase(label.trimmed());
  const std::optional<QString> site = siteLabel ? siteLabel : host ? std::optional(siteName(*host)) : std::nullopt;
  const QString on = site ? QStringLiteral(" on ") + *site : QString();
  static const Rx blanks(QStringLiteral("\\s+"));
  const QString first = l.split(blanks, Qt::SkipEmptyParts).value(0).toLower();
  QString question;
  if (isActionVerb(first))
    question = l + on + QLatin1Char('?');
  else
    question = (submit ? QStringLiteral("Submit “") : QStringLiteral("Press “")) + l + QStringLiteral("”") + on + QLatin1Char('?');
  return {question, QStringLiteral("Vemba is ready to press “") + l + QStringLiteral("”") + on + QStringLiteral(". ") + kNothingSent,
          host, task};
}

BrowserApproval formApproval(const std::optional<QString>& host) {
  return {QStringLiteral("Submit the form") + (host ? QStringLiteral(" on ") + siteName(*host) : QString()) +
              QLatin1Char('?'),
          kNothingSent, host, std::nullopt};
}

BrowserApproval signInOn(const QString& site, const QString& label, const std::optional<QString>& host) {
  return {QStringLiteral("Sign in on ") + site + QLatin1Char('?'), QStringLiteral("Vemba will press “") + label + QStringLiteral("” to sign in."),
          host, std::nullopt};
}

}  // namespace

std::optional<BrowserApproval> browserApproval(const std::optional<BrowserActionTarget>& action,
                                               const std::optional<QString>& pageAddress,
                                               const std::optional<QString>& detail,
                                               const std::optional<QString>& taskId, const QString& title) {
  const QString t = title.trimmed();
  const std::optional<QString> addressHost = hostOf(pageAddress);

  if (action) {
    // A bare name ("localhost") is no address for hostOf, yet it is the action's host.
    std::optional<QString> host;
    // The action's own host comes first, then that of its url; the page address counts when
    // neither gives one.
    if (!action->host.isEmpty()) host = hostOf(action->host).value_or(action->host);
    if (!host) host = hostOf(action->url);
    if (!host) host = addressHost;
    return BrowserApproval{asQuestion(t), approvalNote(detail), host, readyTask(detail)};
  }

  static const Rx::PatternOptions anyCase = Rx::CaseInsensitiveOption;
  // The lazy label ends at the first closing quote followed by "on" and one last word, so quotes
  // inside the label survive.
  static const Rx approve(QStringLiteral("^Approve:\\s*(press|submit)\\s*[“\"](.+?)[”\"]\\s*on\\s+(\\S+)\\s*$"), anyCase);
  if (const auto m = approve.match(t); m.hasMatch()) {
    std::optional<QString> host = hostOf(m.captured(3));
    if (!host) host = addressHost;
    return pressApproval(m.captured(2), host, std::nullopt, m.captured(1).toLower() == QLatin1String("submit"), readyTask(detail));
  }
  // The optional mark at the end keeps a closing full stop or question mark out of the site text,
  // which may be several words here, unlike in the approve form.
  static const Rx pressOn(QStringLiteral("^(Press|Submit)\\s+[“\"](.+?)[”\"](\\s+to sign in)?\\s+on\\s+(.+?)[.?]?$"), anyCase);
  if (const auto m = pressOn.match(t); m.hasMatch()) {
    const QString siteText = m.captured(4).trimmed();
    const std::optional<QString> named = hostOf(siteText);
    const std::optional<QString> host = named ? named : addressHost;
    const QString siteLabel = named ? siteName(siteText) : siteText;
    if (m.hasCaptured(3)) return signInOn(siteLabel, m.captured(2), host);
    return pressApproval(m.captured(2), host, siteLabel, m.captured(1).toLower() == QLatin1String("submit"));
  }
  // Tested before the browser forms, so a title with a task id is asked as written. The detail is
  // used whole here, "Your rule:" lines included, unlike in approvalNote.
  if (taskId && !taskId->isEmpty()) {
    const QString note = detail && !detail->trimmed().isEmpty() ? detail->trimmed() : kNothingUntilYes;
    return BrowserApproval{asQuestion(t), note, addressHost, std::nullopt};
  }

  static const Rx inItsBrowser(QStringLiteral("in its browser\\s*$"), anyCase);
  const QString lower = t.toLower();
  // Past this test a title ends in "in its browser" or has one of these two openings; the patterns
  // below count on that.
  if (!inItsBrowser.match(t).hasMatch() && !lower.startsWith(QStringLiteral("sign in to ")) &&
      !lower.startsWith(QStringLiteral("do a web task in its browser")))
    return std::nullopt;

  static const Rx click(QStringLiteral("^Click\\s*[\"“](.+?)[\"”](\\s+to sign in)?\\s+in its browser$"), anyCase);
  if (const auto m = click.match(t); m.hasMatch()) {
    if (m.hasCaptured(2)) return signInOn(siteOf(addressHost, QStringLiteral("the site")), m.captured(1), addressHost);
    return pressApproval(m.captured(1), addressHost);
  }
  // Not tied to the start of the title, so words before it are allowed and dropped: Type “milk”
  // and press Enter to submit (“Search”) in its browser leads to Submit “Search”. Without a label
  // the question is about the form as a whole.
  static const Rx enter(QStringLiteral("(?:press Enter to submit)\\s*(?:\\(\\s*[“\"](.+?)[”\"]\\s*\\)|the form|the focused "
                                       "field)\\s+in its browser$"),
                        anyCase);
  if (const auto m = enter.match(t); m.hasMatch())
    return m.hasCaptured(1) ? pressApproval(m.captured(1), addressHost, std::nullopt, true) : formApproval(addressHost);
  static const Rx open(QStringLiteral("^Open\\s+(.+?)\\s+in its browser$"), anyCase);
  if (const auto m = open.match(t); m.hasMatch()) {
    // The host is that of the address to open, not of the current page; text that is no address is
    // shown as written, with no host.
    const std::optional<QString> h = hostOf(m.captured(1));
    return BrowserApproval{QStringLiteral("Open ") + (h ? siteName(*h) : m.captured(1)) + QLatin1Char('?'),
                           QStringLiteral("Vemba will open it in its browser."), h, std::nullopt};
  }
  static const Rx saved(QStringLiteral("^Sign in to\\s+(\\S+)\\s+with the user's saved password$"), anyCase);
  if (const auto m = saved.match(t); m.hasMatch()) {
    const QString s = hostOf(m.captured(1)).value_or(m.captured(1));
    return BrowserApproval{QStringLiteral("Sign in to ") + siteName(s) + QStringLiteral(" with your saved password?"),
                           QStringLiteral("Vemba types it in for you; it never sees the password."), s, std::nullopt};
  }
  static const Rx webTask(QStringLiteral("^Do a web task in its browser:\\s*(.+)$"), anyCase);
  // The prefix test also takes titles the pattern misses, such as one with a line break in its
  // description; these get the same question but no task.
  if (const auto m = webTask.match(t); m.hasMatch() || lower.startsWith(QStringLiteral("do a web task"))) {
    return BrowserApproval{QStringLiteral("Go ahead and browse for this?"),
                           QStringLiteral("Vemba will use its browser and ask you before it books or pays."), std::nullopt,
                           m.hasMatch() ? std::optional(m.captured(1).trimmed()) : std::nullopt};
  }
  static const Rx pressKey(QStringLiteral("^Press\\s+(\\w+)\\s+in its browser$"), anyCase);
  if (const auto m = pressKey.match(t); m.hasMatch())
    return BrowserApproval{QStringLiteral("Press ") + m.captured(1) + QStringLiteral(" on ") +
                               siteOf(addressHost, QStringLiteral("the page")) + QLatin1Char('?'),
                           QStringLiteral("Vemba is waiting for your go-ahead."), addressHost, std::nullopt};

  static const Rx trailing(QStringLiteral("\\s+in its browser$"), anyCase);
  // What no pattern took ends here: "Scroll down in its browser" becomes "Scroll down" plus the
  // site's name, or plain "Scroll down?" without a page address.
  QString question = t;
  question.remove(trailing);
  if (addressHost) question += QStringLiteral(" on ") + siteName(*addressHost);
  return BrowserApproval{question + QLatin1Char('?'), kNothingUntilYes, addressHost, std::nullopt};
}

}  // namespace vemba
