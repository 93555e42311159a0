#pragma once

#include <QPluginLoader>
#include <QString>

namespace vemba {

// A module of the program by its file name: in the modules folder beside the program's own folder (the
// build and the install keep that layout).
QString programModuleFile(const QString& fileName);

// The root object of the module (a Qt plugin) in `file`; null when it did not load, with "the <what>
// module did not load: …" in `error`. The loader keeps the module loaded for the rest of the process: the
// callers' code then lives in it.
template <class Root>
Root* loadModuleRoot(const QString& file, const QString& what, QString& error) {
  QPluginLoader loader(file);
  auto* root = qobject_cast<Root*>(loader.instance());
  if (!root) error = QStringLiteral("the ") + what + QStringLiteral(" module did not load: ") + loader.errorString();
  return root;
}

// The program's module `fileName`, loaded at the first call and kept; later calls give the same root, or
// the same failure.
template <class Root>
Root* programModule(const char* fileName, const char* what, QString* error) {
  static QString failure;
  static Root* const module =
      loadModuleRoot<Root>(programModuleFile(QLatin1String(fileName)), QLatin1String(what), failure);
  if (!module && error) *error = failure;
  return module;
}

}  // namespace vemba
