#pragma once

#include <QString>

namespace vemba {

// The one place that builds in-app locations. Ids in a path are percent-encoded as a path component,
// values in a query as a form query component (a space is "+").
struct AppRoutes {
  static QString thread(const QString& conversationId, bool atStart = false);
  static QString browser(const QString& conversationId);
  static QString intent(const QString& id);
  static QString intentBrowser(const QString& id);
  static QString newIntentWith(const QString& outcome);
  static QString app(const QString& slug);
  static QString connection(const QString& id);
  static QString editConnection(const QString& id);
  static QString call(const QString& id);
  static QString feedCard(const QString& cardId);
  static QString discoverIdea(const QString& ideaId);
  static QString worldArea(const QString& areaId);

  // Paths whose pages carry their own back control (the shell hides its menu button there).
  static bool leadsWithBack(const QString& path);

  static QString pathComponent(const QString& value);
  static QString queryComponent(const QString& value);
};

}  // namespace vemba
