/*
 * Renders the greeting callers hear, with up to two notes under it. A change of the watched
 * account and a change passed to setPhoneSaved() both end in rebuild(), which empties the column
 * and creates the texts anew.
 */
#include "features/calls/pages/greeting_preview.h"

#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/palette_text.h"
#include "features/settings/presentation/me_provider.h"

namespace vemba {

GreetingPreview::GreetingPreview(Container& container, bool phoneSaved, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), phoneSaved_(phoneSaved) {
  setObjectName(QStringLiteral("greeting-preview"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(6);
  watcher_.rebuildNow();
}

// The flag is plain state that the watcher does not track, so a change has to trigger the rebuild
// here.
void GreetingPreview::setPhoneSaved(bool saved) {
  if (saved == phoneSaved_) return;
  phoneSaved_ = saved;
  rebuild();
}

// "  Ada  Lovelace" gives "Ada". A blank name splits into an empty list, for which value(0)
// returns an empty string where indexing would be out of range.
QString GreetingPreview::firstName(const QString& name) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  return name.trimmed().split(blanks, Qt::SkipEmptyParts).value(0);
}

QString GreetingPreview::greeting(const QString& first) {
  if (first.isEmpty()) return QStringLiteral("“Hi, this is your friend's Vemba assistant…”");
  return QStringLiteral("“Hi, this is ") + first + QStringLiteral("'s Vemba assistant. ") + first +
         QStringLiteral(" can't pick up right now…”");
}

void GreetingPreview::rebuild() {
  const AsyncValue<AppUser> me = watcher_.watch(meProvider);
  // An account that has not loaded, a missing name and a blank one all give an empty first name,
  // hence the general greeting and the note about the name.
  const QString first = firstName(me.value() ? me.value()->name.value_or(QString()) : QString());
  emptyLayout(column_);
  column_->addWidget(new PaletteText(QStringLiteral("Callers will hear"), {dmSans(13), role(&AppPalette::muted), 1.3, 1}, this));
  QFont italic = dmSans(14);
  italic.setItalic(true);
  auto* said = new PaletteText(greeting(first), {italic, role(&AppPalette::ink), 1.45, 0}, this);
  said->setObjectName(QStringLiteral("greeting-text"));
  column_->addWidget(said);
  auto note = [this](const QString& text) {
    auto* line = new PaletteText(text, {dmSans(13), role(&AppPalette::danger), 1.45, 0}, this);
    line->setObjectName(QStringLiteral("greeting-note"));
    column_->addWidget(line);
  };
  if (first.isEmpty()) note(QStringLiteral("Add your name to your Vemba account so callers hear it."));
  if (!phoneSaved_)
    note(QStringLiteral("Save your number above: it is how Vemba knows a forwarded call is yours. Without it, callers "
                        "hear a plain “Hi, this is Vemba” and nothing reaches you."));
  // The notes come and go, so the parent layout is told that the height may have changed.
  updateGeometry();
}

}  // namespace vemba
#include "moc_greeting_preview.cpp"
