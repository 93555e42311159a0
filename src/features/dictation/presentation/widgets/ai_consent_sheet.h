#pragma once

#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

namespace vemba {

// Asks once per user before the first recording: what is recorded, where the voice goes, what happens
// to the words. `onAnswer` gets true for "Agree and continue", false for "Not now, I'll type instead".
class AiConsentSheet : public QWidget {
  Q_OBJECT
public:
  explicit AiConsentSheet(std::function<void(bool)> onAnswer, QWidget* parent = nullptr);
};

// Shows the sheet in the context's window; true only when the user agreed (dismissing is a decline).
QCoro::Task<bool> showAiConsentSheet(const QWidget* context);

}  // namespace vemba
