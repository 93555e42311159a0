#pragma once

#include <QList>
#include <QWidget>

#include <optional>

#include "core/widgets/pill_button.h"
#include "features/foryou/domain/foryou_card.h"

namespace vemba {

struct AppPalette;

class ForYouFitBudget;
class ForYouFitRows;

// The action a row button runs: its id, label and about, secondary.
ForYouAction forYouRowAction(const ForYouRowButton& button);

// A row button's tint: its colour pair for the theme, else "ready" deep green and "pending" orange.
std::optional<QColor> forYouRowButtonTint(const AppPalette& palette, const ForYouRowButton& button);

// A row's button: an outlined stadium on the card colour, border and content in its tint (hairline and
// ink without one, muted when disabled); its art before the label, an open-in-new mark after the label
// of a link without art, a spinner in place of the art while it runs. Keyed "for-you-row-button-" + id.
class ForYouRowButtonPill : public PillButton {
  Q_OBJECT
public:
  ForYouRowButtonPill(const ForYouRowButton& button, std::function<void()> onTap, bool disabled, bool running,
                      bool large, QWidget* parent = nullptr);
  static QString keyFor(const QString& id) { return QStringLiteral("for-you-row-button-") + id; }
  Colors colors() const override;
  // The open-in-new mark after the label, when there is one.
  QWidget* trailing() const { return trailing_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  ForYouRowButton button_;
  QWidget* trailing_ = nullptr;
};

// A card's digest rows: icon, title, detail, a button or badge each; a row with a track (when tracks
// open here) or a mail (when mails open here) is tappable. Fitted into the height on a home card, where
// the rows that do not fit give way to "+N more" and, adaptive, the details share a line budget.
class ForYouDigestRows : public QWidget {
  Q_OBJECT
public:
  struct Options {
    bool fitted = false;
    bool large = false;
    int detailLines = 1;
    bool adaptive = false;
    bool disabled = false;
    std::optional<QString> busyId;
    bool opensMail = false;
    bool opensTracks = false;
    bool runsButtons = false;
    QWidget* head = nullptr;  // above the rows when fitted
  };
  ForYouDigestRows(const QList<ForYouRow>& rows, Options options, QWidget* parent = nullptr);

  ForYouFitRows* fitRows() const { return fit_; }
  // Whether the row at that index answers a tap.
  bool rowTappable(int index) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

signals:
  void action(const vemba::ForYouAction& action);
  void track(const vemba::ForYouRowTrack& track);
  void mail(const vemba::ForYouRowMail& mail);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* content_ = nullptr;
  ForYouFitRows* fit_ = nullptr;
  QList<bool> tappable_;
};

}  // namespace vemba
