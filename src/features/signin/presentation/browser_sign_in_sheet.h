#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/container/watcher.h"
#include "features/signin/domain/browser_app.h"
#include "features/signin/presentation/sign_in_starts.h"

class QVBoxLayout;

namespace vemba {

class SignInField;

// The sheet that shows one app's sign-in step by step; the flow goes on in its entry when it closes.
class BrowserSignInSheet : public QWidget {
  Q_OBJECT
public:
  BrowserSignInSheet(Container& container, BrowserApp app, QWidget* parent = nullptr);

private:
  void rebuild();
  void buildStart(QVBoxLayout* column);
  void buildWorking(QVBoxLayout* column);
  void buildCode(QVBoxLayout* column);
  void buildNeedsYou(QVBoxLayout* column);
  void buildDone(QVBoxLayout* column);
  void buildFailed(QVBoxLayout* column);
  void startPhone();
  void sendCode();
  void openBrowserPage();
  void openChat();
  void close(bool result);
  bool signInChoiceOn();

  Watcher watcher_;
  BrowserApp app_;
  QWidget* body_;
  QString phoneText_;
  QString codeText_;
  bool keep_ = true;
  bool usePassword_ = false;
  std::optional<QString> shownCard_;
  SignInStartTexts starts_;
  QWidget* primary_ = nullptr;
};

// Opens the sheet for the app (a finished attempt starts afresh); true only when closed with "Done".
QCoro::Task<bool> showBrowserSignIn(const QWidget* context, Container& container, BrowserApp app);

}  // namespace vemba
