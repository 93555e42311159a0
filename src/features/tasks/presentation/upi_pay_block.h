#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <memory>

#include <QCoro/QCoroTask>

#include "features/tasks/domain/upi_request.h"

class QHBoxLayout;
class QScrollArea;

namespace vemba {

class Container;
class PaletteText;

// The request as a QR code (byte mode, level M, the smallest version that holds it): 100 × 100 of
// modules on a white panel, 116 × 116 in all.
class UpiQr : public QWidget {
  Q_OBJECT
public:
  explicit UpiQr(const UpiRequest& request, QWidget* parent = nullptr);
  void setRequest(const UpiRequest& request);
  // The modules, row by row (true: dark); empty when the text cannot be encoded.
  static QList<QList<bool>> codeFor(const UpiRequest& request);
  QSize sizeHint() const override { return QSize(116, 116); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QList<QList<bool>> modules_;
};

// The app's 40 × 40 logo: its packaged picture, else its monogram (a bank for any other app).
class UpiAppLogo : public QWidget {
  Q_OBJECT
public:
  explicit UpiAppLogo(UpiApp app, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(40, 40); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  UpiApp app_;
};

// One app's button: logo, label, "UPI"; read as "Pay with <label>".
class UpiAppTile : public QAbstractButton {
  Q_OBJECT
public:
  UpiAppTile(UpiApp app, QWidget* parent = nullptr);
  static QString keyFor(UpiApp app);
  UpiApp app() const { return app_; }
  QSize sizeHint() const override { return QSize(84, 120); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  UpiApp app_;
};

// How to pay a UPI request: the QR code beside (from 290 px) or above the amount and payee, one tile
// per app the desktop can open (probed one after another), and the note that only the user can pay.
class UpiPayBlock : public QWidget {
  Q_OBJECT
public:
  UpiPayBlock(Container& container, UpiRequest request, QWidget* parent = nullptr);
  ~UpiPayBlock() override;

  void setRequest(const UpiRequest& request);
  const QList<UpiApp>& shown() const { return shown_; }
  bool busy() const { return busy_; }
  bool wide() const;

  static constexpr int kBreakpoint = 290;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QCoro::Task<> findInstalled();
  QCoro::Task<> pay(UpiApp app);
  void fillDetails();
  void fillTiles();
  void place(int width);
  int headerHeight(int width) const;
  // The tiles row: paged on by its edge buttons, each shown while tiles lie beyond its edge.
  void pageTiles(int direction);
  void syncTileScroll();

  Container& container_;
  UpiRequest request_;
  QList<UpiApp> shown_;
  bool busy_ = false;
  int probeRun_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  UpiQr* qr_ = nullptr;
  QWidget* details_ = nullptr;
  PaletteText* caption_ = nullptr;
  PaletteText* payee_ = nullptr;
  PaletteText* address_ = nullptr;
  PaletteText* hint_ = nullptr;
  PaletteText* noApps_ = nullptr;
  QScrollArea* tilesArea_ = nullptr;
  QWidget* tiles_ = nullptr;
  QAbstractButton* earlier_ = nullptr;
  QAbstractButton* later_ = nullptr;
  PaletteText* note_ = nullptr;
};

}  // namespace vemba
