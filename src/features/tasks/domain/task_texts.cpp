/*
 * Puts a browser task into short sentences for the user. Activity lines and task steps each become
 * a Narration: addresses are shortened to site names, element numbers dropped, and the result cut
 * at a word. The timeline then places a task's told steps after each activity line whose goal
 * matches the task's. Besides this, the wording of a question decides what kind of answer is asked
 * for. The functions keep no state beyond constant texts and patterns, so the order of calls does
 * not matter.
 */
#include "features/tasks/domain/task_texts.h"

#include <QRegularExpression>

#include <initializer_list>

#include "core/text/readable_text.h"

namespace vemba {

namespace {

using Re = QRegularExpression;

const QString kEllipsis = QStringLiteral("…");
const QString kDots = QStringLiteral("...");

bool oneOf(const QString& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text == QLatin1String(w)) return true;
  return false;
}

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text.contains(QLatin1String(w))) return true;
  return false;
}

// Expects lower case. "going back" and "pressing a key" count as browsing but have no sentence of
// their own in narrateActivity, so they go through its last branch.
bool isBrowsingKind(const QString& k) {
  return oneOf(k, {"browsing", "browser task", "looking at the page", "looking at the screen", "clicking", "typing",
                   "choosing an option", "scrolling", "going back", "pressing a key", "signing in"});
}

bool isGoalKind(const QString& k) { return k == u"browsing" || k == u"browser task"; }

QString chopTrailingSpace(QString text) {
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

// Every web address becomes the name of its site.
QString shortenUrls(const QString& text) {
  // The match ends before a blank, comma, semicolon or closing bracket, so the punctuation after
  // an address stays in the sentence.
  static const Re address(QStringLiteral("https?://[^\\s,;)]+"), Re::CaseInsensitiveOption);
  if (!text.contains(QLatin1String("://"))) return text;
  QString out;
  qsizetype from = 0;
  for (auto it = address.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    out += QStringView(text).mid(from, match.capturedStart() - from);
    const auto host = hostOf(match.captured());
    // An address that yields no host is put back as it was.
    out += host ? siteName(*host) : match.captured();
    from = match.capturedEnd();
  }
  out += QStringView(text).mid(from);
  return out;
}

// The page's element numbers mean nothing to the user.
QString withoutRefs(const QString& text) {
  static const Re bracketed(QStringLiteral("\\[\\s*\\d+\\s*\\]"));
  static const Re element(QStringLiteral("\\belement\\s+\\d+"), Re::CaseInsensitiveOption);
  // A "#" inside a word is left alone: "#7" goes at the start or after a blank, "item#7" stays.
  static const Re hashed(QStringLiteral("(^|(?<=\\s))#\\d+"));
  static const Re spaces(QStringLiteral("\\s{2,}"));
  QString out = text;
  if (out.contains(QLatin1Char('['))) out.remove(bracketed);
  out.remove(element);
  if (out.contains(QLatin1Char('#'))) out.replace(hashed, QStringLiteral(" "));
  // Runs last because the removals leave gaps: "Click [12] #7 Buy" ends as "Click Buy".
  out.replace(spaces, QStringLiteral(" "));
  return out.trimmed();
}

bool isQuoteMark(QChar c) { return c == u'"' || c == u'“' || c == u'”'; }

// Marks already around the text are stripped first, so they do not double up with the ones added
// here.
QString quote(const QString& text) {
  QString inner = shortenUrls(text).trimmed();
  qsizetype start = 0;
  qsizetype end = inner.size();
  while (start < end && isQuoteMark(inner.at(start))) ++start;
  while (end > start && isQuoteMark(inner.at(end - 1))) --end;
  inner = trimAtWord(inner.mid(start, end - start), false, 60);
  return QStringLiteral("“") + inner + QStringLiteral("”");
}

// Takes what stands between the first two straight quotes: textbox "City = Pune" gives City =
// Pune. A missing or unclosed quote, or a blank label, gives none.
std::optional<QString> labelOf(const std::optional<QString>& target) {
  if (!target) return std::nullopt;
  const qsizetype open = target->indexOf(QLatin1Char('"'));
  if (open < 0) return std::nullopt;
  const qsizetype close = target->indexOf(QLatin1Char('"'), open + 1);
  if (close < 0) return std::nullopt;
  const QString label = target->mid(open + 1, close - open - 1).trimmed();
  if (label.isEmpty()) return std::nullopt;
  return label;
}

std::optional<QString> bareLabel(const QString& label) {
  static const Re state(QStringLiteral("\\s*\\((filled|empty|required|selected)\\)$"), Re::CaseInsensitiveOption);
  static const Re ellipsis(QStringLiteral("[\\s,]*(\\.\\.\\.|…)$"));
  QString out = label.trimmed();
  // The state goes before the ellipsis, since both patterns are tied to the end: "City...
  // (required)" becomes "City..." and then "City". The other way round the dots would stay.
  out.remove(state);
  out.remove(ellipsis);
  out = out.trimmed();
  if (out.isEmpty()) return std::nullopt;
  return out;
}

bool looksLikeUrl(const QString& text) {
  static const Re bare(QStringLiteral("^(www\\.)?[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+(/\\S*)?$"));
  const QString t = text.trimmed();
  // Any blank inside rules out an address, so a sentence that merely mentions a site is still a
  // sentence.
  if (t.contains(QLatin1Char(' '))) return false;
  if (t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
      t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
    return true;
  return bare.match(t).hasMatch();
}

struct Split {
  QString kind;
  std::optional<QString> detail;
};

Split split(const QString& text, const std::optional<QString>& title) {
  // With a title the whole text is the detail, even if it contains " · ". Without one, "Clicking ·
  // Buy" splits into "Clicking" and "Buy", and text without the separator has no detail.
  if (title && !title->trimmed().isEmpty()) return {title->trimmed(), text.trimmed()};
  const qsizetype at = text.indexOf(QStringLiteral(" · "));
  if (at >= 0) return {text.left(at).trimmed(), text.mid(at + 3).trimmed()};
  return {text.trimmed(), std::nullopt};
}

// The sentence as it reads on screen: readableTitle wins where it changes it.
QString readable(const QString& sentence) {
  const QString shown = readableTitle(sentence);
  return shown == sentence ? sentence : shown;
}

}  // namespace

QString trimAtWord(const QString& text, bool cut, int max) {
  QString out = text.simplified();
  // A long text already ending in an ellipsis is taken as cut earlier, perhaps inside a word, so
  // it goes through the same clean-up. A shorter one keeps its ending.
  if (out.size() >= 60 && (out.endsWith(kEllipsis) || out.endsWith(kDots))) {
    out.chop(out.endsWith(kEllipsis) ? kEllipsis.size() : kDots.size());
    out = chopTrailingSpace(out);
    cut = true;
  }
  if (out.size() > max) {
    out.truncate(max);
    cut = true;
  }
  if (!cut) return out;
  // The last word may be a fragment, so it is dropped: with max 10, "Book a table" is cut to "Book
  // a tab" and ends as "Book a…". A single long word has no blank to cut at and keeps its
  // fragment. The added ellipsis is not counted in max.
  const qsizetype space = out.lastIndexOf(QLatin1Char(' '));
  if (space > 0) out.truncate(space);
  static const QString trailing = QStringLiteral(",;:·-–—(");
  while (!out.isEmpty() && (out.back().isSpace() || trailing.contains(out.back()))) out.chop(1);
  return out + kEllipsis;
}

bool isCallOutcome(const std::optional<QString>& title, const QString& text) {
  return title && title->startsWith(QStringLiteral("Call with ")) && !text.startsWith(QStringLiteral("Message from "));
}

std::optional<QString> taskGoalOf(const QString& text, const std::optional<QString>& title) {
  const Split s = split(text, title);
  // An address as detail names a page being opened, not a goal: "Browsing · Book a table" gives a
  // goal, "Browsing · example.com" gives none.
  if (!isGoalKind(s.kind.toLower()) || !s.detail || s.detail->isEmpty() || looksLikeUrl(*s.detail))
    return std::nullopt;
  return s.detail;
}

// Builds a sentence from the action code, the target's label and the site, then lets the server's
// narration replace it. A step without an action is told only when it is about an approval.
std::optional<Narration> narrateTaskStep(const std::optional<QString>& action, const std::optional<QString>& detail,
                                         const std::optional<QString>& narration,
                                         const std::optional<QString>& target, const std::optional<QString>& url) {
  const std::optional<QString> host = hostOf(url);
  const QString site = host ? siteName(*host) : QStringLiteral("the page");
  const std::optional<QString> label = labelOf(target);
  QString field;
  std::optional<QString> value;
  if (label) {
    // A label "City = Pune" splits at the first " = " into the field "City" and the value "Pune";
    // without the sign the whole label is the field.
    const qsizetype eq = label->indexOf(QStringLiteral(" = "));
    field = eq >= 0 ? label->left(eq) : *label;
    if (eq >= 0) value = label->mid(eq + 3).trimmed();
  }
  const std::optional<QString> bare = label ? bareLabel(field) : std::nullopt;
  const bool pressEnter = target && target->contains(QLatin1String("press Enter"));
  // Cleaned before it is tested, so a narration made up of element numbers alone counts as
  // missing.
  const QString said = withoutRefs(narration.value_or(QString()));

  QString sentence;
  const QString act = action.value_or(QString()).trimmed();
  if (!act.isEmpty()) {
    // Returns before the narration is looked at, so a closing step adds no line even when the
    // server gave it a sentence.
    if (act == u"done") return std::nullopt;
    if (act == u"scroll_down") {
      sentence = QStringLiteral("Scrolling down");
    } else if (act == u"scroll_up") {
      sentence = QStringLiteral("Scrolling up");
    } else if (act == u"back") {
      sentence = QStringLiteral("Going back");
    } else {
      // Drops the element number from the code: "click_e12" is handled as "click". A code without
      // that ending is used whole.
      static const Re numbered(QStringLiteral("^([a-z_]+)_e\\d+$"));
      const auto m = numbered.match(act);
      const QString code = m.hasMatch() ? m.captured(1) : act;
      const std::optional<QString> ql = bare ? std::optional(quote(*bare)) : std::nullopt;
      // An empty value, as in "City = ", counts as none, so the wording falls back to the label or
      // the site.
      const std::optional<QString> qv = value && !value->isEmpty() ? std::optional(quote(*value)) : std::nullopt;
      const auto with = [](const char* lead, const std::optional<QString>& part, const QString& otherwise) {
        return part ? QString::fromUtf8(lead) + *part : otherwise;
      };
      if (code == u"click") {
        sentence = with("Clicking ", ql, QStringLiteral("Clicking on ") + site);
      } else if (code == u"submit") {
        // The checks run from most to least telling. A typed value wins, so "Search = shoes" gives
        // Searching for “shoes”. Pressing Enter in a field whose label contains "search" names the
        // site, and Enter elsewhere names the field.
        if (qv)
          sentence = QStringLiteral("Searching for ") + *qv;
        else if (pressEnter && bare && bare->contains(QLatin1String("search"), Qt::CaseInsensitive))
          sentence = QStringLiteral("Searching ") + site;
        else if (pressEnter)
          sentence = with("Pressing Enter in ", ql, QStringLiteral("Pressing Enter"));
        else
          sentence = with("Submitting ", ql, QStringLiteral("Submitting the form"));
      } else if (code == u"type") {
        sentence = qv ? QStringLiteral("Typing ") + *qv : with("Filling in ", ql, QStringLiteral("Filling in a field"));
      } else if (code == u"search") {
        sentence = with("Searching for ", qv, QStringLiteral("Searching ") + site);
      } else if (code == u"select") {
        sentence = with("Choosing ", ql, QStringLiteral("Choosing an option"));
      } else if (code == u"fill_login") {
        // From here on neither label nor value enters the sentence, so what was filled in for a
        // login or a code is not repeated by it.
        sentence = QStringLiteral("Signing in to ") + site;
      } else if (code == u"type_code") {
        sentence = QStringLiteral("Entering the code you gave");
      } else if (code == u"ask_code") {
        sentence = QStringLiteral("Asking you for the code");
      } else if (code == u"ask_password") {
        sentence = QStringLiteral("Asking you for your password");
      } else if (code == u"ask_captcha") {
        sentence = QStringLiteral("Asking you to read the captcha");
      } else {
        sentence = QStringLiteral("Working on ") + site;
      }
    }
    // The server's own sentence says it better.
    if (!said.isEmpty()) sentence = shortenUrls(said);
  } else {
    // The stem "approv" covers "approve", "approval" and "approved"; other steps without an action
    // give no line.
    if (!detail || !detail->toLower().contains(QLatin1String("approv"))) return std::nullopt;
    sentence = said.isEmpty() ? QStringLiteral("Asking you before it goes ahead") : shortenUrls(said);
  }
  const QString text = readable(trimAtWord(sentence));
  if (text.isEmpty()) return std::nullopt;
  return Narration{text, host, true};
}

std::optional<Narration> narrateTaskStep(const TaskStep& step) {
  return narrateTaskStep(step.action, step.detail, step.narration, step.target, step.url);
}

// Splits the line into kind and detail, then words it by kind: a titled sentence stands alone, a
// goal is shown as itself, known kinds get fixed wording, and the rest keep their own.
Narration narrateActivity(const QString& text, const std::optional<QString>& title) {
  const Split s = split(text, title);
  const QString k = s.kind.toLower();
  const QString d = s.detail ? withoutRefs(*s.detail).trimmed() : QString();
  const bool hasDetail = !d.isEmpty();
  // Kept apart from urlDetail because a text can look like an address and still have no host, such
  // as a scheme with nothing after it.
  const std::optional<QString> host = hasDetail && looksLikeUrl(d) ? hostOf(d) : std::nullopt;
  const bool urlDetail = hasDetail && looksLikeUrl(d);
  const bool browsing = isBrowsingKind(k);
  const bool hasTitle = title && !title->trimmed().isEmpty();

  Narration out{QString(), std::nullopt, browsing};
  if (hasTitle && hasDetail && !urlDetail && !isGoalKind(k)) {
    out.text = trimAtWord(shortenUrls(d));
  } else if (isGoalKind(k)) {
    if (host) {
      out = {QStringLiteral("Opening ") + siteName(*host), host, browsing};
    } else if (hasDetail) {
      // Without a title, a goal of 80 characters or more is treated as cut short, so its last word
      // goes. The raw detail is measured, since dropping element numbers makes d shorter.
      out.text = trimAtWord(shortenUrls(d), !hasTitle && s.detail->size() >= 80);
      out.browsing = true;
    } else {
      out.text = QStringLiteral("Browsing");
    }
  } else {
    QString sentence;
    if (k == u"reading a page") {
      sentence = !hasDetail ? QStringLiteral("Reading")
                 : host     ? QStringLiteral("Reading ") + siteName(*host)
                            : QStringLiteral("Reading ") + shortenUrls(d);
      out.host = host;
    } else if (k == u"looking at the page" || k == u"looking at the screen") {
      sentence = QStringLiteral("Looking at the page");
    } else if (k == u"clicking") {
      sentence = hasDetail ? QStringLiteral("Clicking ") + quote(d) : QStringLiteral("Clicking on the page");
    } else if (k == u"typing") {
      sentence = hasDetail ? QStringLiteral("Typing ") + quote(d) : QStringLiteral("Typing");
    } else if (k == u"choosing an option") {
      sentence = hasDetail ? QStringLiteral("Choosing ") + quote(d) : QStringLiteral("Choosing an option");
    } else if (k == u"scrolling") {
      sentence = QStringLiteral("Scrolling the page");
    } else if (k == u"signing in") {
      // Asks hostOf directly because the detail may be a plain name: "github.com" and "GitHub"
      // both read as "Signing in to GitHub", but the first alone sets a host.
      const auto signedHost = hasDetail ? hostOf(d) : std::nullopt;
      sentence = hasDetail ? QStringLiteral("Signing in to ") + siteName(signedHost.value_or(d))
                           : QStringLiteral("Signing in");
      out.host = signedHost;
    } else if (k == u"searching the web") {
      sentence = hasDetail ? QStringLiteral("Searching for ") + quote(d) : QStringLiteral("Searching the web");
    } else {
      // Unknown kinds are shown from s.kind, not the lowered k, to keep their capitals.
      if (!hasDetail)
        sentence = shortenUrls(withoutRefs(s.kind)).trimmed();
      else if (host)
        sentence = s.kind + QLatin1Char(' ') + siteName(*host);
      else
        sentence = s.kind + QStringLiteral(" · ") + shortenUrls(d);
      out.host = host;
    }
    out.text = trimAtWord(sentence);
  }
  out.text = readable(out.text);
  // Callers can rely on a line that is not empty, even for blank input.
  if (out.text.isEmpty()) out.text = QStringLiteral("Working on it");
  return out;
}

QString narrateStatus(const QString& activity) { return narrateActivity(activity).text; }

bool sameGoal(const QString& activityGoal, const QString& taskGoal) {
  static const Re other(QStringLiteral("[^a-z0-9]+"));
  const auto norm = [](const QString& text) {
    QString out = text.toLower();
    out.replace(kEllipsis, QStringLiteral(" "));
    // Everything but ASCII letters and digits becomes a blank, so a goal written wholly in another
    // script ends up empty and matches nothing.
    out.replace(other, QStringLiteral(" "));
    return out.trimmed();
  };
  QString goal = norm(activityGoal);
  const QString task = norm(taskGoal);
  if (goal.isEmpty() || task.isEmpty()) return false;
  // The activity's copy may be cut off inside its last word.
  const qsizetype space = goal.lastIndexOf(QLatin1Char(' '));
  // "Book a table for tw…" shrinks to "book a table for", which starts the task's "book a table
  // for two". A whole last word is dropped as well, so goals differing only there still match; a
  // one-word goal is kept.
  if (space > 0) goal.truncate(space);
  return task.startsWith(goal);
}

ToldLine tellLine(const ActivityLine& line) {
  return {narrateActivity(line.text, line.title), taskGoalOf(line.text, line.title)};
}

QList<TimelineEntry> tellSteps(const TaskSnapshot& snapshot) {
  QList<TimelineEntry> out;
  for (const TaskStep& step : snapshot.steps)
    if (auto told = narrateTaskStep(step)) out.append({std::move(*told), step.error && !step.error->isEmpty()});
  return out;
}

QList<TimelineEntry> joinTimeline(const QList<ToldLine>& lines, const std::optional<TaskSnapshot>& snapshot,
                                  const QList<TimelineEntry>& steps) {
  QList<TimelineEntry> out;
  const auto add = [&out](const TimelineEntry& entry) {
    // Drops a repeat of the entry just before it. A failed entry is added regardless, and a
    // success worded the same right after it is dropped, so the failure stays visible.
    if (!out.isEmpty() && !entry.failed && out.back().narration.text == entry.narration.text &&
        out.back().narration.host == entry.narration.host)
      return;
    out.append(entry);
  };
  for (const ToldLine& line : lines) {
    add({line.narration, false});
    // The steps follow each line with a matching goal, so two such lines both get them. They must
    // come from this same snapshot, as its goal decides the match.
    if (snapshot && line.goal && sameGoal(*line.goal, snapshot->task.goal))
      for (const TimelineEntry& step : steps) add(step);
  }
  return out;
}

QList<TimelineEntry> timelineEntries(const QList<ActivityLine>& lines, const std::optional<TaskSnapshot>& snapshot) {
  QList<ToldLine> told;
  told.reserve(lines.size());
  for (const ActivityLine& line : lines) told.append(tellLine(line));
  return joinTimeline(told, snapshot, snapshot ? tellSteps(*snapshot) : QList<TimelineEntry>());
}

// The order of the checks matters, since one question can fit several kinds. Up to the password
// check the wording decides alone; `secret` settles what is left.
AnswerKind answerKindFor(const QString& question, bool secret) {
  const QString q = question.toLower();
  if (q.contains(QLatin1String("captcha"))) return AnswerKind::text;
  // Comes before the code and password checks: "What is your pin code?" would otherwise match the
  // word "pin" below and ask for a password.
  if (containsAny(q, {"promo", "coupon", "discount", "referral", "voucher", "pin code", "postal", "zip", "qr code"}))
    return AnswerKind::text;
  if (containsAny(q, {"otp", "one-time", "one time", "verification code", "security code", "confirmation code",
                      "login code", "2fa", "two-factor"}))
    return AnswerKind::code;
  // "code" alone is too vague, so a sign of delivery is needed too: "Enter the code we sent" is a
  // code.
  if (q.contains(QLatin1String("code")) &&
      containsAny(q, {"sms", "text message", "sent", "texted", "email", "phone"}))
    return AnswerKind::code;
  // Matched as a whole word, since "shipping" contains the same letters.
  static const Re pin(QStringLiteral("\\bpin\\b"));
  if (containsAny(q, {"password", "passcode", "cvv"}) || pin.match(q).hasMatch()) return AnswerKind::password;
  if (!secret) return AnswerKind::text;
  if (containsAny(q, {"card", "expiry", "expiration", "mm/yy"})) return AnswerKind::cardDetails;
  return AnswerKind::password;
}

}  // namespace vemba
