#pragma once

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>


namespace vemba {

// An outlined stadium chip for a link in a message: its short label, the full address on hover and for
// assistive technology; a click opens the address through the link rules.
class LinkChip : public QAbstractButton {
  Q_OBJECT
public:
  static constexpr int kMaxWidth = 220;
  explicit LinkChip(QUrl url, QWidget* parent = nullptr);
  const QUrl& url() const { return url_; }
  QString label() const { return label_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QUrl url_;
  QString label_;
};

}  // namespace vemba
