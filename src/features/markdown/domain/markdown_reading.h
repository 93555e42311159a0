#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include "core/text/readable_stream.h"

namespace vemba {

// One piece of what an assistant text shows: a run of markdown blocks, a quote, or a picture.
struct MarkdownPiece {
  enum class Kind { text, quote, image } kind = Kind::text;
  QStringList blocks;  // markdown: the blocks of a text run, or the one quote
  QUrl image;
  QString alt;
  std::optional<QUrl> target;
  bool operator==(const MarkdownPiece&) const = default;
};

// Where reading a text that grows at its end picks up again (kept between readings of one text): the
// readable markdown's settled lines, and a line of the shown text where it cuts in two that read as the
// whole does (`head`, the pieces before it, and their link definitions).
struct MarkdownResume {
  ReadableProgress readable;
  QString shown;     // the shown text it was taken from
  qsizetype cut = 0;  // 0: none
  bool headRead = false;  // `head`, `definitions` and `openRun` are read (else read when the text goes on)
  QList<MarkdownPiece> head;
  QStringList definitions;
  bool openRun = false;  // the head's last piece is a text run that the text after the cut goes on with
};

// What a text shows: its readable markdown cut into pieces and bounded blocks (runs on any thread).
struct MarkdownRead {
  QString shown;
  QHash<QString, QUrl> linked;  // image address -> link target, for pictures wrapped in a link
  QList<MarkdownPiece> pieces;
  QString tail;  // follows every block's source: the link definitions of the whole text
  MarkdownResume resume;
};

// Reads `input` whole, or only from where `resume` (the last reading of a text that `input` goes on
// from) had settled: the result is the same. Blocks are cut to about `maxBlockChars`.
MarkdownRead readMarkdown(const QString& input, qsizetype maxBlockChars, MarkdownResume resume = {});

}  // namespace vemba
