#pragma once

#include <QStringList>
#include <QWidget>

namespace vemba {

// A glass panel listing short texts, each after a small clay dot.
class DottedList : public QWidget {
  Q_OBJECT
public:
  explicit DottedList(const QStringList& items, QWidget* parent = nullptr);
};

}  // namespace vemba
