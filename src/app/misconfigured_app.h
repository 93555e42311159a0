#pragma once

#include <QString>
#include <QWidget>

namespace vemba {

// The only view of a build whose configuration is inconsistent: "Vemba isn’t set up right" above
// the reason. Nothing else of the app is started behind it.
class MisconfiguredApp : public QWidget {
  Q_OBJECT

public:
  explicit MisconfiguredApp(QString error, QWidget* parent = nullptr);

  const QString& error() const { return error_; }

private:
  QString error_;
};

}  // namespace vemba
