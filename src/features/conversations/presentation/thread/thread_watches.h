#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "core/container/container.h"

namespace vemba {

// What features above the conversations do while a thread is open (the in-chat sign-in watches its
// questions). Each registered watch is attached once to every thread screen of a conversation; what it
// builds lives as long as the screen (its owner).
using ThreadWatch = void (*)(QWidget* screen, Container& container, const QString& conversationId);

class ThreadWatches {
public:
  void add(ThreadWatch watch) { watches_.push_back(watch); }
  void attach(QWidget* screen, Container& container, const QString& conversationId) const;
  static ThreadWatches& registered();

private:
  std::vector<ThreadWatch> watches_;
};

// A feature's registration, made once as the program loads, from the feature's own folder:
// `const ThreadWatchRegistration watch(&listenForChatSignIn);`.
struct ThreadWatchRegistration {
  explicit ThreadWatchRegistration(ThreadWatch watch) { ThreadWatches::registered().add(watch); }
};

}  // namespace vemba
