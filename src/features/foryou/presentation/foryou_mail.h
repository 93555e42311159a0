#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

#include "core/container/container.h"
#include "features/foryou/domain/foryou_tracker.h"

namespace vemba {

// Opens a row's mail on the in-app mail screen. Empty while mail is not opened in the app: rows with
// a mail are then not tappable. Start-up fills it from the app's mail setting.
using ForYouMailOpener = std::function<void(QWidget* context, const ForYouRowMail& mail)>;
extern const Provider<ForYouMailOpener> forYouMailOpenerProvider;

// The mail opener for the rows of one build, shared by every card that shows digest rows: whether rows
// with a mail open it, and the wiring of a card's `mail` signal to the opener.
class ForYouMailRows {
public:
  explicit ForYouMailRows(ForYouMailOpener opener) : opener_(std::move(opener)) {}

  bool opens() const { return bool(opener_); }

  // Opens the mails `view` asks for from `context` (the screen that holds it); nothing without an opener.
  template <class View>
  void follow(View* view, QWidget* context) const {
    if (!opener_) return;
    QObject::connect(view, &View::mail, context,
                     [opener = opener_, context](const ForYouRowMail& mail) { opener(context, mail); });
  }

private:
  ForYouMailOpener opener_;
};

}  // namespace vemba
