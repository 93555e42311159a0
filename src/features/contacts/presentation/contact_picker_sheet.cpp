/*
 * Shows the address book as a searchable list with a row for each number, and reports the tapped
 * name and number through a callback. The constructor draws the waiting state and starts load(),
 * which records contacts, a refusal or a failure and has rebuild() redraw the body from that.
 * Edits in the search field go through search() to list(), which replaces just the rows, so the
 * field itself survives while the user types.
 */
#include "features/contacts/presentation/contact_picker_sheet.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

// The second line reads "98765 43210 · mobile" with a label and is the bare number without one.
// The object name comes from the number alone, so two contacts sharing a number give rows of the
// same name.
ContactRow::ContactRow(const PhoneContact& contact, const ContactNumber& number, QWidget* parent)
    : QAbstractButton(parent),
      name_(contact.name),
      detail_(number.label ? number.number + QStringLiteral(" · ") + *number.label : number.number),
      initial_(contactInitial(contact.name)) {
  setObjectName(ContactPickerSheet::rowKey(number.number));
  setAccessibleName(name_ + QStringLiteral(", ") + detail_);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", 16);
  setFixedHeight(60);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ContactRow::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (underMouse() || isDown()) {
    QPainterPath hover;
    hover.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(hover, palette.sunken);
  }
  // In a row 60 high the circle starts at 10, level with the top of the name line.
  const QRectF circle(4, (height() - 40) / 2.0, 40, 40);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette.secondary);
  painter.drawEllipse(circle);
  painter.setPen(palette.onSecondary);
  painter.setFont(dmSans(16, 500));
  painter.drawText(circle, Qt::AlignCenter, initial_);
  // The right edge of a QRectF is x plus width, so this is 4 + 40 + 12 = 56.
  const qreal left = circle.right() + 12;
  // A row 400 wide leaves 400 - 56 - 4 = 340 for text; the floor of 10 keeps the width positive in
  // a very narrow one.
  const qreal width = std::max<qreal>(10, this->width() - left - 4);
  painter.setPen(palette.ink);
  painter.setFont(dmSans(15));
  // Measured after setFont, since eliding needs the metrics of the font the name is drawn in.
  const QFontMetricsF nameMetrics(painter.font());
  painter.drawText(QRectF(left, 10, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(name_, Qt::ElideRight, width));
  painter.setPen(palette.muted);
  painter.setFont(dmSans(13));
  painter.drawText(QRectF(left, 32, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(painter.font()).elidedText(detail_, Qt::ElideRight, width));
}

ContactPickerSheet::ContactPickerSheet(std::shared_ptr<PhoneContacts> book,
                                       std::function<void(QString, QString)> onPick, QWidget* parent)
    : QWidget(parent), book_(std::move(book)), onPick_(std::move(onPick)) {
  setObjectName(QStringLiteral("contact-picker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 4, 20, 16);
  column->setSpacing(6);
  column->addWidget(new PaletteText(QStringLiteral("Choose a contact"),
                                    PaletteText::Style{dmSans(20, 600), role(&AppPalette::ink), 1.3, 0}));
  column->addWidget(new QuietNote(QStringLiteral("Read on your phone. Only the number you pick goes to Vemba.")));
  // A layout of its own, so that rebuild() can empty it while the title and the note above stay.
  body_ = new QVBoxLayout;
  body_->setSpacing(4);
  column->addLayout(body_);
  column->addStretch(1);
  rebuild();
  fireAndLog(load(), QStringLiteral("[contacts] load"));
}

// The sheet can be deleted during either wait, so `self` is checked before each use after one. The
// local `book` keeps the address book alive in that case, as book_ goes with the sheet.
QCoro::Task<> ContactPickerSheet::load() {
  QPointer<ContactPickerSheet> self(this);
  std::shared_ptr<PhoneContacts> book = book_;
  try {
    QCoro::Task<ContactsAccess> asking = book->request();
    const ContactsAccess access = co_await std::move(asking);
    if (access == ContactsAccess::denied) {
      if (self) {
        self->denied_ = true;
        self->rebuild();
      }
      co_return;
    }
    QCoro::Task<QList<PhoneContact>> reading = book->all();
    QList<PhoneContact> contacts = co_await std::move(reading);
    if (!self) co_return;
    // An empty list still counts as loaded: the search field appears with a note instead of the
    // loading view.
    self->contacts_ = std::move(contacts);
    self->rebuild();
  } catch (...) {
    debugLog(QStringLiteral("contacts: load failed: ") + errorText(std::current_exception()));
    if (self) {
      self->failed_ = true;
      self->rebuild();
    }
  }
}

void ContactPickerSheet::rebuild() {
  // Never called from inside one of these widgets' own handlers, so they can go at once.
  while (QLayoutItem* item = body_->takeAt(0)) {
    // A layout item does not own its widget, so both are deleted.
    delete item->widget();
    delete item;
  }
  // Both widgets were just deleted; a stale rows_ would be deleted a second time by list().
  search_ = nullptr;
  rows_ = nullptr;
  // Refusal and failure are tested first, because contacts_ is unset in both and would otherwise
  // show the loading view for good.
  if (denied_) {
    body_->addWidget(new QuietNote(
        QStringLiteral("Vemba can’t see your contacts. Allow it in Settings, or type the number instead.")));
  } else if (failed_) {
    body_->addWidget(new QuietNote(QStringLiteral("Your contacts couldn’t be read. Try again.")));
  } else if (!contacts_) {
    auto* loading = new LoadingView;
    loading->setMinimumHeight(120);
    body_->addWidget(loading);
  } else {
    search_ = new SearchPill(
        QStringLiteral("Search by name or number"), [this](const QString& text) { search(text); },
        QStringLiteral("contact-picker-search"), true);
    search_->field()->setAccessibleName(QStringLiteral("Search by name or number"));
    body_->addWidget(search_);
    // Applies the current query_ and emits stateChanged itself, so this branch signals twice.
    list();
  }
  emit stateChanged();
}

void ContactPickerSheet::search(const QString& text) {
  // Skipped when the text came from the field, as setText would move the cursor to the end. If
  // setText calls back into search(), the inner call does the work and the next test ends the
  // outer one.
  if (search_ && search_->field()->text() != text) search_->field()->setText(text);
  if (query_ == text) return;
  query_ = text;
  list();
}

void ContactPickerSheet::list() {
  // A query set before the contacts arrive is kept in query_ and applied when rebuild() calls
  // this.
  if (!contacts_) return;
  // The search field's edits call this, never a row: the old rows can go at once.
  if (rows_) {
    body_->removeWidget(rows_);
    delete rows_;
  }
  rows_ = new QWidget;
  rows_->setObjectName(QStringLiteral("contact-picker-rows"));
  auto* column = new QVBoxLayout(rows_);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(0);
  int shown = 0;
  bool more = false;
  for (const PhoneContact& contact : searchContacts(*contacts_, query_)) {
    for (const ContactNumber& number : contact.numbers) {
      // Set only when a further number exists, so exactly kMaxRows numbers show no hint. The break
      // leaves just this contact's numbers; the test after the loop ends the outer one.
      if (shown == kMaxRows) {
        more = true;
        break;
      }
      auto* row = new ContactRow(contact, number, rows_);
      // Name and number are captured by value, because the search result they come from is gone
      // after the loop.
      connect(row, &QAbstractButton::clicked, this, [this, name = contact.name, n = number.number] {
        if (onPick_) onPick_(name, n);
      });
      column->addWidget(row);
      ++shown;
    }
    if (more) break;
  }
  if (more) column->addWidget(new QuietNote(QStringLiteral("Keep typing to find someone else.")));
  // Each search hit has at least one number, so no rows means no hits. A query of blanks counts as
  // empty here, as it does in searchContacts.
  if (shown == 0) {
    const QString q = query_.trimmed();
    column->addWidget(new QuietNote(q.isEmpty() ? QStringLiteral("No contacts with a phone number.")
                                                : QStringLiteral("No contacts match \"") + q + QStringLiteral("\".")));
  }
  body_->addWidget(rows_);
  emit stateChanged();
}

}  // namespace vemba
#include "moc_contact_picker_sheet.cpp"
