#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace vemba {

// The web links of a text, in order of first appearance, each once; trailing punctuation and
// emphasis marks are not part of a link, and a link without a host is dropped.
QList<QUrl> linksIn(const QString& text);
// The chip label of a link: its host, without a leading "www.".
QString linkLabel(const QUrl& url);

}  // namespace vemba
