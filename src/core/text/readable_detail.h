#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vemba {

// One labelled row of a readable value ("To", "ann@example.com").
struct ReadableRow {
  QString label;
  QString value;
  bool operator==(const ReadableRow&) const = default;
};

// The readable form of a structured value: free lines and labelled rows, both in order.
struct ReadableDetail {
  QStringList lines;
  QList<ReadableRow> rows;
  bool operator==(const ReadableDetail&) const = default;
};

}  // namespace vemba

// Rows are moved, not copied, when a list of them grows.
Q_DECLARE_TYPEINFO(vemba::ReadableRow, Q_RELOCATABLE_TYPE);
