#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace vemba {

// A view shown in an overlay layer. The layer gives it the host's area on every resize; the default
// covers it all (modal barriers), the toast places itself in it.
class OverlayEntry : public QWidget {
  Q_OBJECT

public:
  explicit OverlayEntry(QWidget* parent = nullptr) : QWidget(parent) {}

  virtual void layoutIn(const QRect& area) { setGeometry(area); }
  // Back from the keyboard or the mouse (Escape, Alt+Left, the back button): true when the entry took
  // it (a sheet or the drawer closes), so the page below is not popped.
  virtual bool handleBack() { return false; }
};

// The overlay layer of a window: toast, sheets, dialogs and floating controls live here, above the page
// area. Its entries are children of the host widget kept on top of every other child in insertion order,
// so the page below still gets the mouse wherever no entry lies.
class OverlayLayer : public QObject {
  Q_OBJECT

public:
  // Puts a layer on the host (once; a second call returns the same layer).
  static OverlayLayer* install(QWidget* host);
  // The layer of the nearest enclosing widget that has one, or nullptr.
  static OverlayLayer* of(const QWidget* widget);

  QWidget* host() const { return host_; }
  // Shows the entry on top of all others; the layer takes ownership through the host.
  void insert(OverlayEntry* entry);
  // Takes the entry out of the layer and deletes it (later, so it may call this from its own handlers).
  void remove(OverlayEntry* entry);
  bool contains(const OverlayEntry* entry) const;
  QList<OverlayEntry*> entries() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit OverlayLayer(QWidget* host);
  void restack();

  QWidget* host_;
  QList<QPointer<OverlayEntry>> entries_;
  bool restackQueued_ = false;
};

}  // namespace vemba
