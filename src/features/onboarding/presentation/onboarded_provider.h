#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/utils/json.h"

namespace vemba {

// Whether the signed-in user has finished first-run on this machine. Signed out, or without a
// preference store, it reads true: onboarding is then never shown.
class OnboardedNotifier : public Notifier<bool> {
public:
  static QString keyFor(const QString& uid) { return QStringLiteral("vemba.onboarded.") + uid; }

  bool build() override;
  // Publishes true at once, then stores it for the user when a user and a store exist.
  QCoro::Task<> complete();
};

extern const NotifierProvider<OnboardedNotifier> onboardedProvider;

// The six help areas, in the order they are shown and saved.
const QStringList& helpAreas();
// "Wants help most with: A, B." for the given areas, in the given order.
QString helpMemoryText(const QStringList& areas);

using SaveHelpAreas = std::function<QCoro::Task<>(QStringList)>;
// Saves the chosen areas as one memory; an empty list saves nothing. Failures reach the caller.
extern const Provider<SaveHelpAreas> saveHelpAreasProvider;

}  // namespace vemba
