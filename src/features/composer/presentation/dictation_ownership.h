#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "features/dictation/presentation/dictation_notifier.h"

namespace vemba {

// Which recording a composer may act on and speak of: the one it started (its token), the one whose end
// it may still report, and a notice it said itself. Another control's dictation is none of its business.
class DictationOwnership {
public:
  explicit DictationOwnership(std::shared_ptr<DictationNotifier> dictation = nullptr);

  // Whether the running dictation is the one this composer started.
  bool mine() const;
  const DictationToken& token() const { return token_; }
  // While the mic is being asked for (consent, start), the token is not given up.
  bool starting() const { return starting_; }
  void setStarting(bool starting) { starting_ = starting; }
  void started(DictationToken token) { token_ = std::move(token); }
  // A notice this composer said itself (one without an owning dictation).
  void said(const QString& notice) { ownNotice_ = notice; }

  // Follows a new dictation state: a recording of its own that ended becomes the one whose end it may
  // still report; gives the notice this composer shows, if the notice is its own.
  std::optional<QString> follow(const DictationState& global);

private:
  std::shared_ptr<DictationNotifier> dictation_;
  bool starting_ = false;
  DictationToken token_;
  DictationToken lastToken_;
  std::optional<QString> ownNotice_;
};

}  // namespace vemba
