#pragma once

#include <QString>
#include <QWidget>

#include "core/container/watcher.h"

class QVBoxLayout;

namespace vemba {

// What callers hear, with the account's first name; the notes in the danger colour when there is no
// name, and when the user's own number is not saved.
class GreetingPreview : public QWidget {
  Q_OBJECT
public:
  GreetingPreview(Container& container, bool phoneSaved, QWidget* parent = nullptr);
  void setPhoneSaved(bool saved);
  // The first word of a name; empty for none.
  static QString firstName(const QString& name);
  static QString greeting(const QString& firstName);

private:
  void rebuild();

  Watcher watcher_;
  bool phoneSaved_;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace vemba
