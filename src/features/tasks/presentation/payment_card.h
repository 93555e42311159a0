#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

#include "features/browser/domain/browser_frame.h"
#include "features/conversations/domain/message_card.h"
#include "features/tasks/domain/payment_request.h"

namespace vemba {

class Container;
class VembaFrameImage;

// The page's own QR code as the browser captured it: the frame fitted whole in a white box, "Tap to
// zoom"; a click or Enter opens it full screen ("Payment QR", closed by its button or Escape).
class PaymentQrFrame : public QAbstractButton {
  Q_OBJECT
public:
  PaymentQrFrame(Container& container, BrowserFrame frame, int height, QWidget* parent = nullptr);
  // The full page, over the window; nullptr without an overlay layer.
  QWidget* open();
  VembaFrameImage* image() const { return image_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  Container& container_;
  BrowserFrame frame_;
  VembaFrameImage* image_ = nullptr;
  QWidget* pill_ = nullptr;
};

// How to pay: the UPI block for a readable UPI request, else the page's QR frame, else a note that
// nothing was found to pay with.
class PaymentBlock : public QWidget {
  Q_OBJECT
public:
  enum class Form { upi, qrFrame, noCode };
  PaymentBlock(Container* container, const PaymentRequest& payment, QWidget* parent = nullptr);
  Form form() const { return form_; }

private:
  Form form_ = Form::noCode;
};

// A browser task's payment handed to the user: what to pay and how, "I've paid" and "Don't pay" while
// it waits, and how it ended once settled. A payment through the Link wallet is the Link pay card.
namespace payment_card {

using Answer = std::function<void(QString answer)>;

QWidget* build(const MessageCard& card, Answer onAnswer, bool busy, Container* container, QWidget* parent = nullptr);

// The card's title, or "Pay <total> on <site>" / "Pay on <site>".
QString title(const MessageCard& card);
// The settled card's sentence (first match wins).
QString outcome(const MessageCard& card);

}  // namespace payment_card

}  // namespace vemba
