#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/contacts/domain/phone_contacts.h"

class QVBoxLayout;

namespace vemba {

class SearchPill;

// "Choose a contact": asks for the address book, reads it, and lists one row per number of every
// contact the search finds (at most 60); a row's tap hands back that name and number.
class ContactPickerSheet : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMaxRows = 60;
  ContactPickerSheet(std::shared_ptr<PhoneContacts> book, std::function<void(QString name, QString number)> onPick,
                     QWidget* parent = nullptr);
  static QString rowKey(const QString& number) { return QStringLiteral("contact-picker-") + number; }

  void setOnPick(std::function<void(QString name, QString number)> onPick) { onPick_ = std::move(onPick); }
  bool denied() const { return denied_; }
  bool failed() const { return failed_; }
  bool loaded() const { return contacts_.has_value(); }
  // The search text; each change lists again.
  void search(const QString& text);

signals:
  void stateChanged();

private:
  QCoro::Task<> load();
  void rebuild();
  void list();

  std::shared_ptr<PhoneContacts> book_;
  std::function<void(QString, QString)> onPick_;
  std::optional<QList<PhoneContact>> contacts_;
  bool denied_ = false;
  bool failed_ = false;
  QString query_;
  QVBoxLayout* body_ = nullptr;
  SearchPill* search_ = nullptr;
  QWidget* rows_ = nullptr;
};

// One number of one contact: the initial in a circle, the name, the number and its label.
class ContactRow : public QAbstractButton {
  Q_OBJECT
public:
  ContactRow(const PhoneContact& contact, const ContactNumber& number, QWidget* parent = nullptr);
  QString initial() const { return initial_; }
  QSize sizeHint() const override { return QSize(320, 60); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString name_;
  QString detail_;
  QString initial_;
};

}  // namespace vemba
