/*
 * Builds and compares the packed line list: all characters sit in one string, and ends_ holds the
 * offset where each line stops, which is also where the next starts. Appending therefore has to
 * grow both together.
 */
#include "core/text/readable_detail.h"

namespace vemba {

ReadableLines::ReadableLines(std::initializer_list<QString> lines) {
  for (const QString& line : lines) *this += line;
}

ReadableLines::ReadableLines(const QStringList& lines) {
  for (const QString& line : lines) *this += line;
}

QStringList ReadableLines::toList() const {
  QStringList list;
  list.reserve(size());
  for (QStringView line : *this) list += line.toString();
  return list;
}

ReadableLines& ReadableLines::operator+=(QStringView line) {
  text_ += line;
  ends_ += text_.size();
  return *this;
}

ReadableLines& ReadableLines::operator+=(const ReadableLines& other) {
  if (isEmpty()) return *this = other;
  // The other list's ends count from its own start. Adding "c", "de" (ends 1, 3) after "ab" shifts
  // them by 2, to 3 and 5.
  const qsizetype offset = text_.size();
  text_ += other.text_;
  ends_.reserve(ends_.size() + other.ends_.size());
  for (const qsizetype end : other.ends_) ends_ += offset + end;
  return *this;
}

ReadableLines& ReadableLines::operator+=(ReadableLines&& other) {
  if (isEmpty()) return *this = std::move(other);
  return *this += std::as_const(other);
}

void ReadableLines::reserve(qsizetype lines, qsizetype characters) {
  ends_.reserve(lines);
  text_.reserve(characters);
}

void ReadableLines::squeeze() {
  // Shrinking copies the data, so it is done just when over half the space lies idle.
  if (ends_.capacity() > 2 * ends_.size()) ends_.squeeze();
  if (text_.capacity() > 2 * text_.size()) text_.squeeze();
}

bool operator==(const ReadableLines& lines, const QStringList& list) {
  if (lines.size() != list.size()) return false;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (lines.at(i) != list.at(i)) return false;
  }
  return true;
}

}  // namespace vemba
