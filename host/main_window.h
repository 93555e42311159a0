#pragma once

#include <QMainWindow>
#include <QSize>

#include <optional>

class QScreen;

namespace vemba {

class BundleInfo;

inline constexpr int kContentWidth = 430;
inline constexpr int kMaxContentHeight = 900;
inline constexpr int kHeadlessContentHeight = 860;
inline constexpr QSize kMinimumContentSize{360, 600};

// Width 430; height the screen's available height less 40, at most 900; 860 without a screen.
QSize initialContentSize(std::optional<int> availableHeight);

// The one window of the app. Qt widget sizes are content sizes: the frame is the window manager's.
class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit MainWindow(QWidget* parent = nullptr);

  // Sizes, titles and centres the window on `screen` (nullptr: no screen at all).
  void setUp(QScreen* screen, const BundleInfo& info);
};

}  // namespace vemba
