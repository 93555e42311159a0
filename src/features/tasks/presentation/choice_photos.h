#pragma once

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>

#include <functional>

#include "core/utils/json.h"
#include "features/conversations/domain/option_photos.h"

namespace vemba {

class Container;

// One shown option of a question: its readable label and the option string that is sent.
struct QuestionOption {
  QString label;
  QString option;
  bool operator==(const QuestionOption&) const = default;
};

struct PhotoOption {
  QString label;
  QString option;
  MediaRef photo;
  bool operator==(const PhotoOption&) const = default;
};

struct SplitOptions {
  QList<QuestionOption> plain;
  QList<PhotoOption> withPhoto;
};

// The options with a photo (looked up by option string, a later pair winning) and those without, both
// in the options' order.
SplitOptions splitByPhoto(const QList<QuestionOption>& options, const QList<OptionPhoto>& photos);

// {"index": index, "count": count}, what the photo events carry.
Json choicePhotoEventProperties(int index, int count);

// A horizontally scrolling strip of photo tiles, 10 px apart: tapping a tile (not while busy) answers with
// its option string; each tile's zoom button opens the photo full screen, busy or not.
class ChoicePhotos : public QScrollArea {
  Q_OBJECT
public:
  ChoicePhotos(QList<PhotoOption> options, std::function<void(QString)> onAnswer, bool busy, Container* container,
               QWidget* parent = nullptr);
  // Room for a 128 px photo, the caption's spacing and two caption lines.
  static int stripHeight();

private:
  void track(const QString& event, int index);

  QList<PhotoOption> options_;
  std::function<void(QString)> onAnswer_;
  bool busy_;
  Container* container_;
};

}  // namespace vemba
