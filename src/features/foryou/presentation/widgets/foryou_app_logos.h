#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/foryou/domain/foryou_card.h"

namespace vemba {

class Container;

// Logos of connected apps, whose catalogue For You shows but does not own: connected apps fills these
// from its own folder (a namespace-scope ForYouAppLogosRegistration). Paths are under ":/".
struct ForYouAppLogos {
  // The logo of the catalogue entry whose connector toolkit is the key.
  std::function<std::optional<QString>(const QString& toolkit)> byToolkit;
  // The logo of the home shortcut with that id.
  std::function<std::optional<QString>(const QString& shortcutId)> byShortcut;
  // The square badge of a connected app known only by its slug and name (no served logo).
  std::function<QWidget*(Container& container, const QString& slug, const QString& name, int size)> badge;

  static ForYouAppLogos& registered();
};

struct ForYouAppLogosRegistration {
  explicit ForYouAppLogosRegistration(void (*fill)(ForYouAppLogos&)) { fill(ForYouAppLogos::registered()); }
};

// A card's "app" key to its logo: the catalogue's, else "call_assistant"'s own; none otherwise.
std::optional<QString> forYouLogoAsset(const std::optional<QString>& app);
bool forYouHasLogo(const std::optional<QString>& app);
// The assistant's own cards: app "vemba" or kind "routine_setup".
bool forYouIsVembas(const ForYouCard& card);
// Whether the category chip leads with logos (and so drops the category's emoji).
bool forYouChipHasLogo(const ForYouCard& card);

// An app logo as a square with corners of 0.24 × its side; an empty square when the picture is missing.
class ForYouAppLogo : public QWidget {
  Q_OBJECT
public:
  ForYouAppLogo(const std::optional<QString>& asset, qreal size, QWidget* parent = nullptr);
  bool drawn() const { return !image_.isNull(); }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal size_;
  QImage image_;
};

// The logos before a card's category: the layout's icon (falling back to the logos), the assistant's
// tile, the app's logo, or for a cab card the calendar and maps logos and a taxi. Nothing drawn (zero
// width) when none applies.
class ForYouChipLogos : public QWidget {
  Q_OBJECT
public:
  enum class Shown { nothing, icon, vemba, app, cab };
  explicit ForYouChipLogos(const ForYouCard& card, QWidget* parent = nullptr);
  Shown shown() const { return shown_; }

private:
  Shown shown_ = Shown::nothing;
};

// The outlined category chip of the full card: the chip logos, 7 px, then the chip label alone when
// logos lead, else the category's emoji and the label.
QWidget* makeForYouCategoryChip(const ForYouCard& card, QWidget* parent = nullptr);

}  // namespace vemba
