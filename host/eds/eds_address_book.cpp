#include "features/contacts/data/eds_address_book.h"

// Qt's `signals` keyword would break the GLib headers.
#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

#include <stdexcept>

namespace vemba {

namespace {

// Reading needs no remote book to be online: what it holds locally is read at once.
constexpr guint32 kConnectSeconds = static_cast<guint32>(-1);  // no wait for the backend to be online

struct GErrorText {
  GError* error = nullptr;
  ~GErrorText() {
    if (error) g_error_free(error);
  }
  std::string text() const { return error && error->message ? error->message : "unknown error"; }
};

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The entry's kind from its TYPE parameters, by the first that names one.
QString kindOf(EVCardAttribute* attr) {
  bool custom = false;
  QString kind;
  for (GList* p = e_vcard_attribute_get_param(attr, EVC_TYPE); p; p = p->next) {
    const QString type = text(static_cast<const char*>(p->data)).toUpper();
    if (type == QLatin1String("CELL")) return QStringLiteral("mobile");
    if (kind.isEmpty()) {
      if (type == QLatin1String("HOME")) kind = QStringLiteral("home");
      else if (type == QLatin1String("WORK")) kind = QStringLiteral("work");
      else if (type == QLatin1String("FAX")) kind = QStringLiteral("fax");
      else if (type == QLatin1String("PAGER")) kind = QStringLiteral("pager");
      else if (type == QLatin1String("CAR")) kind = QStringLiteral("car");
      else if (type == QLatin1String("PREF") || type == QLatin1String("MAIN")) kind = QStringLiteral("main");
      else if (type.startsWith(QLatin1String("X-"))) custom = true;
    }
  }
  if (!kind.isEmpty()) return kind;
  return custom ? QStringLiteral("custom") : QStringLiteral("other");
}

QString customLabelOf(EVCardAttribute* attr) {
  for (const char* name : {"X-ABLABEL", "X-LABEL"}) {
    GList* values = e_vcard_attribute_get_param(attr, name);
    if (values && values->data) return text(static_cast<const char*>(values->data));
  }
  return {};
}

StoredContact storedFrom(EContact* contact) {
  StoredContact stored;
  stored.displayName = text(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_FULL_NAME)));
  GList* tels = e_contact_get_attributes(contact, E_CONTACT_TEL);
  for (GList* t = tels; t; t = t->next) {
    auto* attr = static_cast<EVCardAttribute*>(t->data);
    char* value = e_vcard_attribute_get_value(attr);
    stored.phones.append({text(value), kindOf(attr), customLabelOf(attr)});
    g_free(value);
  }
  g_list_free_full(tels, reinterpret_cast<GDestroyNotify>(e_vcard_attribute_free));
  return stored;
}

ESourceRegistry* registryOrNull() {
  // GLib ends the whole program when its session-bus connection closes; a restarted desktop bus must
  // not take the app with it.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }
  GErrorText error;
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error.error);
  return registry;
}

bool serviceRuns() {
  ESourceRegistry* registry = registryOrNull();
  if (!registry) return false;
  g_object_unref(registry);
  return true;
}

QList<StoredContact> readAll() {
  ESourceRegistry* registry = registryOrNull();
  if (!registry) throw std::runtime_error("no address-book service");
  QList<StoredContact> out;
  EBookQuery* query = e_book_query_any_field_contains("");
  char* sexp = e_book_query_to_string(query);
  e_book_query_unref(query);
  GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
  std::string failure;
  int read = 0;
  for (GList* s = sources; s; s = s->next) {
    GErrorText error;
    EClient* client = e_book_client_connect_sync(E_SOURCE(s->data), kConnectSeconds, nullptr, &error.error);
    if (!client) {
      failure = error.text();
      continue;
    }
    GSList* contacts = nullptr;
    GErrorText listError;
    if (e_book_client_get_contacts_sync(E_BOOK_CLIENT(client), sexp, &contacts, nullptr, &listError.error)) {
      ++read;
      for (GSList* c = contacts; c; c = c->next) out.append(storedFrom(E_CONTACT(c->data)));
      g_slist_free_full(contacts, g_object_unref);
    } else {
      failure = listError.text();
    }
    g_object_unref(client);
  }
  g_list_free_full(sources, g_object_unref);
  g_free(sexp);
  g_object_unref(registry);
  // Books that could not be read only fail the whole read when none could.
  if (read == 0 && !failure.empty()) throw std::runtime_error(failure);
  return out;
}

}  // namespace

}  // namespace vemba

// The module's one entry point, looked up by name when the contacts load it.
extern "C" __attribute__((visibility("default"))) const vemba::EdsAddressBook* vemba_eds_address_book() {
  static const vemba::EdsAddressBook book{&vemba::serviceRuns, &vemba::readAll};
  return &book;
}
