#pragma once

#include <QSet>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/profile/data/profile_api.h"
#include "features/profile/domain/world.h"

namespace vemba {

// One of the server's pictures of the user (the profile, the world), fetched for the signed-in user
// and again when the user or the API changes.
template <class T>
class PictureNotifier : public AsyncNotifier<T> {
public:
  QCoro::Task<T> build() final;
  // Fetches again without passing through loading. A failure changes nothing while a value is held
  // (also one kept by a loading or failed state) and becomes the state only when none is. Never fails.
  QCoro::Task<> refresh();

protected:
  virtual QCoro::Task<T> fetch(std::shared_ptr<ProfileApi> api) = 0;
};

class ProfileNotifier : public PictureNotifier<Profile> {
protected:
  QCoro::Task<Profile> fetch(std::shared_ptr<ProfileApi> api) override;
};

class WorldNotifier : public PictureNotifier<World> {
protected:
  QCoro::Task<World> fetch(std::shared_ptr<ProfileApi> api) override;
};

extern const NotifierProvider<ProfileNotifier> profileProvider;
extern const NotifierProvider<WorldNotifier> worldProvider;
// The ids of the memories the user confirmed during this run, for the signed-in user (emptied when the
// user changes). Nothing of it goes to the server.
extern const StateProvider<QSet<QString>> confirmedMemoriesProvider;

// Reloads both pictures: the world is fetched again (its watchers keep the world they had meanwhile),
// then the profile is refreshed and awaited.
QCoro::Task<> refreshKnowYou(Container* container);

}  // namespace vemba
