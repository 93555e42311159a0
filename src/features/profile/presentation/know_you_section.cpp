/*
 * Shows what the assistant knows of the user: a picture on top (the meter and the summary), then
 * two tabs, the learned memories and the world areas. A provider change or a tab switch leads to
 * rebuild(), which watches the providers and turns their state into a text key for each half. A
 * half whose key is unchanged keeps its widgets; otherwise its column is emptied and filled again.
 * Row actions go the other way, through the notifiers, and the changed state comes back by the
 * same watch. Editing and forgetting are coroutines that may outlive the section, so they check
 * for it after each wait.
 */
#include "features/profile/presentation/know_you_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/text/time_labels.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/color_role.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/error_view.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/row_card.h"
#include "core/widgets/segmented_pills.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/vault_components.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_toast.h"
#include "core/network/describe_error.h"
#include "features/auth/presentation/widgets/text_button.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/profile/presentation/world_parts.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba {

namespace {

void clearColumn(QVBoxLayout* column) {
  emptyLayout(column);
}

// A loader of 20 centred, 24 above and below.
void addSmallLoader(QVBoxLayout* column, QWidget* parent) {
  column->addSpacing(24);
  column->addWidget(new VembaLoader(20, std::nullopt, parent), 0, Qt::AlignHCenter);
  column->addSpacing(24);
}

// A text of the memory list, the confirmed set and the world that says whether a tab must be built again.
QString memoriesKey(const AsyncValue<QList<Memory>>& memories, const QSet<QString>& confirmed) {
  // A value is asked for before an error, so a list that is still held counts as a list even when
  // an error comes with it.
  if (!memories.hasValue()) return memories.hasError() ? QStringLiteral("error") : QStringLiteral("loading");
  // Each memory adds its id, text and creation time, and a "+" once confirmed. Confirming one
  // therefore changes the key and has the tab built again with the new button. Anything else a row
  // comes to show must be added here, or its changes will not appear.
  QString key = QStringLiteral("list");
  for (const Memory& m : *memories.value())
    key += u'|' + m.id + u'\u0001' + m.text + u'\u0001' + QString::number(m.createdAt.toMSecsSinceEpoch()) +
           (confirmed.contains(m.id) ? QStringLiteral("+") : QString());
  return key;
}

}  // namespace

// Builds the row once from a snapshot: it has no setters, so a new text or a confirmation shows
// through a new row. The three callbacks are moved into the buttons, and the object names carry
// the memory's id so that one row can be told from another.
LearnedRow::LearnedRow(const Memory& memory, bool confirmed, std::function<void()> onConfirm, std::function<void()> onEdit,
                       std::function<void()> onForget, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("you-row-") + memory.id);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 12, 10);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new SoftCircle({QStringLiteral("auto_awesome"), std::nullopt, std::nullopt}, 36, std::nullopt, this), 0,
                 Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* text = new PaletteText(memory.text, {dmSans(17, 500), role(&AppPalette::ink), 1.35, 0}, this);
  text->setObjectName(QStringLiteral("you-text-") + memory.id);
  texts->addWidget(text);
  // A creation time of exactly 0 ms since the epoch is treated as having no date to show.
  const QString when = memory.createdAt.toMSecsSinceEpoch() == 0 ? QStringLiteral("Learned recently")
                                                                 : QStringLiteral("Learned ") + shortTime(memory.createdAt);
  auto* learned = new PaletteText(when, {dmSans(13), role(&AppPalette::muted)}, this);
  learned->setObjectName(QStringLiteral("you-when-") + memory.id);
  texts->addWidget(learned);
  top->addLayout(texts, 1);
  column->addLayout(top);
  column->addSpacing(6);
  auto* actions = new QWidget(this);
  auto* flow = new QHBoxLayout(actions);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setSpacing(4);
  // The stretch comes first and takes the spare width, which pushes the buttons to the right.
  flow->addStretch(1);
  auto* confirm = new TextButton(confirmed ? QStringLiteral("\u2713 Thanks") : QStringLiteral("\u2713 That's right"),
                                 role(confirmed ? &AppPalette::muted : &AppPalette::ink), 14, std::move(onConfirm), actions);
  confirm->setObjectName(confirmKey(memory.id));
  // Once confirmed, the button stays as a disabled thank-you and cannot be tapped again.
  confirm->setEnabled(!confirmed);
  auto* edit = new TextButton(QStringLiteral("Edit"), role(&AppPalette::muted), 14, std::move(onEdit), actions);
  edit->setObjectName(editKey(memory.id));
  // The visible label is the same in each row, so the spoken name adds the memory's text.
  edit->setAccessibleName(QStringLiteral("Edit ") + memory.text);
  auto* forget = new TextButton(QStringLiteral("Forget"), role(&AppPalette::muted), 14, std::move(onForget), actions);
  forget->setObjectName(forgetKey(memory.id));
  forget->setAccessibleName(QStringLiteral("Forget ") + memory.text);
  for (QWidget* button : {static_cast<QWidget*>(confirm), static_cast<QWidget*>(edit), static_cast<QWidget*>(forget)}) {
    button->setContentsMargins(8, 6, 8, 6);
    flow->addWidget(button);
  }
  column->addWidget(actions);
}

KnowYouSection::KnowYouSection(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("know-you-section"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  picture_ = new QWidget(this);
  pictureColumn_ = new QVBoxLayout(picture_);
  pictureColumn_->setContentsMargins(0, 0, 0, 0);
  pictureColumn_->setSpacing(0);
  column->addWidget(picture_);
  column->addSpacing(16);
  pills_ = new SegmentedPills({QStringLiteral("Recently learned"), QStringLiteral("Your world")}, 0,
                              [this](int index) { selectTab(index); }, {}, this);
  pills_->setObjectName(QStringLiteral("know-you-tabs"));
  pills_->enableKeyboardTabs();
  column->addWidget(pills_);
  column->addSpacing(16);
  tabBody_ = new QWidget(this);
  tabColumn_ = new QVBoxLayout(tabBody_);
  tabColumn_->setContentsMargins(0, 0, 0, 0);
  tabColumn_->setSpacing(0);
  column->addWidget(tabBody_);
  // Must stay last: rebuild() fills pictureColumn_ and tabColumn_, which do not exist until the
  // lines above have run.
  watcher_.rebuildNow();
}

void KnowYouSection::selectTab(int tab) {
  if (tab == tab_) return;
  // Stored before the pills are told, so a further call with the same index ends at the test
  // above.
  tab_ = tab;
  pills_->setSelectedIndex(tab);
  // Goes through both halves, but the picture's key has not changed if its profile has not, so
  // usually just the tab is built.
  rebuild();
}

void KnowYouSection::rebuild() {
  rebuildPicture();
  rebuildTab();
}

void KnowYouSection::rebuildPicture() {
  // Watched before the early return below, so each run of the rebuild asks for the profile even
  // when nothing is drawn again.
  const AsyncValue<Profile> profile = watcher_.watch(profileProvider);
  // The key holds both fields of Profile, for example "p|62|Likes quiet mornings", so equal keys
  // mean an equal picture. A field added to Profile and drawn here belongs in the key too.
  const QString key = profile.hasValue()
                          ? QStringLiteral("p|") + QString::number(profile.value()->understanding) + u'|' + profile.value()->summary
                          : (profile.hasError() ? QStringLiteral("error") : QStringLiteral("loading"));
  if (key == pictureShown_) return;
  pictureShown_ = key;
  clearColumn(pictureColumn_);
  if (profile.hasValue()) {
    auto* meter = new UnderstandingMeter(profile.value()->understanding,
                                         QStringLiteral("The more I understand, the less you have to explain."),
                                         QStringLiteral("I understand"), picture_);
    meter->setObjectName(QStringLiteral("know-you-meter"));
    pictureColumn_->addWidget(meter);
    pictureColumn_->addSpacing(20);
    const bool empty = profile.value()->summary.isEmpty();
    auto* summary = new PaletteText(
        empty ? QStringLiteral("I'm still getting to know you. Tell me something below, or teach me what you like, and this "
                               "picture fills in.")
              : profile.value()->summary,
        {dmSans(17), role(empty ? &AppPalette::muted : &AppPalette::ink), 1.6, 0}, picture_);
    summary->setObjectName(QStringLiteral("know-you-summary"));
    pictureColumn_->addWidget(summary);
  } else if (profile.hasError()) {
    // The retry captures the container and not the section; the container has to outlive the
    // button.
    Container* box = &watcher_.container();
    pictureColumn_->addWidget(new ErrorView(profile.error(), [box] {
      fireAndLog(box->read(profileProvider.notifier())->refresh(), QStringLiteral("profile retry"));
    }, picture_));
  } else {
    pictureColumn_->addSpacing(32);
    pictureColumn_->addWidget(new LoadingView(picture_));
  }
}

void KnowYouSection::rebuildTab() {
  Container* box = &watcher_.container();
  QString key;
  // Both values start as loading, and just the one of the open tab is replaced below; the hidden
  // tab's provider is not watched in this run.
  AsyncValue<QList<Memory>> memories = AsyncValue<QList<Memory>>::loading();
  QSet<QString> confirmed;
  AsyncValue<World> world = AsyncValue<World>::loading();
  if (tab_ == 0) {
    memories = watcher_.watch(memoriesProvider);
    confirmed = watcher_.watch(confirmedMemoriesProvider);
    key = QStringLiteral("0|") + memoriesKey(memories, confirmed);
  } else {
    world = watcher_.watch(worldProvider);
    // A world has no short text key, so a counter stands in for it: it goes up by one when the new
    // world differs from the last one shown. An equal world that arrives again gives the same key,
    // and the cards stay as they are.
    if (world.hasValue()) {
      // Areas compare whole: a card shows most of an area.
      if (!worldShown_ || !(*worldShown_ == *world.value())) ++worldGeneration_;
      worldShown_ = *world.value();
      key = QStringLiteral("1|world|") + QString::number(worldGeneration_);
    } else {
      // The message is part of the key, so a different error replaces the note on screen.
      key = world.hasError() ? QStringLiteral("1|error|") + describeError(world.error()) : QStringLiteral("1|loading");
    }
  }
  // The "0|" or "1|" in front makes the keys of the two tabs differ even when both are loading, so
  // a switch always builds the tab again.
  if (key == tabShown_) return;
  tabShown_ = key;
  clearColumn(tabColumn_);
  if (tab_ == 0) {
    // An error takes over the tab only when there is no list to show.
    if (!memories.hasValue() && memories.hasError()) {
      tabColumn_->addWidget(new ErrorView(memories.error(), [box] {
        fireAndLog(box->read(memoriesProvider.notifier())->refresh(), QStringLiteral("memories retry"));
      }, tabBody_));
    } else if (!memories.hasValue()) {
      addSmallLoader(tabColumn_, tabBody_);
    } else if (memories.value()->isEmpty()) {
      tabColumn_->addSpacing(24);
      tabColumn_->addWidget(new MascotOrb(MascotState::idle, 64, tabBody_), 0, Qt::AlignHCenter);
      tabColumn_->addSpacing(14);
      auto* note = new QuietNote(QStringLiteral("Nothing learned yet. Tell me something below and I'll remember it."),
                                 Qt::AlignHCenter, tabBody_);
      note->setObjectName(QStringLiteral("know-you-empty"));
      tabColumn_->addWidget(note);
      tabColumn_->addSpacing(24);
    } else {
      // Only the rows near the viewport are widgets: thousands of memories scroll as a few dozen.
      const QList<Memory> learned = *memories.value();
      auto* rows = new VirtualColumn;
      rows->setObjectName(QStringLiteral("know-you-learned-rows"));
      rows->setEstimatedRowHeight(96);
      rows->setWholeUpTo(60);  // a short list stays whole: each row reachable by Tab at once
      // Runs later too, as rows scroll into view, so the list and the confirmed set are captured
      // by value and not as references to locals. They stay a matching snapshot: a change in
      // either gives a new key and a new column.
      rows->setRows([this, box, learned, confirmed](int i, QWidget* parent) -> QWidget* {
        const Memory& memory = learned.at(i);
        const QString id = memory.id;
        auto* row = new LearnedRow(
            memory, confirmed.contains(id),
            [box, id] {
              // The row does not change itself. The provider gets a set with this id added, and
              // the watch in rebuildTab() then leads to a new row with `confirmed` true.
              box->read(confirmedMemoriesProvider.notifier())->update([&id](QSet<QString> set) {
                set.insert(id);
                return set;
              });
            },
            [this, memory] { edit(memory); }, [this, memory] { forget(memory); });
        row->setParent(parent);
        return row;
      });
      // Must equal the size of the captured list, since the row builder calls at(i) without a
      // range check of its own.
      rows->setCount(int(learned.size()));
      auto* card = virtualRowCard(rows, 28, tabBody_);
      card->setObjectName(QStringLiteral("know-you-learned"));
      tabColumn_->addWidget(card);
    }
    return;
  }
  if (world.hasValue()) {
    // The grid's callback holds a guarded pointer, which reads as null once the section is
    // destroyed; a late tap then does nothing.
    QPointer<KnowYouSection> self(this);
    tabColumn_->addWidget(new WorldGrid(world.value()->ordered(), [self](const WorldArea& area) {
      if (self) self->openArea(area);
    }, tabBody_));
  } else if (world.hasError()) {
    auto* note = new QuietNote(describeError(world.error()), Qt::AlignLeft, tabBody_);
    note->setObjectName(QStringLiteral("know-you-world-error"));
    tabColumn_->addWidget(note);
  } else {
    addSmallLoader(tabColumn_, tabBody_);
  }
}

void KnowYouSection::openArea(const WorldArea& area) {
  // Without a router a tap on an area has no effect. Only the key goes into the route, not the
  // area itself.
  if (router_) fireAndLog(router_->push(AppRoutes::worldArea(area.key)), QStringLiteral("open world area"));
}

// Asks for a new text, saves it and then refreshes what the section shows. It returns at the first
// wait, while the prompt is still open; the rest runs in the coroutine handed to fireAndLog().
void KnowYouSection::edit(const Memory& memory) {
  QPointer<KnowYouSection> self(this);
  Container* box = &watcher_.container();
  // The lambda captures nothing on purpose of lifetime: `run` is destroyed when edit() returns,
  // and captures would go with it, while parameters taken by value live in the coroutine's frame.
  auto run = [](QPointer<KnowYouSection> self, Container* box, Memory memory) -> QCoro::Task<> {
    const std::optional<QString> text = co_await promptText(self, memory.text, QStringLiteral("Edit what Vemba knows"), 4);
    // Only spaces changed: the fact is the same.
    if (!text || text->simplified() == memory.text.simplified() || !self) co_return;
    // The shared pointer keeps the notifier alive while the save is awaited.
    std::shared_ptr<MemoriesNotifier> memories = box->read(memoriesProvider.notifier());
    try {
      QCoro::Task<Memory> editing = memories->edit(memory.id, *text);
      co_await std::move(editing);
    } catch (...) {
      // On failure the error is shown if the section is still there, and the coroutine ends
      // without a refresh.
      if (self) showError(self, std::current_exception());
      co_return;
    }
    // The save has already succeeded here; with the section gone just the refresh is skipped.
    if (!self) co_return;
    QCoro::Task<> refreshing = refreshKnowYou(box);
    co_await std::move(refreshing);
  };
  fireAndLog(run(self, box, memory), QStringLiteral("edit memory"));
}

// Deletes at once, with no question asked in this method, and follows the same path as edit():
// wait, show an error or refresh. The row leaves the screen when the memory list changes, not by
// any call here.
void KnowYouSection::forget(const Memory& memory) {
  QPointer<KnowYouSection> self(this);
  Container* box = &watcher_.container();
  auto run = [](QPointer<KnowYouSection> self, Container* box, QString id) -> QCoro::Task<> {
    std::shared_ptr<MemoriesNotifier> memories = box->read(memoriesProvider.notifier());
    try {
      QCoro::Task<> deleting = memories->delete_(id);
      co_await std::move(deleting);
    } catch (...) {
      if (self) showError(self, std::current_exception());
      co_return;
    }
    // Checked again because the section may have been closed during the delete, which stays done
    // either way.
    if (!self) co_return;
    QCoro::Task<> refreshing = refreshKnowYou(box);
    co_await std::move(refreshing);
  };
  fireAndLog(run(self, box, memory.id), QStringLiteral("forget memory"));
}

}  // namespace vemba
