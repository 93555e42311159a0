/*
 * Runs one idea from tap to result: a sheet shows what will be asked of the assistant, and the
 * user's choice becomes a chat, a new intent or the connectors page. tryDiscoverIdea drives it: it
 * reports the tap, works out which connectors are missing, awaits the sheet, then acts on the
 * choice. The sheet itself only closes its modal route with a DiscoverTryChoice, carried in a
 * QVariant and unpacked by showDiscoverTrySheet. The page or router may be destroyed during any
 * wait, so both are held as QPointers and tested after it.
 */
#include "features/discover/presentation/discover_try.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/ui/modal_route.h"
#include "core/widgets/color_role.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/vemba_toast.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/discover/data/discover_api.h"
#include "features/discover/domain/missing_connectors.h"
#include "features/discover/presentation/discover_notifier.h"

// Lets QVariant carry the choice from finish to showDiscoverTrySheet. The macro has to stand at
// global scope, outside the namespace, and ahead of the code that packs or unpacks the type.
Q_DECLARE_METATYPE(vemba::DiscoverTryChoice)

namespace vemba {

namespace {

// The tinted box around what the assistant is asked to do.
class InstructionBox : public QWidget {
public:
  InstructionBox(const QString& instruction, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    column->addWidget(new PaletteText(QStringLiteral("WHAT VEMBA WILL DO"), {dmSans(10, 500, 1.4), role(&AppPalette::muted)}, this));
    column->addWidget(new PaletteText(instruction, {dmSans(13), role(&AppPalette::ink), 1.35, 0}, this));
  }

protected:
  // The colour is looked up at each paint and not stored, so a repaint after a palette change uses
  // the new one.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::of(this).secondary);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
  }
};

DiscoverEvent eventOf(DiscoverEventKind kind, const QString& idea) { return DiscoverEvent{kind, idea, std::nullopt}; }

}  // namespace

DiscoverTrySheet::DiscoverTrySheet(const DiscoverIdea& idea, const QStringList& missing, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("discover-try-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PaletteText(idea.headline, {dmSans(17, 500), role(&AppPalette::ink), 1.25, 0}, this));
  column->addWidget(verticalGap(6, this));
  column->addWidget(new PaletteText(idea.description, {dmSans(13), role(&AppPalette::muted), 1.35, 0}, this));
  column->addWidget(verticalGap(14, this));
  column->addWidget(new InstructionBox(idea.instruction, this));
  if (!missing.isEmpty()) {
    column->addWidget(verticalGap(14, this));
    auto* line = new QLabel(this);
    line->setObjectName(QStringLiteral("discover-try-set-up"));
    line->setAccessibleName(QStringLiteral("Set it up"));
    line->setFocusPolicy(Qt::StrongFocus);
    line->setWordWrap(true);
    line->setTextFormat(Qt::RichText);
    line->setFont(dmSans(13));
    const QColor primary = AppPalette::of(this).primary;
    // The label renders rich text, so the names are escaped before they join the markup: "A&B"
    // goes in as "A&amp;B". The arg call binds to the second literal only, so a "%1" inside a
    // connector name is left alone.
    line->setText(QStringLiteral("Works best with ") + missing.join(QStringLiteral(", ")).toHtmlEscaped() +
                  QStringLiteral(". <a href=\"setup\" style=\"color:%1; font-weight:500; text-decoration:underline\">Set it up</a>"
                                 " or continue and Vemba will ask when it needs access.")
                      .arg(primary.name()));
    line->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    followPalette(line, {{QPalette::WindowText, role(&AppPalette::ink)}});
    // The execution value is just a filler here: tryDiscoverIdea returns on setUpApps before it
    // looks at execution.
    connect(line, &QLabel::linkActivated, this,
            [this] { finish(DiscoverTryChoice{DiscoverTryChoice::Kind::setUpApps, DiscoverExecution::once}); });
    column->addWidget(line);
  }
  // Builds the tap handler for a pill. The inner lambda copies e, because it runs long after this
  // constructor has returned.
  auto run = [this](DiscoverExecution e) { return [this, e] { finish(DiscoverTryChoice{DiscoverTryChoice::Kind::run, e}); }; };
  const bool once = idea.can(DiscoverExecution::once);
  if (once) {
    PillOptions o;
    o.icon = QStringLiteral("auto_awesome");
    auto* pill = new InkPill(QStringLiteral("Do this now"), run(DiscoverExecution::once), o, this);
    pill->setObjectName(QStringLiteral("discover-try-once"));
    pill->setAccessibleName(QStringLiteral("Do this now"));
    column->addWidget(verticalGap(16, this));
    column->addWidget(pill);
  }
  if (idea.can(DiscoverExecution::routine)) {
    PillOptions o;
    o.icon = QStringLiteral("repeat");
    // The first way to run gets the filled pill. With once on offer, routine is outlined and sits
    // 10 below it; without once, routine takes the filled style and the wider gap of 16.
    QWidget* pill = once ? static_cast<QWidget*>(new OutlinePill(QStringLiteral("Make this a Routine"), run(DiscoverExecution::routine), o, this))
                         : new InkPill(QStringLiteral("Make this a Routine"), run(DiscoverExecution::routine), o, this);
    pill->setObjectName(QStringLiteral("discover-try-routine"));
    pill->setAccessibleName(QStringLiteral("Make this a Routine"));
    column->addWidget(verticalGap(once ? 10 : 16, this));
    column->addWidget(pill);
  }
  if (idea.can(DiscoverExecution::intent)) {
    PillOptions o;
    o.icon = QStringLiteral("track_changes");
    auto* pill = new OutlinePill(QStringLiteral("Add to my Intents"), run(DiscoverExecution::intent), o, this);
    pill->setObjectName(QStringLiteral("discover-try-intent"));
    pill->setAccessibleName(QStringLiteral("Add to my Intents"));
    column->addWidget(verticalGap(10, this));
    column->addWidget(pill);
  }
}

// Closing the route is what resumes the coroutine waiting on the sheet. A sheet that is not inside
// a modal route has nothing to close, so the choice is dropped.
void DiscoverTrySheet::finish(DiscoverTryChoice choice) {
  if (auto* route = ModalRoute::of(this)) route->close(QVariant::fromValue(choice));
}

QCoro::Task<std::optional<DiscoverTryChoice>> showDiscoverTrySheet(const QWidget* context, DiscoverIdea idea,
                                                                   QStringList missing) {
  // The builder owns copies of the idea and the names, so it doesn't depend on when the sheet
  // calls it.
  std::function<QWidget*()> content = [idea, missing] { return new DiscoverTrySheet(idea, missing); };
  const std::optional<QVariant> result = co_await showVembaSheet(context, content);
  // No result and a result of another type both become nullopt, which the caller takes as "do
  // nothing".
  if (!result || !result->canConvert<DiscoverTryChoice>()) co_return std::nullopt;
  co_return result->value<DiscoverTryChoice>();
}

QCoro::Task<> tryDiscoverIdea(QWidget* page, Container& container, Router* routerRaw, DiscoverIdea idea) {
  QPointer<QWidget> alive(page);
  QPointer<Router> router(routerRaw);
  Container* box = &container;
  auto reporter = box->read(discoverReporterProvider);
  // Reported before the sheet opens, so a try counts even when the user then dismisses the sheet.
  reporter->report(eventOf(DiscoverEventKind::tryIt, idea.id));
  // The apps are read only if their provider already exists. Otherwise the optional stays empty,
  // which tells missingConnectorNames that the list is unknown and not that no app is connected.
  std::optional<QList<ConnectedApp>> apps;
  if (box->exists(appsProvider)) apps = box->read(appsProvider).value();
  const QStringList missing = missingConnectorNames(idea.connectors, apps);
  const std::optional<DiscoverTryChoice> choice = co_await showDiscoverTrySheet(page, idea, missing);
  if (!choice || !alive) co_return;
  if (choice->kind == DiscoverTryChoice::Kind::setUpApps) {
    if (router) co_await router->push(QStringLiteral("/connectors"));
    co_return;
  }
  switch (choice->execution) {
    case DiscoverExecution::once:
      reporter->report(eventOf(DiscoverEventKind::once, idea.id));
      co_await startDiscoverChat(alive, *box, router, idea.instruction);
      break;
    case DiscoverExecution::routine:
      reporter->report(eventOf(DiscoverEventKind::routine, idea.id));
      // The routine is set up by the assistant in a chat, so only the wording differs from once:
      // "Water the plants" is sent as "Set this up as a routine for me: Water the plants".
      co_await startDiscoverChat(alive, *box, router, QStringLiteral("Set this up as a routine for me: ") + idea.instruction);
      break;
    case DiscoverExecution::intent:
      reporter->report(eventOf(DiscoverEventKind::intent, idea.id));
      // An intent starts no chat; the new intent page is opened with the headline, not the
      // instruction.
      if (router) co_await router->push(AppRoutes::newIntentWith(idea.headline));
      break;
  }
}

QCoro::Task<> startDiscoverChat(QWidget* page, Container& container, Router* routerRaw, QString text) {
  QPointer<QWidget> alive(page);
  QPointer<Router> router(routerRaw);
  Container* box = &container;
  // Held in a local so the notifier handle stays in the coroutine frame while start is awaited.
  auto chat = box->read(newChatProvider.notifier());
  const std::optional<QString> id = co_await chat->start(text);
  // This test comes before the id is looked at: with the page gone there is nowhere to show the
  // message and box is not touched again. The chat may still have been started.
  if (!alive) co_return;
  if (!id) {
    showMessage(alive, kCouldNotStart);
    co_return;
  }
  if (!router) co_return;
  co_await router->push(AppRoutes::thread(*id));
  // Runs once the push completes, and the page may have gone in the meantime, hence the second
  // test. Invalidating makes the feed load again.
  if (alive) box->invalidate(discoverProvider);
}

}  // namespace vemba
#include "moc_discover_try.cpp"
