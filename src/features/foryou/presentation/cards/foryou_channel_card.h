#pragma once

#include <QWidget>

#include <optional>

#include "features/foryou/domain/foryou_card.h"

namespace vemba {

// A call card's recording, from its listen action: the call id is the last segment of the url's path
// (none when the url is absent, does not parse or ends in a slash); the length is the value read as
// whole seconds (none when it is not a whole number).
std::optional<QString> forYouRecordingCallId(const ForYouAction& listen);
std::optional<int> forYouRecordingSeconds(const ForYouAction& listen);

// Whether a connect card's example is its app tiles: a row has the icon "app".
bool forYouHasAppTiles(const ForYouCard& card);

// Cards about a channel of the assistant rather than news: connect offers (an example of what it would
// do, points, body, actions) and call summaries. Fitted (the home stack), a connect card that is too
// tall hides its example, points and body and keeps its actions; otherwise the content scrolls.
class ForYouChannelCard : public QWidget {
  Q_OBJECT
public:
  ForYouChannelCard(const ForYouCard& card, bool busy, bool fitted, QWidget* parent = nullptr);

  static bool isCallCard(const ForYouCard& card);
  // The sections shown, in order, as the layout names them.
  QList<ForYouSection> sections() const { return sections_; }

signals:
  void action(const vemba::ForYouAction& action);
  void dismissed();
  void tapped();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QList<ForYouSection> sections_;
};

}  // namespace vemba
