#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

#include "features/conversations/domain/pending_send.h"
#include "features/foryou/domain/foryou_deck.h"

class QScrollArea;

namespace vemba {

// The full card of the For You screen, one per page: chips, title, age, subtitle, a body by kind, facts,
// actions at the bottom of a short card and the sources; long content scrolls inside the rounded panel.
// While an action runs (`busyId`) every control of the card is inert.
class ForYouCardView : public QWidget {
  Q_OBJECT
public:
  // `sending`: the send the card started and is following; its countdown stands in for the buttons.
  // `opensMail`: rows with a mail open it (the in-app mail screen is on).
  ForYouCardView(const ForYouCard& card, std::optional<QDateTime> now, std::optional<QString> busyId,
                 std::optional<PendingSend> sending = std::nullopt, bool opensMail = false, QWidget* parent = nullptr);

  static QString statusKey(const QString& id) { return QStringLiteral("foryou-status-") + id; }
  static QString tierKey(const QString& id) { return QStringLiteral("foryou-tier-") + id; }
  static QString factsKey(const QString& id) { return QStringLiteral("foryou-facts-") + id; }
  static QString sourcesKey(const QString& id) { return QStringLiteral("foryou-sources-") + id; }
  static QString actionKey(const QString& id, const QString& actionId) {
    return QStringLiteral("foryou-action-") + id + QStringLiteral("-") + actionId;
  }
  QScrollArea* scroll() const { return scroll_; }

signals:
  void action(const vemba::ForYouAction& action);
  void openSource(const vemba::ForYouSource& source);
  void track(const vemba::ForYouRowTrack& track);
  void mail(const vemba::ForYouRowMail& mail);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QScrollArea* scroll_;
};

// A rounded box on the soft fill holding text (a draft, an agenda).
QWidget* makeForYouDraft(const QString& text, QWidget* parent = nullptr);

}  // namespace vemba
