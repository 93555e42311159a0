#pragma once

#include <QWidget>

#include <functional>

namespace vemba {

enum class PageHeaderVariant {
  back,      // a round back button beside the title
  backLink,  // a small "‹ BACK" text link
};

struct PageHeaderOptions {
  QString subtitle;
  QWidget* trailing = nullptr;
  std::function<void()> onBack;  // default: goBack with its default fallback
  qreal titleSize = 20;
  QString backLabel = QStringLiteral("Back");
};

// The title block at the top of a page, with its back control.
class PageHeader : public QWidget {
  Q_OBJECT
public:
  using Options = PageHeaderOptions;

  PageHeader(PageHeaderVariant variant, const QString& title, Options options = {}, QWidget* parent = nullptr);

  // Whether the shell's floating menu button is shown over this page (an ancestor carrying
  // the "menuVisible" property says so; shown when none does).
  static bool menuButtonShown(const QWidget* widget);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void applyMenuRoom();
  void runBack();

  PageHeaderVariant variant_;
  Options options_;
};

}  // namespace vemba
