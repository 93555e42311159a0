#pragma once

#include <initializer_list>
#include <iterator>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vemba {

// One labelled row of a readable value ("To", "ann@example.com").
struct ReadableRow {
  QString label;
  QString value;
  bool operator==(const ReadableRow&) const = default;
};

// Lines kept one after another in a single string: a broken reply can give hundreds of thousands of short
// lines, and a string of its own for each costs far more than reading them.
class ReadableLines {
public:
  ReadableLines() = default;
  ReadableLines(std::initializer_list<QString> lines);
  explicit ReadableLines(const QStringList& lines);

  qsizetype size() const { return ends_.size(); }
  bool isEmpty() const { return ends_.isEmpty(); }
  QStringView at(qsizetype i) const {
    const qsizetype start = i == 0 ? 0 : ends_.at(i - 1);
    return QStringView(text_).sliced(start, ends_.at(i) - start);
  }
  QStringView operator[](qsizetype i) const { return at(i); }
  QStringList toList() const;

  ReadableLines& operator+=(QStringView line);
  ReadableLines& operator+=(const ReadableLines& other);
  ReadableLines& operator+=(ReadableLines&& other);
  void reserve(qsizetype lines, qsizetype characters);
  // Gives back what reserve() took beyond what is used, when that is most of it.
  void squeeze();

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = QStringView;
    using difference_type = qsizetype;
    using pointer = void;
    using reference = QStringView;
    const_iterator() = default;
    const_iterator(const ReadableLines* lines, qsizetype i) : lines_(lines), i_(i) {}
    QStringView operator*() const { return lines_->at(i_); }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++i_;
      return was;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

  private:
    const ReadableLines* lines_ = nullptr;
    qsizetype i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  bool operator==(const ReadableLines& other) const { return ends_ == other.ends_ && text_ == other.text_; }
  friend bool operator==(const ReadableLines& lines, const QStringList& list);

private:
  QString text_;            // the lines, without separators
  QList<qsizetype> ends_;   // where each line ends in text_
};

// The readable form of a structured value: free lines and labelled rows, both in order.
struct ReadableDetail {
  ReadableLines lines;
  QList<ReadableRow> rows;
  bool operator==(const ReadableDetail&) const = default;
};

}  // namespace vemba

// Rows are moved, not copied, when a list of them grows.
Q_DECLARE_TYPEINFO(vemba::ReadableRow, Q_RELOCATABLE_TYPE);
