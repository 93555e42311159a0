#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace vemba {

// A question card in its meeting-invite look. Object name "meeting-invite".
class MeetingInviteCard : public QWidget {
  Q_OBJECT
public:
  MeetingInviteCard(QString question, QStringList options, bool pending, std::optional<QString> answer, bool expired,
                    bool busy, std::function<void(QString)> choose, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;
};

}  // namespace vemba
