#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace vemba {

// A pill-shaped search field with a search icon; reports every edit.
class SearchPill : public QWidget {
  Q_OBJECT
public:
  SearchPill(const QString& hint, std::function<void(const QString&)> onChanged, const QString& fieldKey = {},
             bool autofocus = false, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QLineEdit* field_;
  bool autofocus_;
};

}  // namespace vemba
