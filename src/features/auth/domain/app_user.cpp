/*
 * Converts the account record between JSON and AppUser, and adds the password test and the hash.
 * fromJson and toJson mirror each other: access and the nested ui object are written in the shape
 * they are read from, so a field added to one belongs in the other. The defaults set in the struct
 * stand wherever access or ui is missing.
 */
#include "features/auth/domain/app_user.h"

#include <QHash>

#include "core/utils/json_helpers.h"

namespace vemba {
namespace {

// Writes an absent value as an explicit null, so the key stays in the object.
Json text(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }

}  // namespace

AppUser AppUser::fromJson(const Json& json) {
  AppUser user;
  user.id = readString(json, "id");
  user.email = readStringOrNull(json, "email");
  user.name = readStringOrNull(json, "name");
  user.photoUrl = readStringOrNull(json, "photoUrl");
  user.createdAt = readDate(json, "createdAt");
  user.provider = readStringOrNull(json, "provider");
  user.phoneEnding = readStringOrNull(json, "phoneEnding");
  if (json.is_object()) {
    const auto access = json.find("access");
    if (access != json.end()) user.access = AccountAccess::fromJson(*access);
    const auto ui = json.find("ui");
    // A ui that is missing or not an object leaves the three flags false and the site list empty.
    if (ui != json.end() && ui->is_object()) {
      user.mailView = readBool(*ui, "mailView");
      user.multiAccount = readBool(*ui, "multiAccount");
      user.signInChoice = readBool(*ui, "signInChoice");
      user.passwordSites = readStringListOrNull(*ui, "passwordSites").value_or(QStringList());
    }
  }
  return user;
}

Json AppUser::toJson() const {
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["email"] = text(email);
  json["name"] = text(name);
  json["photoUrl"] = text(photoUrl);
  json["createdAt"] = iso(createdAt).toStdString();
  json["provider"] = text(provider);
  json["phoneEnding"] = text(phoneEnding);
  json["access"] = access.toJson();
  Json ui = Json::object();
  ui["mailView"] = mailView;
  ui["multiAccount"] = multiAccount;
  ui["signInChoice"] = signInChoice;
  Json sites = Json::array();
  for (const QString& site : passwordSites) sites.push_back(site.toStdString());
  ui["passwordSites"] = sites;
  json["ui"] = ui;
  return json;
}

// signInChoice gates the rest: while it is false the test is not called, and an empty site list
// gives false as well.
bool AppUser::offersPassword(const std::function<bool(const QString&)>& test) const {
  if (!signInChoice) return false;
  for (const QString& site : passwordSites)
    if (test(site)) return true;
  return false;
}

size_t qHash(const AppUser& u, size_t seed) {
  auto part = [](const std::optional<QString>& v) { return v ? ::qHash(*v) : size_t(0x9e3779b9); };
  auto access =
      qHashMulti(0, int(u.access.state), part(u.access.reason), part(u.access.message), u.access.canRedeemInvite);
  // Equal users must hash alike, so the date goes in as its instant, which is also what QDateTime
  // compares, and an absent text as one fixed number.
  return qHashMulti(seed, u.id, part(u.email), part(u.name), part(u.photoUrl), u.createdAt.toMSecsSinceEpoch(),
                    part(u.provider), part(u.phoneEnding), access, u.mailView, u.multiAccount, u.signInChoice,
                    u.passwordSites);
}

}  // namespace vemba
