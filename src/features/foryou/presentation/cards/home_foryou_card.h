#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

#include "features/conversations/domain/pending_send.h"
#include "features/foryou/domain/foryou_deck.h"

namespace vemba {

// The compact form of a card in the home stack: topic, status and close on top; a body chosen by the
// kind (tracker, digest rows, or heading with quoted or flowing text) fitted into the fixed height; the
// chips; at most two actions in a row. Under 300 px high it uses the compact gaps. Taps anywhere else
// on it are `tapped`.
class HomeForYouCard : public QWidget {
  Q_OBJECT
public:
  enum class Body { tracker, rows, text };
  static constexpr int kCompactBelow = 300;

  // `opensMail`: rows with a mail open it (the in-app mail screen is on).
  HomeForYouCard(const ForYouCard& card, std::optional<PendingSend> sending, std::optional<QDateTime> now, bool busy,
                 bool opensMail = false, QWidget* parent = nullptr);

  static Body bodyFor(const ForYouCard& card);
  bool compact() const { return compact_; }
  const ForYouCard& card() const { return card_; }

  static QString cardKey(const QString& id) { return QStringLiteral("home-foryou-") + id; }
  static QString actionKey(const QString& id, const QString& actionId) {
    return QStringLiteral("home-foryou-action-") + id + QStringLiteral("-") + actionId;
  }
  static QString closeKey(const QString& id) { return QStringLiteral("home-foryou-close-") + id; }

signals:
  void tapped();
  void action(const vemba::ForYouAction& action);
  void closed();
  void track(const vemba::ForYouRowTrack& track);
  void mail(const vemba::ForYouRowMail& mail);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void build(bool compact);
  QWidget* heading(bool compact, QWidget* parent);
  QWidget* rowsPart(QWidget* parent);
  QWidget* fillPart(bool compact, QWidget* parent);

  ForYouCard card_;
  std::optional<PendingSend> sending_;
  QDateTime now_;
  bool busy_;
  bool opensMail_;
  bool compact_ = false;
  bool built_ = false;
  QWidget* content_ = nullptr;
};

// The topic at the head of a home card: the chip logos when the card has any, then its chip label (left
// out for an answered meeting that shows logos); a pill on the soft fill unless the card has a badge.
QWidget* makeHomeForYouTopicChip(const ForYouCard& card, bool hasAnswer, QWidget* parent = nullptr);

// Text quoted behind a hairline rule, as many whole lines as fit.
QWidget* makeForYouQuoted(const QString& text, QWidget* parent = nullptr);

}  // namespace vemba
