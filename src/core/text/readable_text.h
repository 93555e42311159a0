#pragma once

#include <optional>

#include <QRegularExpression>
#include <QString>

#include "core/text/readable_detail.h"

namespace vemba {

// Every text from the server or a tool passes through these before it is shown: JSON becomes
// labelled rows, internal ids and tool slugs disappear, reference numbers stay. None of them
// fails; text that needs no change comes back exactly as given.

// Multi-line readable text; absent or empty input gives "".
QString readableText(const std::optional<QString>& text);
// One line (titles, toasts, error sentences): the lines of readableText joined by " · ".
QString readableTitle(const std::optional<QString>& text);
// Cleans one prose line; with `reference` only internal ids are removed (reference numbers stay).
QString readableLine(const QString& line, bool reference = false);

// Labelled rows and free lines for a two-column view.
ReadableDetail readableDetail(const std::optional<QString>& text);
// An assistant reply rendered as markdown, with embedded or fenced JSON as bullet rows.
QString readableMarkdown(const QString& text);
// Markdown stripped to plain text for one-line previews.
QString plainMarkdown(const QString& text);
// Every markdown link replaced by its link text.
QString withPlainLinks(const QString& text);
// [text](target): group 1 the link text, group 2 the target (no white space).
const QRegularExpression& markdownLink();

// The label shown for a JSON key ("to_recipients" gives "To", "customer_upi_id" "Customer UPI ID").
QString humanizeKey(const QString& key);
// Keys whose entries are never shown (cursors, tokens, internal ids).
bool isPlumbingKey(const QString& key);
// Keys whose values are reference numbers and must survive id stripping.
bool isReferenceKey(const QString& key);
// Display name of a connected toolkit ("googlecalendar" gives "Google Calendar").
QString toolkitName(const QString& slug);

}  // namespace vemba
