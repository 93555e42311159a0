#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace vemba {

// A small round button with one icon and a tooltip that is also its accessible name. Selected, it
// sits on the sunken colour; accented, its icon is in the primary colour.
class IconTap : public QAbstractButton {
  Q_OBJECT
public:
  IconTap(const QString& icon, const QString& tooltip, std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(40, 40); }

  QString icon() const { return icon_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void setAccent(bool accent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString icon_;
  bool selected_ = false;
  bool accent_ = false;
};

}  // namespace vemba
