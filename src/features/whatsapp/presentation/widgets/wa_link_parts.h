#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>

#include "core/widgets/color_role.h"

class QTextDocument;

namespace vemba {

class TextButton;

// One line of text whose figures all take the width of the widest one, so a countdown does not
// wobble as it runs. Painted in a palette role; read as static text.
class TabularText : public QWidget {
  Q_OBJECT
public:
  TabularText(QString text, QFont font, ColorRole color, Qt::Alignment alignment = Qt::AlignHCenter,
              QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setColor(ColorRole color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal advance(QChar c) const;

  QString text_;
  QFont font_;
  ColorRole color_;
  Qt::Alignment alignment_;
};

// A pairing code to show as selectable text: its figures spaced to equal width, `spacing` after every
// character.
std::unique_ptr<QTextDocument> tabularDocument(const QString& text, const QFont& font, qreal spacing);

// A coloured notice: the colour at 18 % behind, a 40 % border, a title over the text, an optional
// button under them, and 22 of room below.
class WaBanner : public QWidget {
  Q_OBJECT
public:
  WaBanner(const QString& title, const QString& text, ColorRole color, QWidget* button = nullptr,
           QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  ColorRole color_;
};

// The loader and "Waiting for WhatsApp…", centred.
QWidget* waWaitingLine(QWidget* parent);

// A numbered instruction: the number in a soft circle (26) beside the text.
QWidget* waNumberedStep(int number, const QString& text, QWidget* parent);

// An icon in a soft circle (44) beside a text.
QWidget* waPoint(const QString& icon, const QString& text, QWidget* parent);

// A borderless text button keyed `key`, with an optional icon before its label.
TextButton* waTextButton(const QString& label, const QString& key, ColorRole color, const QString& icon,
                         QWidget* parent);

}  // namespace vemba
