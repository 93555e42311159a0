#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace vemba {

// The "I understand" percentage over its bar.
class UnderstandingMeter : public QWidget {
  Q_OBJECT
public:
  UnderstandingMeter(int value, QString caption, QString label, QWidget* parent = nullptr);
  // The value shown: clamped to 0..100.
  int shownValue() const { return value_; }
  QString valueText() const { return QString::number(value_) + u'%'; }
  // The ink fill's width for a bar of `barWidth`.
  qreal fillWidth(qreal barWidth) const { return barWidth * value_ / 100.0; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int value_;
  QString caption_;
  QString label_;
};

// Where deliveries go: emoji, label and area.
struct PlaceLabel {
  QString emoji;
  QString label;
  std::optional<QString> area;
  bool operator==(const PlaceLabel&) const = default;
};

// The compact bar naming the delivery place, with the live-location toggle at its right.
class DeliveringToBar : public QWidget {
  Q_OBJECT
public:
  DeliveringToBar(bool live, bool locating, std::optional<PlaceLabel> place, std::function<void()> onTap,
                  std::function<void()> onLive, QWidget* parent = nullptr);
  // "Add a place", or the emoji and label (the area follows after " · ").
  QString placeText() const;
  bool isWide() const { return width() >= 300; }
  QSize sizeHint() const override { return {360, 34}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool live_;
  bool locating_;
  std::optional<PlaceLabel> place_;
  QAbstractButton* placeButton_;
  QAbstractButton* liveButton_;
};

// The checkbox offer to keep a site's password in the vault; read-only without onChanged.
class KeepInVault : public QWidget {
  Q_OBJECT
public:
  KeepInVault(QString site, bool checked, std::function<void(bool)> onChanged = {}, QWidget* parent = nullptr);
  bool isChecked() const { return checked_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString site_;
  bool checked_;
  std::function<void(bool)> onChanged_;
};

// The one-line vault note under a password form.
class VaultLine : public QWidget {
  Q_OBJECT
public:
  explicit VaultLine(QWidget* parent = nullptr);
};

// The signature line under mail drafts, with the mascot in a dark circle when asked.
class MailSignature : public QWidget {
  Q_OBJECT
public:
  MailSignature(QString text, bool withMascot, QWidget* parent = nullptr);
};

}  // namespace vemba
