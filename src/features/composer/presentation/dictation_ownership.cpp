/*
 * Compares dictation tokens to tell one composer's recording and notices from another control's.
 */
#include "features/composer/presentation/dictation_ownership.h"

namespace vemba {

DictationOwnership::DictationOwnership(std::shared_ptr<DictationNotifier> dictation)
    : dictation_(std::move(dictation)) {}

bool DictationOwnership::mine() const { return dictation_ && dictation_->holds(token_); }

std::optional<QString> DictationOwnership::follow(const DictationState& global) {
  // An ended token moves to lastToken_ instead of vanishing, so its notice still matches in this
  // or a later state; starting_ holds the move back.
  if (!mine() && token_ && !starting_) {
    lastToken_ = token_;
    token_ = DictationToken{};
  }
  std::optional<QString> notice;
  if (dictation_ && global.notice && global.phase == DictationPhase::idle) {
    const DictationToken owner = dictation_->noticeOwner();
    if ((owner && (owner == lastToken_ || owner == token_)) || (!owner && global.notice == ownNotice_))
      notice = global.notice;
  }
  if (!global.notice) ownNotice_.reset();
  return notice;
}

}  // namespace vemba
