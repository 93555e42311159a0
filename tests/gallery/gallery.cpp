/*
 * Gathers shot functions in a registry during static initialisation, then main() draws the chosen
 * ones, light first and dark second, and writes the pictures. main() fixes the platform, time
 * zone, locale and fonts once. For each run it applies the theme, makes a fresh clock and Shot,
 * calls the function and clears what the run left behind. A shot function passes its widgets to
 * sheet() or save(); sheet() ends in save(), which puts the theme in the file name. Shot only
 * records the theme: main() must have applied it before the function runs.
 */
#include "gallery/gallery.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QDir>

#include <QLocale>
#include <QPainter>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/network/api_providers.h"
#include "core/widgets/vemba_toast.h"
#include "features/auth/domain/auth_providers.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/screenshots.h"

namespace vemba::gallery {
namespace {

struct Registered {
  const char* id;
  void (*run)(Shot&);
};

// A local static is built on the first call, so addShot() can fill it from other files' static
// initialisers, whichever file comes first. The order of entries across files is therefore not
// fixed.
std::vector<Registered>& registry() {
  static std::vector<Registered> all;
  return all;
}

// A page-coloured sheet that holds one sample.
class Sheet : public QWidget {
public:
  explicit Sheet(int width) { setFixedWidth(width); }

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).background); }
};

}  // namespace

// The return value exists so that VEMBA_SHOT can initialise a static constant, which is what makes
// the call happen before main(). Only the pointer `id` is kept, so the text must live as long as
// the program, as the macro's string literal does.
bool addShot(const char* id, void (*run)(Shot&)) {
  registry().push_back({id, run});
  return true;
}

QString Shot::fileName(const QString& name) const {
  return name + (dark_ ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

QImage Shot::save(QWidget* widget, const QString& name) const {
  const QImage image = test::saveScreenshot(widget, fileName(name));
  std::printf("  %s.png\n", qPrintable(fileName(name)));
  return image;
}

namespace {
// Writes a parent before its children. An invalid or invisible node ends its branch, so nothing
// below it is listed, and depth 40 is the last level written.
void writeAccessible(QAccessibleInterface* node, int depth, QTextStream& out) {
  if (!node || !node->isValid() || depth > 40) return;
  if (node->state().invisible) return;
  const QString role = qAccessibleRoleString(node->role());
  QString line = QString(depth * 2, QLatin1Char(' ')) + role;
  const QString name = node->text(QAccessible::Name);
  const QString description = node->text(QAccessible::Description);
  const QString value = node->text(QAccessible::Value);
  if (!name.isEmpty()) line += QStringLiteral(" \"") + name + QLatin1Char('"');
  if (!description.isEmpty()) line += QStringLiteral(" desc=\"") + description + QLatin1Char('"');
  if (!value.isEmpty()) line += QStringLiteral(" value=\"") + value.left(120) + QLatin1Char('"');
  if (node->state().focused) line += QStringLiteral(" [focused]");
  // Line breaks inside a name or value become a literal \n, which keeps one object to a line.
  out << line.replace(QLatin1Char('\n'), QStringLiteral("\\n")) << '\n';
  for (int i = 0; i < node->childCount(); ++i) writeAccessible(node->child(i), depth + 1, out);
}
}  // namespace

void Shot::saveAccessibility(QWidget* widget, const QString& name) const {
  QFile file(QDir(test::screenshotDir()).filePath(fileName(name) + QStringLiteral("-a11y.txt")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  QTextStream out(&file);
  writeAccessible(QAccessible::queryAccessibleInterface(widget), 0, out);
  std::printf("  %s-a11y.txt\n", qPrintable(fileName(name)));
}

QImage Shot::sheet(const QString& name, const std::function<QWidget*()>& build, int width) const {
  // The sheet lives on the stack and its layout makes build()'s widget its child, so that widget
  // is gone when this returns.
  Sheet sheet(width);
  auto* column = new QVBoxLayout(&sheet);
  column->setContentsMargins(20, 20, 20, 20);
  column->addWidget(build());
  sheet.setAttribute(Qt::WA_DontShowOnScreen);
  sheet.show();
  // Not adjustSize(): it caps the height at a fraction of the (small offscreen) screen.
  sheet.resize(width, sheet.heightForWidth(width));
  return save(&sheet, name);
}

std::vector<Override> serviceOverrides(const std::shared_ptr<FakeHttpClient>& http) {
  return {httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(http)),
          authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(std::make_shared<FixedTokenProvider>())),
          apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
          currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })};
}

QWidget* fillPage(QWidget* page, QWidget* screen) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(screen);
  screen->show();
  page->show();
  return screen;
}

}  // namespace vemba::gallery

// vemba_gallery [part of a shot's id ...]: writes every shot, or those whose id contains one of the words.
int main(int argc, char** argv) {
  using namespace vemba;
  // Must be set before QApplication is built, because the platform plugin is chosen then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  test::loadTestFonts();
  const QStringList filters = app.arguments().mid(1);
  int written = 0;
  for (const auto& entry : gallery::registry()) {
    const QString id = QString::fromLatin1(entry.id);
    // No words means every shot. Case is ignored, so `daymap` picks dayMapPage.
    if (!filters.isEmpty() && std::none_of(filters.begin(), filters.end(),
                                           [&](const QString& f) { return id.contains(f, Qt::CaseInsensitive); }))
      continue;
    std::printf("%s\n", entry.id);
    for (const bool dark : {false, true}) {
      ThemeAnimator::instance().apply(dark ? AppTheme::dark() : AppTheme::light(), false);
      {
        FakeClock clock;
        gallery::Shot shot(dark, clock);
        entry.run(shot);
        VembaToast::hide();
        clock.flush();
      }
      // No event loop runs here, so widgets left to deleteLater() would otherwise pile up from run
      // to run.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ++written;
    }
  }
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  std::printf("%d pictures in %s\n", written, qPrintable(test::screenshotDir()));
  // Words that match no shot leave the count at 0, so a mistyped filter ends in a failure code.
  return written > 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
