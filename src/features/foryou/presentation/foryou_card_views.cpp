/*
 * Builds digest rows from an information card's JSON and plugs two views into the card registry: a
 * countdown for scheduled sends and these rows. The registration is a namespace-scope object, so
 * it happens during static initialization without an explicit call.
 */
#include "features/conversations/presentation/widgets/card_views.h"
#include "features/foryou/presentation/foryou_card_views.h"
#include "features/foryou/presentation/send_countdown.h"
#include "features/foryou/presentation/widgets/foryou_digest_rows.h"

namespace vemba {

QWidget* forYouInfoCardRows(const QList<Json>& rows) {
  QList<ForYouRow> parsed;
  // Rows that fail to parse are skipped, so one bad row does not cost the others.
  for (const Json& row : rows)
    if (auto read = ForYouRow::tryParse(row)) parsed.append(*read);
  if (parsed.isEmpty()) return nullptr;
  ForYouDigestRows::Options options;
  options.detailLines = 4;
  auto* view = new ForYouDigestRows(parsed, options);
  view->setObjectName(QStringLiteral("info-card-rows"));
  return view;
}

namespace {

// A thread's scheduled send counts down in its card form; an information card's rows are digest rows.
const CardViewRegistration forYouCardViews([](CardViews& views) {
  // `takes` requires `card.send` to be set, which is what lets `build` dereference it unchecked.
  views.add({.rank = 30,
             .form = ActionCardView::Form::sendCountdown,
             .takes = [](const MessageCard& card,
                         const std::optional<QString>&) { return card.kind == CardKind::countdown && card.send; },
             .build = [](const CardViewInput& in) -> QWidget* {
               return new SendCountdown(*in.card.send, false, in.callbacks.edit, in.callbacks.container);
             }});
  views.setRows(&forYouInfoCardRows);
});

}  // namespace

}  // namespace vemba
