/*
 * Reads the desktop's address book without holding up the caller: each coroutine hands a blocking
 * static read to a pool thread and waits for its result to be posted back to the application
 * object's thread. The reads go through a table of function pointers, taken once from a library
 * loaded at first use. When that table is absent, the service check answers false, while the full
 * read throws with the loader's message.
 */
#include "features/contacts/data/eds_phone_contacts.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QThreadPool>

#include <functional>
#include <mutex>
#include <stdexcept>

#include "core/async/completer.h"
#include "core/platform/program_module.h"
#include "features/contacts/data/eds_address_book.h"

namespace vemba {

namespace {

template <class T>
QCoro::Task<T> onWorker(std::function<T()> work) {
  Completer<T> done;
  QThreadPool::globalInstance()->start([work = std::move(work), done]() mutable {
    // An exception must not leave a pool thread's function, so it is carried over and handed to
    // the waiting coroutine.
    std::exception_ptr failure;
    std::optional<T> value;
    try {
      value = work();
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued to the application object's thread, so that the completer is completed there and not
    // on the worker.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done, value = std::move(value), failure]() mutable {
          if (failure)
            done.completeError(failure);
          else
            done.complete(std::move(*value));
        },
        Qt::QueuedConnection);
  });
  Future<T> pending = done.future();
  co_return co_await pending;
}

struct LoadedBook {
  const EdsAddressBook* book = nullptr;
  QString error;
};

// The module, loaded once for the rest of the process (its code stays in use); from any thread.
const LoadedBook& loadedBook() {
  static LoadedBook loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    QLibrary module(programModuleFile(QStringLiteral("libvemba_eds.so")));
    using Entry = const EdsAddressBook* (*)();
    // The destructor of QLibrary does not unload, so the table stays valid after `module` goes out
    // of scope. A failed load is kept too and not tried again.
    if (auto entry = reinterpret_cast<Entry>(module.resolve(kEdsAddressBookEntry)))
      loaded.book = entry();
    else
      loaded.error = module.errorString();
  });
  return loaded;
}

}  // namespace

bool EdsPhoneContacts::serviceRuns() {
  const LoadedBook& loaded = loadedBook();
  return loaded.book && loaded.book->serviceRuns();
}

QList<StoredContact> EdsPhoneContacts::readAll() {
  const LoadedBook& loaded = loadedBook();
  if (!loaded.book) throw std::runtime_error("the address book module did not load: " + loaded.error.toStdString());
  return loaded.book->readAll();
}

QCoro::Task<ContactsAccess> EdsPhoneContacts::request() {
  QCoro::Task<bool> asking = onWorker<bool>([] { return serviceRuns(); });
  const bool runs = co_await std::move(asking);
  co_return runs ? ContactsAccess::granted : ContactsAccess::denied;
}

QCoro::Task<QList<PhoneContact>> EdsPhoneContacts::all() {
  QCoro::Task<QList<StoredContact>> reading = onWorker<QList<StoredContact>>([] { return readAll(); });
  const QList<StoredContact> stored = co_await std::move(reading);
  QList<PhoneContact> out;
  out.reserve(stored.size());
  // Entries without a name are left out here; named ones without a usable number stay.
  for (const StoredContact& s : stored)
    if (std::optional<PhoneContact> c = phoneContactFrom(s)) out.append(std::move(*c));
  co_return out;
}

}  // namespace vemba
