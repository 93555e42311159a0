/*
 * Lets the user find an address by typing or by the device's position, and hands the result to one
 * callback as a PickedAddress. Typed text waits out a debounce in typed() and goes to search();
 * the chosen row goes to pick(), which looks up its details. useHere() shares the position, reads
 * the fresh fix and asks for a street address. Both ways keep their state in shared fields such as
 * suggestions_, busy_ and locating_, and rebuild() draws the widget from them, so a change to
 * these fields needs that call to be seen.
 */
#include "features/places/presentation/address_search.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/color_role.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/run_for.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/location/data/device_location.h"
#include "features/location/data/location_api.h"
#include "features/location/presentation/last_fix.h"
#include "features/location/presentation/live_location.h"
#include "features/places/presentation/widgets/choice_row.h"

namespace vemba {
namespace {

// One id is sent with the searches and with the details lookup that follows them; pick() replaces
// it after a successful lookup.
QString freshSession() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The thin bar shown while a picked suggestion is looked up: a band that runs along the track.
class ThinProgress : public QWidget {
public:
  explicit ThinProgress(QWidget* parent) : QWidget(parent) {
    setFixedHeight(2);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const AppPalette& p = AppPalette::of(this);
    painter.fillRect(rect(), withAlpha(p.ink, 0.08));
    painter.fillRect(QRect(0, 0, width() / 3, height()), p.ink);
  }
};

QString suggestionTitle(const PlaceSuggestion& suggestion) {
  return suggestion.mainText.isEmpty() ? suggestion.description : suggestion.mainText;
}

}  // namespace

AddressSearch::AddressSearch(Container& container, std::function<void(PickedAddress)> onPicked, QWidget* parent)
    : QWidget(parent), container_(container), onPicked_(std::move(onPicked)), session_(freshSession()) {
  setObjectName(QStringLiteral("address-search-box"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  pill_ = new SearchPill(QStringLiteral("Search for a place"), [this](const QString& text) { typed(text); },
                         QStringLiteral("address-search"), false, this);
  // The filter sees the arrow and Enter keys before the text field does.
  pill_->field()->installEventFilter(this);
  column->addWidget(pill_);
  progress_ = new ThinProgress(this);
  progress_->hide();
  column->addWidget(progress_);
  rows_ = new QWidget(this);
  rowsColumn_ = new QVBoxLayout(rows_);
  rowsColumn_->setContentsMargins(0, 0, 0, 0);
  rowsColumn_->setSpacing(0);
  column->addWidget(rows_);
  here_ = new ChoiceRow({QStringLiteral("my_location"), QString()}, QStringLiteral("Use where I am now"), QString(), this);
  here_->setObjectName(QStringLiteral("address-search-here"));
  connect(here_, &QAbstractButton::clicked, this, [this] { useHere(); });
  column->addWidget(here_);
  offNote_ = new PaletteText(QStringLiteral("Place search is off right now. Type the address below."),
                             {dmSans(13), role(&AppPalette::muted), 1.35, 0}, this);
  offNote_->setObjectName(QStringLiteral("address-search-off"));
  offNote_->hide();
  column->addWidget(offNote_);
  // Comes last, because rebuild() touches the child widgets created above.
  rebuild();
}

AddressSearch::~AddressSearch() { debounce_.cancel(); }

bool AddressSearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pill_->field() && event->type() == QEvent::KeyPress && !suggestions_.isEmpty()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const int count = int(suggestions_.size());
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
      const int step = key->key() == Qt::Key_Down ? 1 : -1;
      // From no highlight, Down goes to the first row and Up to the last. Otherwise it wraps: with
      // 5 rows, Down from 4 gives (4 + 1 + 5) % 5 = 0 and Up from 0 gives (0 - 1 + 5) % 5 = 4.
      // Adding the count keeps the remainder from going negative.
      highlighted_ = highlighted_ < 0 ? (step > 0 ? 0 : count - 1) : (highlighted_ + step + count) % count;
      rebuild();
      return true;
    }
    // With no row highlighted, or during a lookup, Enter is passed on to the field.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && highlighted_ >= 0 && !busy_) {
      pick(suggestions_[highlighted_]);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AddressSearch::typed(const QString& text) {
  // Each keystroke drops the waiting search, so only the text left after a pause of kDebounce is
  // sent.
  debounce_.cancel();
  const QString query = text.trimmed();
  if (query.size() < 2) {
    suggestions_.clear();
    highlighted_ = -1;
    rebuild();
    return;
  }
  QPointer<AddressSearch> self(this);
  debounce_ = Clock::current().startTimer(kDebounce, [self, query] {
    if (self) self->search(query);
  });
}

void AddressSearch::search(const QString& query) {
  // Replies can arrive out of order. If a second search starts before the first has answered, the
  // first reply carries 1 while generation_ is 2, and it is dropped, whether it succeeded or
  // failed.
  const int generation = ++generation_;
  const std::optional<GeoPoint> near = container_.read(lastFixProvider.notifier())->fresh();
  std::shared_ptr<LocationApi> api = container_.read(locationApiProvider);
  runFor(
      this, api->search(query, near, session_),
      [this, generation](std::optional<QList<PlaceSuggestion>> found) {
        if (generation != generation_) return;
        // No list at all means the search is off and swaps the field for the note; an empty list
        // only means no matches.
        searchOff_ = !found.has_value();
        suggestions_ = found ? found->mid(0, kMaxSuggestions) : QList<PlaceSuggestion>();
        highlighted_ = -1;
        rebuild();
      },
      [this, generation](std::exception_ptr) {
        if (generation != generation_) return;
        // A failed request leaves searchOff_ alone, so the field stays as it was for another try.
        suggestions_.clear();
        highlighted_ = -1;
        rebuild();
      });
}

void AddressSearch::pick(const PlaceSuggestion& suggestion) {
  if (busy_) return;
  busy_ = true;
  rebuild();
  std::shared_ptr<LocationApi> api = container_.read(locationApiProvider);
  runFor(
      this, api->details(suggestion.placeId, session_),
      [this, suggestion](std::optional<PlaceDetails> details) {
        busy_ = false;
        if (!details) {
          rebuild();
          VembaToast::error(this, QStringLiteral("Couldn't find that place. Try another."));
          return;
        }
        // The callback belongs to the owner and may destroy this widget, so the pointer is checked
        // before any member is used again.
        QPointer<AddressSearch> self(this);
        onPicked_(PickedAddress{details->address.isEmpty() ? suggestion.description : details->address, details->area,
                                details->city, details->lat, details->lng, details->placeId});
        if (!self) return;
        pill_->field()->clear();
        // The new address came from the search, so the "Pinned to" line no longer applies.
        pinnedTo_.reset();
        suggestions_.clear();
        highlighted_ = -1;
        session_ = freshSession();
        rebuild();
      },
      [this](std::exception_ptr) {
        busy_ = false;
        rebuild();
        VembaToast::error(this, QStringLiteral("Couldn't look that place up. Try again."));
      });
}

void AddressSearch::useHere() {
  if (locating_) return;
  locating_ = true;
  rebuild();
  std::shared_ptr<LiveLocationNotifier> live = container_.read(liveLocationProvider.notifier());
  runFor(this, live->shareNow(), [this](std::optional<QString> problem) {
    locating_ = false;
    rebuild();
    // The fix decides, not the problem: if sharing failed but a fresh fix exists, the pin goes
    // ahead without label and city. The problem text is shown only when there is no fix.
    const std::optional<GeoPoint> fix = container_.read(lastFixProvider.notifier())->fresh();
    if (!fix) {
      VembaToast::error(this, problem.value_or(kNoFixText));
      return;
    }
    QString label;
    QString city;
    if (!problem) {
      if (const std::optional<LivePlace> area = container_.read(liveLocationProvider).value().value_or(std::nullopt)) {
        label = area->label.trimmed();
        city = area->city.trimmed();
      }
    }
    // The label "Bandra West, Mumbai" with city "Mumbai" gives the area "Bandra West". The label
    // "Mumbai" alone equals the city, so the area is left empty and the name does not appear
    // twice.
    const QString firstPart = label.section(u',', 0, 0).trimmed();
    const GeoPoint at = *fix;
    std::shared_ptr<DeviceLocation> device = container_.read(deviceLocationProvider);
    runFor(this, device->streetAddress(at), [this, at, label, city, firstPart](std::optional<QString> street) {
      QPointer<AddressSearch> alive(this);
      // A missing street still counts as a pick: the address is then empty and the toast asks the
      // user to fill it in. There is no place id, since no search result was chosen.
      onPicked_(PickedAddress{street.value_or(QString()),
                              firstPart.compare(city, Qt::CaseInsensitive) == 0 ? QString() : firstPart, city, at.lat,
                              at.lng, std::nullopt});
      if (!alive) return;
      pinnedTo_ = label.isEmpty() ? QStringLiteral("your location") : label;
      rebuild();
      VembaToast::success(this, street ? QStringLiteral("Pinned. Add your flat number to the address.")
                                       : QStringLiteral("Pinned. Add the flat and street below."));
    });
  });
}

void AddressSearch::rebuild() {
  pill_->setVisible(!searchOff_);
  offNote_->setVisible(searchOff_);
  progress_->setVisible(busy_);
  // takeAt() hands over the layout item but not its widget, so the two are disposed of separately.
  while (QLayoutItem* item = rowsColumn_->takeAt(0)) {
    if (QWidget* row = item->widget()) {
      // Hidden at once, because the row exists until the event loop deletes it. That delay is
      // needed: the row may be the one being clicked, and pick() is then still using the
      // suggestion held by its slot.
      row->hide();
      row->deleteLater();
    }
    delete item;
  }
  for (int i = 0; i < suggestions_.size(); ++i) {
    // A copy for the slot, so a click does not depend on an index into a list that may have
    // changed.
    const PlaceSuggestion suggestion = suggestions_[i];
    auto* row = new ChoiceRow({QStringLiteral("place"), QString()}, suggestionTitle(suggestion), suggestion.secondaryText, rows_);
    row->setObjectName(QStringLiteral("address-result-") + suggestion.placeId);
    row->setTakesTaps(!busy_);
    row->setHighlighted(i == highlighted_);
    connect(row, &QAbstractButton::clicked, this, [this, suggestion] { pick(suggestion); });
    rowsColumn_->addWidget(row);
  }
  rows_->setVisible(!suggestions_.isEmpty());
  // Finding the position takes precedence over an earlier pin; with neither, the subtitle is
  // empty.
  here_->setSubtitle(locating_ ? QStringLiteral("Finding you…")
                               : pinnedTo_ ? QStringLiteral("Pinned to ") + *pinnedTo_ : QString());
  here_->setTakesTaps(!locating_);
  updateGeometry();
}

}  // namespace vemba
#include "moc_address_search.cpp"
