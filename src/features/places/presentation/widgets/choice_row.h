#pragma once

#include <QAbstractButton>
#include <QString>

namespace vemba {

class VembaLoader;

// A tappable row of a sheet: a leading icon (a Material name) or emoji, a one-line title over an optional
// one-line subtitle (both cut with an ellipsis), and at the right a small loader while busy, else a check
// mark while selected. Enter and Space tap it; a busy row does not take taps.
class ChoiceRow : public QAbstractButton {
  Q_OBJECT
public:
  struct Leading {
    QString icon;   // a Material icon, or
    QString emoji;  // an emoji drawn as text
  };

  ChoiceRow(Leading leading, QString title, QString subtitle, QWidget* parent = nullptr);

  QString title() const { return title_; }
  QString subtitle() const { return subtitle_; }
  void setSubtitle(const QString& subtitle);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isBusy() const { return busy_; }
  void setBusy(bool busy);
  // A row that takes no taps for a while, without the loader of a busy one.
  void setTakesTaps(bool takes);
  // Drawn as under the pointer (the keyboard's highlight in a list of suggestions).
  void setHighlighted(bool highlighted);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool hitButton(const QPoint& position) const override { return tappable() && QAbstractButton::hitButton(position); }

private:
  void describe();
  bool tappable() const { return takesTaps_ && !busy_; }

  Leading leading_;
  QString title_;
  QString subtitle_;
  bool selected_ = false;
  bool busy_ = false;
  bool highlighted_ = false;
  bool takesTaps_ = true;
  VembaLoader* loader_ = nullptr;
};

}  // namespace vemba
