/*
 * Maps the short names that come with areas and tags to icon names, and shortens a brand name to a
 * mark of a few characters. Both icon lookups use a fixed table with a fallback, so an unfamiliar
 * name still yields an icon. The brand mark splits the name into words and cuts them by grapheme,
 * so an accented letter or an emoji made of several code units is not split.
 */
#include "features/profile/domain/world_marks.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace vemba {

namespace {

// The first `count` graphemes of `text`.
QString firstGraphemes(const QString& text, int count) {
  // Boundaries are offsets in UTF-16 units: for an "e" followed by a combining accent the first
  // one is 2, not 1.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int end = 0;
  for (int i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    // The finder gives -1 past the last boundary; `end` then keeps its last value, so a text
    // shorter than `count` comes back whole and an empty one stays empty.
    if (next < 0) break;
    end = int(next);
  }
  return text.left(end);
}

}  // namespace

QString areaIcon(const QString& key) {
  // Built on the first call and kept. The match is exact and case-sensitive, so "Food" gets the
  // fallback and not the icon of "food".
  static const QHash<QString, QString> icons{
      {QStringLiteral("food"), QStringLiteral("restaurant")},
      {QStringLiteral("travel"), QStringLiteral("flight")},
      {QStringLiteral("health"), QStringLiteral("fitness_center")},
      {QStringLiteral("family"), QStringLiteral("favorite_border")},
      {QStringLiteral("work"), QStringLiteral("work_outline")},
      {QStringLiteral("shopping"), QStringLiteral("shopping_bag")},
      {QStringLiteral("groceries"), QStringLiteral("shopping_basket")},
      {QStringLiteral("money"), QStringLiteral("payments")},
  };
  return icons.value(key, QStringLiteral("auto_awesome"));
}

QString tagIcon(const QString& name) {
  // Looked up as exactly as the area keys. Some icons are shared with areaIcon(), so a "plane" tag
  // and the "travel" area look alike; change both tables to keep them the same.
  static const QHash<QString, QString> icons{
      {QStringLiteral("leaf"), QStringLiteral("eco")},
      {QStringLiteral("coffee"), QStringLiteral("local_cafe")},
      {QStringLiteral("pizza"), QStringLiteral("local_pizza")},
      {QStringLiteral("diamond"), QStringLiteral("diamond")},
      {QStringLiteral("fish"), QStringLiteral("set_meal")},
      {QStringLiteral("apple"), QStringLiteral("apple")},
      {QStringLiteral("clock"), QStringLiteral("schedule")},
      {QStringLiteral("cart"), QStringLiteral("shopping_cart")},
      {QStringLiteral("seat"), QStringLiteral("event_seat")},
      {QStringLiteral("wallet"), QStringLiteral("account_balance_wallet")},
      {QStringLiteral("sun"), QStringLiteral("wb_sunny")},
      {QStringLiteral("card"), QStringLiteral("credit_card")},
      {QStringLiteral("moon"), QStringLiteral("dark_mode")},
      {QStringLiteral("home"), QStringLiteral("home")},
      {QStringLiteral("heart"), QStringLiteral("favorite_border")},
      {QStringLiteral("plane"), QStringLiteral("flight")},
      {QStringLiteral("person"), QStringLiteral("person_outline")},
      {QStringLiteral("car"), QStringLiteral("directions_car")},
      {QStringLiteral("dumbbell"), QStringLiteral("fitness_center")},
      {QStringLiteral("bag"), QStringLiteral("shopping_bag")},
      {QStringLiteral("swim"), QStringLiteral("pool")},
      {QStringLiteral("star"), QStringLiteral("star_border")},
      {QStringLiteral("ball"), QStringLiteral("sports_tennis")},
      {QStringLiteral("calendar"), QStringLiteral("calendar_today")},
      {QStringLiteral("briefcase"), QStringLiteral("work_outline")},
      {QStringLiteral("pill"), QStringLiteral("medication")},
      {QStringLiteral("rocket"), QStringLiteral("rocket_launch")},
      {QStringLiteral("book"), QStringLiteral("menu_book")},
      {QStringLiteral("music"), QStringLiteral("music_note")},
  };
  return icons.value(name, QStringLiteral("sell"));
}

QString brandMark(const QString& name) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // Skipping empty parts means that each word has at least one character, and that a name of
  // blanks alone gives an empty list.
  const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("?");
  // "corner book shop" gives "CB": words after the second do not count.
  if (words.size() >= 2) return firstGraphemes(words[0], 1).toUpper() + firstGraphemes(words[1], 1).toUpper();
  // One word keeps its own case: "market" gives "ma", and a one-letter word gives that letter.
  return firstGraphemes(words[0], 2);
}

}  // namespace vemba
