/*
 * Gives tests an Evolution Data Server address book on a D-Bus session bus, either one started
 * here or the one the process already uses. Both start functions check that the programs exist,
 * point the services at folders under `home_`, and open the personal book once as a probe before
 * handing out the object. `fill` then opens its own client and replaces the book's contacts.
 * Failures come back as null or false, with the reason in a string shared by all instances.
 */
#include "eds_support/address_book_service.h"

#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

#include <QDBusMetaType>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vemba {
namespace {

// Not cleared on success, so it is meaningful only straight after a null or false result.
QString lastError;

// Owns the GError a GLib call writes into it. GLib expects that pointer to be null on entry, so
// each call gets a fresh slot.
struct ErrorSlot {
  GError* error = nullptr;
  ~ErrorSlot() {
    if (error) g_error_free(error);
  }
  QString text() const { return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error"); }
};

// The caller owns the returned reference and must unref it. On null, `lastError` is already set.
EBookClient* personalBook() {
  // Stopping the private bus must not end the test program (GLib's default for its session bus).
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    // GLib shares one session connection across the process, so the flag also covers later users
    // of it.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }
  ErrorSlot error;
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error.error);
  if (!registry) {
    lastError = QStringLiteral("the source registry did not answer: ") + error.text();
    return nullptr;
  }
  ESource* source = e_source_registry_ref_builtin_address_book(registry);
  ErrorSlot connectError;
  EClient* client = source ? e_book_client_connect_sync(source, static_cast<guint32>(-1), nullptr, &connectError.error) : nullptr;
  if (source) g_object_unref(source);
  g_object_unref(registry);
  if (!client) lastError = QStringLiteral("the address book did not open: ") + connectError.text();
  return client ? E_BOOK_CLIENT(client) : nullptr;
}

}  // namespace

QString AddressBookService::error() { return lastError; }

namespace {

bool edsInstalled() {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
      !QFile::exists(QStringLiteral("/usr/libexec/evolution-source-registry"))) {
    lastError = QStringLiteral("dbus-daemon or evolution-data-server is not installed (run scripts/setup)");
    return false;
  }
  return true;
}

// The private folders the services find their books in.
QMap<QString, QString> privateFolders(const QString& home) {
  for (const char* dir : {"data", "config", "cache", "runtime"}) QDir(home).mkpath(QString::fromLatin1(dir));
  // The XDG rules require the runtime folder to be accessible to its owner only.
  QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return {{QStringLiteral("HOME"), home},
          {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data")},
          {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config")},
          {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache")},
          {QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime")},
          {QStringLiteral("GIO_USE_VFS"), QStringLiteral("local")}};
}

}  // namespace

std::unique_ptr<AddressBookService> AddressBookService::start() {
  if (!edsInstalled()) return nullptr;
  std::unique_ptr<AddressBookService> service(new AddressBookService);
  // The services the bus starts on demand inherit its environment, and with it the private folders.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QMap<QString, QString> folders = privateFolders(service->home_.path());
  for (auto it = folders.begin(); it != folders.end(); ++it) env.insert(it.key(), it.value());
  service->bus_.setProcessEnvironment(env);
  // `--nofork` keeps the daemon as our direct child, so the destructor can stop it. The address
  // goes to descriptor 1, the pipe read below.
  service->bus_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  if (!service->bus_.waitForReadyRead(10000)) {
    lastError = QStringLiteral("the session bus did not start");
    return nullptr;
  }
  // Must come before `personalBook`, because GLib reads this variable when it first connects.
  // `trimmed` drops the line's newline.
  qputenv("DBUS_SESSION_BUS_ADDRESS", service->bus_.readLine().trimmed());
  EBookClient* book = personalBook();
  if (!book) return nullptr;
  g_object_unref(book);
  return service;
}

// `bus_` is never started here, so the destructor leaves the session bus running. The new
// environment reaches only services activated afterwards; ones already running keep their old
// folders.
std::unique_ptr<AddressBookService> AddressBookService::startOnSessionBus() {
  if (!edsInstalled()) return nullptr;
  std::unique_ptr<AddressBookService> service(new AddressBookService);
  const QMap<QString, QString> paths = privateFolders(service->home_.path());
  // QtDBus cannot marshal the map as an argument until its type is registered.
  qDBusRegisterMetaType<QMap<QString, QString>>();
  QDBusMessage update = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
      QStringLiteral("UpdateActivationEnvironment"));
  update << QVariant::fromValue(paths);
  const QDBusMessage answer = QDBusConnection::sessionBus().call(update, QDBus::Block, 10000);
  // A call that times out after 10 seconds also arrives as an error message.
  if (answer.type() == QDBusMessage::ErrorMessage) {
    lastError = QStringLiteral("the bus refused the services' folders: ") + answer.errorMessage();
    return nullptr;
  }
  EBookClient* book = personalBook();
  if (!book) return nullptr;
  g_object_unref(book);
  return service;
}

// Text outside the card markers is ignored. Input without any card leaves the book emptied and
// still returns true.
bool AddressBookService::fill(const QString& vcards) {
  EBookClient* book = personalBook();
  if (!book) return false;
  bool ok = true;
  // Empty the book first.
  GSList* uids = nullptr;
  EBookQuery* query = e_book_query_any_field_contains("");
  char* sexp = e_book_query_to_string(query);
  e_book_query_unref(query);
  ErrorSlot listError;
  if (e_book_client_get_contacts_uids_sync(book, sexp, &uids, nullptr, &listError.error) && uids) {
    ErrorSlot removeError;
    ok = e_book_client_remove_contacts_sync(book, uids, E_BOOK_OPERATION_FLAG_NONE, nullptr, &removeError.error);
    if (!ok) lastError = removeError.text();
    g_slist_free_full(uids, g_free);
  }
  g_free(sexp);
  GSList* contacts = nullptr;
  // The lazy `.*?` stops at the nearest END:VCARD, so two cards give two matches rather than one
  // long one. The dot must match newlines because cards span lines.
  static const QRegularExpression cards(QStringLiteral("BEGIN:VCARD.*?END:VCARD"),
                                        QRegularExpression::DotMatchesEverythingOption);
  for (auto it = cards.globalMatch(vcards); it.hasNext();) {
    const QByteArray card = it.next().captured(0).toUtf8();
    // Prepending avoids walking the list each time: cards A, B, C are stored as C, B, A, and the
    // reverse below restores their order.
    contacts = g_slist_prepend(contacts, e_contact_new_from_vcard(card.constData()));
  }
  contacts = g_slist_reverse(contacts);
  // After a failed removal nothing is added and `lastError` keeps that reason, but the contacts
  // are still freed below.
  if (ok && contacts) {
    ErrorSlot addError;
    ok = e_book_client_add_contacts_sync(book, contacts, E_BOOK_OPERATION_FLAG_NONE, nullptr, nullptr, &addError.error);
    if (!ok) lastError = QStringLiteral("the cards were refused: ") + addError.text();
  }
  g_slist_free_full(contacts, g_object_unref);
  g_object_unref(book);
  return ok;
}

// Asks the daemon to exit, then kills it if it is still running after 5 seconds, so destruction
// may block for about 7 seconds.
AddressBookService::~AddressBookService() {
  if (bus_.state() == QProcess::NotRunning) return;
  bus_.terminate();
  if (!bus_.waitForFinished(5000)) {
    bus_.kill();
    bus_.waitForFinished(2000);
  }
}

}  // namespace vemba
