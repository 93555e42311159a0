/*
 * Shows a single static page with a fixed title and the given reason, and sets up its own locale,
 * window title and theme rather than relying on other start-up code.
 */
#include "app/misconfigured_app.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "core/design/theme_animator.h"
#include "core/design/theme_mode.h"

namespace vemba {

MisconfiguredApp::MisconfiguredApp(QString error, QWidget* parent) : QWidget(parent), error_(std::move(error)) {
  setObjectName(QStringLiteral("misconfigured-app"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setWindowTitle(QStringLiteral("Vemba"));
  ThemeAnimator::instance().apply(themeFor(ThemeMode::system));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->setSpacing(12);
  // This stretch and the one at the end share the spare height and keep both texts in the middle.
  layout->addStretch();

  auto* title = new QLabel(QStringLiteral("Vemba isn\u2019t set up right"), this);
  title->setObjectName(QStringLiteral("misconfigured-title"));
  QFont font = title->font();
  font.setPixelSize(22);
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  layout->addWidget(title);

  // The parameter was moved into error_ and may now be empty, so the label reads the member.
  auto* message = new QLabel(error_, this);
  message->setObjectName(QStringLiteral("misconfigured-message"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  // Angle brackets in the reason are shown as written, not read as markup.
  message->setTextFormat(Qt::PlainText);
  layout->addWidget(message);

  layout->addStretch();
}

}  // namespace vemba
#include "moc_misconfigured_app.cpp"
