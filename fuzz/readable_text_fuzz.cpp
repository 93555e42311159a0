// libFuzzer target over the readable-text entry points: any input must come back as a string,
// without a crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "core/text/readable_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString readable = vemba::readableText(text);
  const QString title = vemba::readableTitle(text);
  const QString markdown = vemba::readableMarkdown(text);
  const vemba::ReadableDetail detail = vemba::readableDetail(text);
  const QString plain = vemba::plainMarkdown(text);
  // Touch the results so nothing is optimised away.
  volatile qsizetype total =
      readable.size() + title.size() + markdown.size() + plain.size() + detail.lines.size() + detail.rows.size();
  (void)total;
  return 0;
}
