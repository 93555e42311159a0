#pragma once

#include <QMargins>
#include <QWidget>

#include <functional>

namespace vemba {

class Container;
class ThreadComposer;

// A plain page with the shared composer pinned to its foot: the body fills the page and is built with
// the page insets, whose bottom room (138) lets it scroll clear of the composer.
class ComposerPage : public QWidget {
  Q_OBJECT
public:
  using BodyBuilder = std::function<QWidget*(QWidget* page, QMargins insets)>;
  static constexpr int kBottomRoom = 138;

  ComposerPage(Container& container, BodyBuilder body, QString hint = QStringLiteral("Teach Vemba how you buy\u2026"),
               QWidget* parent = nullptr);

  QWidget* body() const { return body_; }
  ThreadComposer* composer() const { return composer_; }
  QMargins insets() const { return insets_; }

signals:
  // The trimmed, never empty, text; the field is cleared after it.
  void sendRequested(const QString& text);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void keepAboveComposer(QWidget* focused);
  QMargins insets_;
  QWidget* body_ = nullptr;
  ThreadComposer* composer_ = nullptr;
};

}  // namespace vemba
