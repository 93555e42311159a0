#include "features/markdown/domain/markdown_reading.h"

#include <QRegularExpression>

#include <utility>

#include "features/markdown/domain/markdown_blocks.h"

namespace vemba {

namespace {

const QRegularExpression& linkedImagePattern() {
  static const QRegularExpression pattern(QStringLiteral("\\[!\\[[^\\]]*\\]\\((\\S+)\\)\\]\\((\\S+)\\)"));
  return pattern;
}

// A linked picture (groups 1 alt, 2 image, 3 target) or a plain one (groups 4 alt, 5 image). A plain
// picture's address may hold balanced parentheses, two deep ("javascript:alert(1)" is all address).
const QRegularExpression& imagePattern() {
  static const QRegularExpression pattern(
      QStringLiteral("\\[!\\[([^\\]]*)\\]\\((\\S+)\\)\\]\\((\\S+)\\)|"
                     "!\\[([^\\]]*)\\]\\(((?:[^()\\s]|\\((?:[^()\\s]|\\([^()\\s]*\\))*\\))+)\\)"));
  return pattern;
}

std::optional<QString> normalisedImage(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || address.isEmpty()) return std::nullopt;
  return url.toString(QUrl::FullyEncoded);
}

// Splits text into runs of plain markdown and runs of quoted lines (without their "> ").
QList<std::pair<QString, bool>> quoteRuns(const QString& text) {
  QList<std::pair<QString, bool>> runs;
  if (!text.contains(QLatin1Char('>'))) return {{text, false}};
  bool fence = false;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"))) fence = !fence;
    const bool quoted = !fence && trimmed.startsWith(QLatin1Char('>'));
    QString content = line;
    if (quoted) {
      content = trimmed.mid(1);
      if (content.startsWith(QLatin1Char(' '))) content = content.mid(1);
    }
    if (runs.isEmpty() || runs.last().second != quoted)
      runs.append({content, quoted});
    else
      runs.last().first += QLatin1Char('\n') + content;
  }
  return runs;
}

// Size and nesting are bounded before anything is laid out: nesting last, as a cut line may start
// with markers.
QStringList boundedPieces(const QStringList& blocks, qsizetype maxChars) {
  QStringList cut = boundedBlocks(blocks, maxChars);
  for (QString& block : cut) block = boundedNesting(block);
  return cut;
}

// The pieces of a stretch of text between pictures.
struct TextPieces {
  QList<MarkdownPiece> pieces;
  QStringList definitions;
  bool startsWithText = false;  // its first run is not a quote, and it gave `pieces.first()`
  bool endsInText = false;      // its last run is not a quote, and it gave `pieces.last()`
  bool quoted = false;          // it has a quote run
};

TextPieces textPieces(const QString& text, qsizetype maxChars) {
  TextPieces out;
  bool firstRun = true;
  for (const auto& [run, quote] : quoteRuns(text)) {
    const bool wasFirst = std::exchange(firstRun, false);
    out.endsInText = false;
    out.quoted = out.quoted || quote;
    if (run.trimmed().isEmpty()) continue;
    if (quote) {
      for (const QString& part : boundedPieces({run}, maxChars))
        out.pieces.append({MarkdownPiece::Kind::quote, {part}, {}, {}, std::nullopt});
      continue;
    }
    QStringList blocks;
    for (const QString& block : markdownBlocks(run))
      (isLinkDefinitions(block) ? out.definitions : blocks).append(block);
    if (blocks.isEmpty()) continue;
    out.pieces.append({MarkdownPiece::Kind::text, boundedPieces(blocks, maxChars), {}, {}, std::nullopt});
    out.endsInText = true;
    if (wasFirst) out.startsWithText = true;
  }
  return out;
}

// `more` after `into`, `more` being the text after a cut: a text run on both sides of the cut is one
// run. `open`: whether `into`'s last piece is a text run that goes on to its end.
void append(QList<MarkdownPiece>& into, bool& open, TextPieces&& more) {
  auto from = more.pieces.begin();
  if (open && more.startsWithText) {
    into.last().blocks += from->blocks;
    ++from;
  }
  into.append(QList<MarkdownPiece>(std::make_move_iterator(from), std::make_move_iterator(more.pieces.end())));
  // Without a quote `more` is one text run: the one that was open, if it gave no piece of its own.
  open = more.endsInText || (open && !more.quoted);
}

qsizetype lineLength(const QString& text, qsizetype at) {
  const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
  return (end < 0 ? text.size() : end) - at;
}

QString tailOf(const QStringList& definitions) {
  // Blocks render one by one; links by reference still find their definitions.
  return definitions.isEmpty() ? QString() : QStringLiteral("\n\n") + definitions.join(QStringLiteral("\n\n"));
}

// Whether the text holds the mark a picture starts with: each "!" found by a search for the one character
// (a streamed text is asked again with every piece, and a search for the pair goes character by character).
bool holdsPictureMark(QStringView text) {
  for (qsizetype at = text.indexOf(u'!'); at >= 0 && at + 1 < text.size(); at = text.indexOf(u'!', at + 1))
    if (text.at(at + 1) == u'[') return true;
  return false;
}

}  // namespace

MarkdownRead readMarkdown(const QString& input, qsizetype maxBlockChars, MarkdownResume resume) {
  MarkdownRead out;
  ReadableProgress progress = std::move(resume.readable);
  out.shown = readableMarkdown(input, progress);
  const QString& shown = out.shown;
  out.resume.readable = std::move(progress);
  out.resume.shown = shown;
  if (holdsPictureMark(shown)) {
    // Pictures are found across the whole text (a wrapped one lends its link to a plain one): read whole.
    for (auto it = linkedImagePattern().globalMatch(shown); it.hasNext();) {
      const auto match = it.next();
      if (auto key = normalisedImage(match.captured(1))) out.linked.insert(*key, QUrl(match.captured(2)));
    }
    QStringList definitions;
    auto addText = [&](const QString& text) {
      TextPieces read = textPieces(text, maxBlockChars);
      out.pieces += std::move(read.pieces);
      definitions += std::move(read.definitions);
    };
    int at = 0;
    for (auto it = imagePattern().globalMatch(shown); it.hasNext();) {
      const auto match = it.next();
      addText(shown.mid(at, match.capturedStart() - at));
      at = match.capturedEnd();
      const bool wrapped = !match.captured(2).isEmpty();
      const QString address = wrapped ? match.captured(2) : match.captured(5);
      std::optional<QUrl> target;
      if (auto key = normalisedImage(address); key && out.linked.contains(*key)) target = out.linked.value(*key);
      out.pieces.append({MarkdownPiece::Kind::image, {}, QUrl(address, QUrl::StrictMode),
                         wrapped ? match.captured(1) : match.captured(4), target});
    }
    addText(shown.mid(at));
    out.tail = tailOf(definitions);
    return out;
  }
  // Text without pictures reads as the text before a cut followed by the text after it (a line after
  // a blank one, outside fences, that starts a block of its own): a text that goes on from the last
  // one reads only what follows its last cut again.
  MarkdownResume& next = out.resume;
  const qsizetype cut = resume.cut;
  const bool goesOn = cut > 0 && cut < shown.size() &&
                      QStringView(shown).left(cut) == QStringView(resume.shown).left(cut) &&
                      startsOwnBlock(QStringView(shown).mid(cut, lineLength(shown, cut)));
  if (!goesOn) {
    // Read whole; the pieces before the last cut are read when the text goes on (most never do).
    TextPieces read = textPieces(shown, maxBlockChars);
    out.pieces = std::move(read.pieces);
    out.tail = tailOf(read.definitions);
    next.cut = lastBlockCut(shown, 0);
    return out;
  }
  next.cut = cut;
  next.headRead = true;
  if (resume.headRead) {
    next.head = std::move(resume.head);
    next.definitions = std::move(resume.definitions);
    next.openRun = resume.openRun;
  } else {
    // Without the line break before the cut: the lines before it are those of the whole.
    TextPieces head = textPieces(shown.left(cut - 1), maxBlockChars);
    next.definitions = std::move(head.definitions);
    append(next.head, next.openRun, std::move(head));
  }
  const qsizetype last = lastBlockCut(shown, cut);
  if (last > cut) {
    TextPieces settled = textPieces(shown.mid(cut, last - 1 - cut), maxBlockChars);
    next.definitions += std::move(settled.definitions);
    append(next.head, next.openRun, std::move(settled));
    next.cut = last;
  }
  TextPieces open = textPieces(shown.mid(next.cut), maxBlockChars);
  out.pieces = next.head;
  bool run = next.openRun;
  out.tail = tailOf(next.definitions + open.definitions);
  append(out.pieces, run, std::move(open));
  return out;
}

}  // namespace vemba
