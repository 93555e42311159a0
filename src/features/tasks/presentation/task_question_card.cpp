/*
 * Shows a browser task's question and turns whatever the user does with it into one answer string.
 * The constructor derives the answer kind from the card and builds the widgets once: a settled
 * card gets the question and the reply, a pending one a panel of controls. Chips, photos, action
 * buttons and the typed field all end in answer(), which checks busy and the account before it
 * picks one of the two callbacks. The keep switch and the account field share save_ and
 * missingAccount_, and syncAccount() must follow each change to either so that the panel matches
 * them.
 */
#include "features/tasks/presentation/task_question_card.h"

#include "features/tasks/presentation/choice_photos.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/color_role.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/vault_components.h"
#include "core/widgets/widget_paint.h"
#include "features/connections/presentation/widgets/contact_step_field.h"
#include "features/contacts/domain/phone_number_ask.h"
#include "features/conversations/presentation/widgets/bubble_parts.h"
#include "features/conversations/presentation/widgets/icon_glyph.h"
#include "features/conversations/presentation/widgets/message_view.h"
#include "features/conversations/presentation/widgets/round_icon_button.h"

namespace vemba {

namespace {

// Six bullets whatever the answer, so the settled card does not give away how long a secret was.
const QString kBullets = QStringLiteral("••••••");

// Layouts ask a widget for its height at a given width only if its size policy has this flag;
// without it wrapped text would be laid out at its size hint and could be cut off. The call
// replaces the widget's whole policy.
void wrapsForWidth(QWidget* widget) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  widget->setSizePolicy(policy);
}

// The label has no parent yet; the layout it is added to gives it one.
PaletteText* line(const QString& words, qreal size, int weight, ColorRole color, int maxLines = 0) {
  auto* label = new PaletteText(words, PaletteText::Style{dmSans(size, weight), std::move(color), 1.4, maxLines});
  wrapsForWidth(label);
  return label;
}

// The look shared by "Done" and the primary and secondary actions. They are not expanded, so each
// keeps its own width in the row.
PillOptions pillOf(qreal height = 40) {
  PillOptions options;
  options.expand = false;
  options.height = height;
  options.fontSize = 14;
  options.padding = QMargins(18, 0, 18, 0);
  return options;
}

TextStyle questionStyle() { return TextStyle().withSize(15).withHeight(1.5); }

}  // namespace

// ---- AnswerField

AnswerField::AnswerField(AnswerKind kind, bool busy, std::function<void(QString)> onAnswer, QWidget* parent)
    : QWidget(parent), kind_(kind), busy_(busy), onAnswer_(std::move(onAnswer)) {
  // busy_ is fixed for the life of the field: it disables the field and the button here and stops
  // send() later. A change of state therefore needs a new AnswerField.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  VembaField::Options options;
  options.hint = hintFor(kind);
  options.key = QStringLiteral("answer-field");
  // Plain text has room for two lines and scrolls past them; the other kinds are one line.
  options.minLines = kind == AnswerKind::text ? 2 : 1;
  options.maxLines = kind == AnswerKind::text ? 2 : 1;
  // One-line kinds send with Return; plain text takes Return as a new line and sends with the button.
  if (kind != AnswerKind::text) options.onSubmitted = [this](const QString&) { send(); };
  field_ = new VembaField(options, this);
  field_->editor()->setAccessibleName(hintFor(kind));
  // The desktop's input methods take the keyboard kinds as hints: digits first for a code, and no
  // prediction or capitals for anything but plain text.
  switch (kind) {
    case AnswerKind::text: break;
    case AnswerKind::code:
      field_->editor()->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
      break;
    case AnswerKind::password:
      field_->editor()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                            Qt::ImhNoAutoUppercase);
      break;
    case AnswerKind::cardDetails:
      field_->editor()->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
      break;
  }
  // Echo mode, letter spacing and the character filter exist only on a QLineEdit; the cast gives
  // null for an editor of another class, which then keeps its defaults.
  if (auto* edit = qobject_cast<QLineEdit*>(field_->editor())) {
    if (kind == AnswerKind::password) edit->setEchoMode(QLineEdit::Password);
    if (kind == AnswerKind::code) {
      QFont spaced = edit->font();
      spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
      edit->setFont(spaced);
      // Only letters and digits: whatever else is typed or pasted is dropped.
      connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
        QString kept;
        for (QChar c : typed)
          if (c.isLetterOrNumber()) kept.append(c);
        // "12-34 5" becomes "12345". setText() does not emit textEdited, so this does not call
        // itself, but it moves the cursor to the end, hence the test that something was dropped.
        if (kept != typed) edit->setText(kept);
      });
    }
  }
  field_->setEnabled(!busy);
  row->addWidget(field_, 1);
  auto* sendButton =
      new RoundIconButton(QStringLiteral("arrow_upward"), QStringLiteral("Send answer"),
                          RoundIconButton::Look{role(&AppPalette::ink), role(&AppPalette::onPrimary)}, 46, 22, this);
  sendButton->setObjectName(QStringLiteral("answer-send"));
  sendButton->setAccessibleName(QStringLiteral("Send answer"));
  sendButton->setEnabled(!busy);
  connect(sendButton, &QAbstractButton::clicked, this, [this] { send(); });
  row->addWidget(sendButton, 0, Qt::AlignBottom);
}

QString AnswerField::hintFor(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::code: return QStringLiteral("The code");
    case AnswerKind::password: return QStringLiteral("Password");
    case AnswerKind::text:
    case AnswerKind::cardDetails: break;
  }
  return QStringLiteral("Your answer");
}

QString AnswerField::text() const { return field_->text(); }
void AnswerField::setText(const QString& text) { field_->setText(text); }

// Reached from Return and from the button, so the checks stand here and not at the callers. Input
// of only spaces trims to nothing and leaves the field as it is.
void AnswerField::send() {
  const QString said = field_->text().trimmed();
  if (busy_ || said.isEmpty() || !onAnswer_) return;
  // The text is already copied into said, so the field can be emptied first and the callback comes
  // last, with no member touched after it.
  field_->setText(QString());
  onAnswer_(said);
}

// ---- TaskQuestionCard

TaskQuestionCard::TaskQuestionCard(const MessageCard& card, bool busy, OnAnswer onAnswer,
                                   OnAnswerWithLogin onAnswerWithLogin, QWidget* parent, Container* container)
    : QWidget(parent),
      card_(card),
      busy_(busy),
      container_(container),
      onAnswer_(std::move(onAnswer)),
      onAnswerWithLogin_(std::move(onAnswerWithLogin)),
      kind_(answerKindFor(card.title, card.secret)),
      save_(card.site.has_value()) {
  // card_ is a copy, so the widget does not depend on the caller's card staying alive. save_
  // starts on when the card names a site, which makes keeping the preset choice wherever the
  // switch is shown.
  setObjectName(QStringLiteral("task-question"));
  wrapsForWidth(this);
  build();
}

// The trim comes after the conversion to readable text, so a title that leaves only spaces also
// gets the fallback sentence.
QString TaskQuestionCard::questionOf(const MessageCard& card) {
  const QString shown = readableText(card.title).trimmed();
  return shown.isEmpty() ? QStringLiteral("Vemba has a question for you.") : shown;
}

// The kind counts as well as the flag: a question recognised as asking for a code is masked even
// if the card is not marked secret.
bool TaskQuestionCard::masked(const MessageCard& card) {
  return card.secret || answerKindFor(card.title, card.secret) != AnswerKind::text;
}

// Each pair is the label to show and the raw option to send. Order follows the card, and a card
// without options gives an empty list.
QList<std::pair<QString, QString>> TaskQuestionCard::optionsOf(const MessageCard& card) {
  QSet<QString> actionLabels;
  for (const CardActionButton& action : card.actions) actionLabels.insert(action.label);
  QList<std::pair<QString, QString>> out;
  for (const QString& option : card.options.value_or(QStringList())) {
    // Both forms are checked below, since an action's label may match the raw option or only its
    // readable form.
    const QString label = readableTitle(option);
    // An option that is also an action shows only as the action's button.
    if (label.isEmpty() || actionLabels.contains(option) || actionLabels.contains(label)) continue;
    out.append({label, option});
  }
  return out;
}

bool TaskQuestionCard::offersKeep() const { return card_.site && kind_ == AnswerKind::password; }

// The result can change while the card is open. With a site, the account is wanted only while the
// keep switch is on, because it is then stored with the password; without a site there is no
// switch and the account is wanted throughout.
bool TaskQuestionCard::asksUser() const {
  return card_.askUsername && kind_ == AnswerKind::password && (!card_.site || save_);
}

// An answer passes three gates: busy drops it, a wanted but empty account shows the error and
// stops it, and the rest goes to one of the two callbacks. A card with neither a site nor a wanted
// account uses onAnswer_; any other uses onAnswerWithLogin_, even for a code, then with save false
// and no username.
void TaskQuestionCard::answer(const QString& value) {
  if (busy_) return;
  // accountEdit_ is null unless build() made the account field, so the text falls back to empty.
  const QString account = accountEdit_ ? accountEdit_->text().trimmed() : QString();
  if (asksUser() && account.isEmpty()) {
    missingAccount_ = true;
    syncAccount();
    return;
  }
  if (!card_.site && !asksUser()) {
    if (onAnswer_) onAnswer_(value);
    return;
  }
  // Kept in the vault only as the user saw it offered: the switch shows for passwords alone, so a code
  // or card details typed into a card with a keep offer are never kept.
  const bool save = offersKeep() && save_;
  // No username is passed as nullopt and not as an empty string, so text left in a field that the
  // switch has since hidden is not sent.
  if (onAnswerWithLogin_) onAnswerWithLogin_(value, save, asksUser() ? std::optional(account) : std::nullopt);
}

// account_ and accountError_ are created together, so one null test covers both. The error sits
// inside account_ and needs both the field wanted and a refused attempt. Showing or hiding either
// changes the height, which updateGeometry() reports to the parent layout.
void TaskQuestionCard::syncAccount() {
  if (!account_) return;
  account_->setVisible(asksUser());
  accountError_->setVisible(asksUser() && missingAccount_);
  updateGeometry();
}

// Runs once, from the constructor. It installs the layout on this widget, so it cannot be called
// again to refresh the card.
void TaskQuestionCard::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(10);
  const QString question = questionOf(card_);
  const bool pending = card_.status == CardStatus::pending;

  // A settled card returns early, so account_, accountEdit_ and accountError_ stay null and no
  // control is left that could answer again.
  if (!pending) {
    const bool expired = card_.status == CardStatus::expired;
    auto* asked = new QWidget(this);
    auto* row = new QHBoxLayout(asked);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconGlyph(expired ? QStringLiteral("schedule") : QStringLiteral("help_outline"),
                                 role(&AppPalette::muted), 18, asked),
                   0, Qt::AlignTop);
    row->addWidget(
        new AssistantMarkdown(expired ? question + QStringLiteral(" (no answer)") : question, questionStyle(), asked),
        1);
    wrapsForWidth(asked);
    outer->addWidget(asked);
    // A missing answer and one of only spaces both leave the reply tile out.
    const QString said = card_.answer.value_or(QString()).trimmed();
    if (!said.isEmpty()) outer->addWidget(taskReplyTile(masked(card_) ? kBullets : said), 0, Qt::AlignRight);
    return;
  }

  // Made without a parent and filled first; the bubble box takes it at the end of this method.
  auto* panel = new QWidget();
  auto* body = new QVBoxLayout(panel);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(10);

  auto* header = new QWidget(panel);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(8);
  headerRow->addWidget(new IconGlyph(card_.step ? QStringLiteral("auto_awesome") : QStringLiteral("pause_circle"),
                                     role(&AppPalette::clay), 18, header));
  // Letter spacing is 11 * 0.12 = 1.32 for the capitals of the fallback caption and 0 for a step's
  // own words.
  auto* caption =
      new PaletteText(card_.step ? *card_.step : QStringLiteral("WAITING FOR YOU"),
                      PaletteText::Style{dmSans(11, 600, card_.step ? 0 : 11 * 0.12), role(&AppPalette::ink)}, header);
  caption->setObjectName(QStringLiteral("task-question-caption"));
  headerRow->addWidget(caption, 1);
  body->addWidget(header);
  body->addWidget(new AssistantMarkdown(question, questionStyle(), panel));

  if (kind_ == AnswerKind::code)
    body->addWidget(line(QStringLiteral("Vemba types it into the site for you. It is never kept."), 13, 400,
                         role(&AppPalette::muted)));
  else if (kind_ == AnswerKind::password || kind_ == AnswerKind::cardDetails)
    body->addWidget(line(QStringLiteral("Typed into the site key by key; never shown in the chat."), 13, 400,
                         role(&AppPalette::muted)));

  const auto options = optionsOf(card_);
  if (!options.isEmpty()) {
    auto* chips = new QWidget(panel);
    auto* flow = new FlowLayout(chips, 8, 8);
    // Only this look collects several options; here photos are not used and every option is a
    // chip. With any other look, or none, one tap answers.
    if (card_.look == std::optional<QString>(QStringLiteral("multi"))) {
      // Several at once: chips toggle, "Done" answers with the chosen ones in the list's order.
      auto chosen = std::make_shared<QSet<QString>>();
      // Created before the chips because their handlers enable and disable it, but added to the
      // layout after them.
      auto* done = new InkPill(card_.done.value_or(QStringLiteral("Done")), {}, pillOf());
      done->setObjectName(QStringLiteral("multi-done"));
      done->setEnabled(false);
      for (const auto& [label, option] : options) {
        auto* chip = new ChipPill(label, false, {}, nullptr, 13, chips);
        chip->setObjectName(QStringLiteral("question-option-") + option);
        chip->setEnabled(!busy_);
        connect(chip, &QAbstractButton::clicked, chip, [chip, chosen, done, option = option, this] {
          if (busy_) return;
          // remove() returns false when the option was not in the set, so one line toggles it: the
          // first tap inserts, the second removes.
          if (!chosen->remove(option)) chosen->insert(option);
          chip->setSelected(chosen->contains(option));
          done->setEnabled(!chosen->isEmpty());
        });
        flow->addWidget(chip);
      }
      body->addWidget(chips);
      // Walks the options and not the set, since a QSet has no fixed order. Tapping C and then A
      // in a list of A, B, C answers "A, C".
      connect(done, &QAbstractButton::clicked, this, [this, chosen, options] {
        QStringList picked;
        for (const auto& [label, option] : options)
          if (chosen->contains(option)) picked.append(option);
        if (!picked.isEmpty()) answer(picked.join(QStringLiteral(", ")));
      });
      body->addWidget(done, 0, Qt::AlignLeft);
    } else {
      // Options with a photo are tiles in a strip above the chips of the others.
      QList<QuestionOption> listed;
      for (const auto& [label, option] : options) listed.append({label, option});
      // The split only sorts options into tiles and chips; both send the raw option and not the
      // label.
      const SplitOptions split = splitByPhoto(listed, card_.choices);
      if (!split.withPhoto.isEmpty())
        body->addWidget(new ChoicePhotos(
            split.withPhoto, [this](QString option) { answer(option); }, busy_, container_, panel));
      for (const auto& [label, option] : split.plain) {
        auto* chip = new ChipPill(label, false, {}, nullptr, 13, chips);
        chip->setObjectName(QStringLiteral("question-option-") + option);
        chip->setEnabled(!busy_);
        connect(chip, &QAbstractButton::clicked, this, [this, option = option] { answer(option); });
        flow->addWidget(chip);
      }
      body->addWidget(chips);
    }
  }

  if (!card_.actions.isEmpty()) {
    auto* actions = new QWidget(panel);
    auto* flow = new FlowLayout(actions, 8, 8);
    // An action answers with its own label, the same way an option does, so it passes the same
    // checks in answer(). A style other than primary or secondary falls through to a flat button,
    // which takes its handler by connect and not in the constructor.
    for (const CardActionButton& action : card_.actions) {
      QAbstractButton* button = nullptr;
      auto onTap = [this, label = action.label] { answer(label); };
      if (action.style == u"primary")
        button = new InkPill(action.label, onTap, pillOf(), actions);
      else if (action.style == u"secondary")
        button = new OutlinePill(action.label, onTap, pillOf(), actions);
      else {
        auto* plain = new QPushButton(action.label, actions);
        plain->setFlat(true);
        plain->setFixedHeight(40);
        plain->setFont(dmSans(14, 500));
        plain->setCursor(Qt::PointingHandCursor);
        connect(plain, &QPushButton::clicked, this, onTap);
        button = plain;
      }
      button->setObjectName(QStringLiteral("question-action-") + action.label);
      button->setEnabled(!busy_);
      flow->addWidget(button);
    }
    body->addWidget(actions);
  }

  // This is asksUser() without its test of the switch. The field is built whenever it could be
  // wanted, so that turning the switch later only shows or hides it and keeps what was typed.
  if (card_.askUsername && kind_ == AnswerKind::password) {
    account_ = new QWidget(panel);
    auto* column = new QVBoxLayout(account_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    VembaField::Options options;
    options.hint = QStringLiteral("Email, phone or username");
    options.key = QStringLiteral("login-username");
    // The first edit after a refused answer takes the error away; until then there is nothing to
    // update, so most keystrokes return at once.
    options.onChanged = [this](const QString&) {
      if (!missingAccount_) return;
      missingAccount_ = false;
      syncAccount();
    };
    auto* field = new VembaField(options, account_);
    accountEdit_ = qobject_cast<QLineEdit*>(field->editor());
    accountEdit_->setAccessibleName(options.hint);
    accountEdit_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    field->setEnabled(!busy_);
    column->addWidget(field);
    accountError_ = line(QStringLiteral("Add the account you sign in with."), 13, 400, role(&AppPalette::danger));
    accountError_->setObjectName(QStringLiteral("login-username-error"));
    column->addWidget(accountError_);
    body->addWidget(account_);
  }

  // Always there: the user can type an answer of their own, also beside options and actions. A task step
  // that asks for a person's number also offers the address book.
  if (card_.step && container_ && asksForPhoneNumber(card_.title))
    body->addWidget(new ContactStepField(busy_, [this](QString text) { answer(text); }, panel, container_));
  else
    body->addWidget(new AnswerField(
        kind_, busy_, [this](QString text) { answer(text); }, panel));

  if (offersKeep()) {
    // Stays empty while busy, so save_ cannot change during that time.
    std::function<void(bool)> onChanged;
    if (!busy_)
      onChanged = [this](bool keep) {
        // save_ must be set before syncAccount(), which reads it through asksUser() to decide
        // whether the account field shows.
        save_ = keep;
        syncAccount();
      };
    auto* keep = new KeepInVault(*card_.site, save_, onChanged, panel);
    keep->setObjectName(QStringLiteral("save-to-vault"));
    body->addWidget(keep);
  }
  // Must come after the account field and its error exist. It hides the error at the start and
  // sets the field to match the first value of save_.
  syncAccount();

  wrapsForWidth(panel);
  auto* box = new BubbleBox(panel, role(&AppPalette::card), 20, QMargins(18, 16, 18, 16));
  box->setObjectName(QStringLiteral("task-question-panel"));
  wrapsForWidth(box);
  outer->addWidget(box);
}

// Reports the layout's wrapped height, which the flag set by wrapsForWidth() makes the parent
// layout ask for.
int TaskQuestionCard::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

}  // namespace vemba
#include "moc_task_question_card.cpp"
