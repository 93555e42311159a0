#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/message_card.h"
#include "features/tasks/domain/browser_approval.h"

namespace vemba {

// The card restated as an approval about the assistant's browser, when it is one.
std::optional<BrowserApproval> browserApprovalOf(const MessageCard& card, const std::optional<QString>& pageAddress);

// A browser action stated as a plain question, with the approval actions while pending. Object name
// "browser-approval".
class BrowserApprovalCard : public QWidget {
  Q_OBJECT
public:
  BrowserApprovalCard(const MessageCard& card, BrowserApproval approval, std::function<void(CardChoice)> resolve,
                      bool busy, std::function<void()> edit, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;
};

}  // namespace vemba
