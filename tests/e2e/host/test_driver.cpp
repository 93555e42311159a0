/*
 * Lets a test in another process drive the running program: commands arrive as lines on standard
 * input, and each is answered with one marked line on standard output. The socket notifier calls
 * readLine on the GUI thread, which cuts the input into lines and passes each to run. Commands
 * that need no widget are answered first; the others look up a visible widget by object name and
 * then read it or send it input. Meanwhile an event filter on the application notes when the login
 * page and the live browser's frames are first painted, for later commands to report.
 */
#include "test_driver.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMetaEnum>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QUrl>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include <chrono>
#include <cstdio>

#include "app/routing/app_router.h"
#include "core/widgets/palette_text.h"
#include "features/browser/presentation/vemba_frame_image.h"

namespace vemba {
namespace {

// The login page is known by its object name or, where a placeholder page stands in its place, by
// the screen name that page carries.
bool isLoginPage(QObject* o) {
  if (o->objectName() == QStringLiteral("login-screen")) return true;
  auto* notBuilt = qobject_cast<NotBuiltPage*>(o);
  return notBuilt && notBuilt->screenName() == QStringLiteral("LoginScreen");
}

// The specific widget classes are asked first and accessibility last, and then only for the static
// text role. An empty result means that the widget has no text of its own, which makes textOf look
// inside it.
QString ownTextOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return e->toPlainText();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* t = dynamic_cast<PaletteText*>(w)) return t->text();
  // Text a widget paints itself, as a screen reader reads it.
  if (QAccessibleInterface* read = QAccessible::queryAccessibleInterface(w);
      read && read->role() == QAccessible::StaticText)
    return read->text(QAccessible::Name);
  return {};
}

// A widget's own text, else the text of every visible text widget inside it, in order.
QString textOf(QWidget* w) {
  if (QString own = ownTextOf(w); !own.isEmpty()) return own;
  QStringList parts;
  // isVisibleTo asks only whether something between the child and w is hidden, so the text is also
  // found while the window itself is not on screen.
  for (QWidget* child : w->findChildren<QWidget*>())
    if (child->isVisibleTo(w))
      if (QString text = ownTextOf(child); !text.isEmpty()) parts << text;
  return parts.join(QLatin1Char('\n'));
}

// Where the pointer's events go over a widget: a scroll area's viewport takes them for it.
QWidget* pointerTarget(QWidget* w) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
  return w;
}

// Milliseconds of the steady clock, counted from that clock's own epoch. They cannot be compared
// with the other times reported here, which count from the program's start.
qint64 steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The frame id of a picture's address (".../v1/browser/frames/<id>?w=…").
QString frameIdOf(const QString& address) {
  // The 8 skips the length of "/frames/". An address ending in "/frames/a%2Fb?w=200" gives "a/b":
  // the query is cut off first, then the escapes are decoded. An address without that part gives
  // an empty id.
  const qsizetype at = address.indexOf(QStringLiteral("/frames/"));
  if (at < 0) return {};
  return QUrl::fromPercentEncoding(address.mid(at + 8).section(QLatin1Char('?'), 0, 0).toUtf8());
}

// The walk starts with the widget itself and ends at its window, which has no parent.
bool onLivePage(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (p->objectName() == QStringLiteral("live-browser-screen")) return true;
  return false;
}

}  // namespace

TestDriver::TestDriver(QMainWindow& window, QElapsedTimer started)
    : window_(window), started_(started), firstPaints_(&window, started), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
  connect(&notifier_, &QSocketNotifier::activated, this, [this] { readLine(); });
  // A filter on the application sees the events of all its widgets, so pages created later need no
  // registration.
  qApp->installEventFilter(this);
}

void TestDriver::say(const QString& line) {
  // A reply must stay on one line, so line breaks inside it are written as a backslash and an n.
  // The leading mark tells replies from other output on the same stream.
  std::fputs(("@@ " + line.toUtf8().replace('\n', "\\n") + "\n").constData(), stdout);
  // Output to a pipe is buffered in blocks; without the flush the test would wait for a reply
  // still held in this process.
  std::fflush(stdout);
}

// Only watches: it returns false on each path, so no paint is held back. The filter runs before
// the widget handles the event, so the noted time is the start of the first paint.
bool TestDriver::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint) return false;
  if (loginPaintedMs_ < 0 && isLoginPage(watched)) loginPaintedMs_ = started_.elapsed();
  if (auto* image = qobject_cast<VembaFrameImage*>(watched); image && image->shownSource() && onLivePage(image)) {
    const QString id = frameIdOf(image->shownSource()->address);
    // Only the first paint of a frame counts; repaints of the same id keep the earlier time.
    if (!livePaintedAt_.contains(id)) livePaintedAt_.insert(id, steadyMs());
  }
  return false;
}

void TestDriver::readLine() {
  char buf[4096];
  // The notifier has reported input, so this read does not wait. It may return part of a line or
  // several lines at once.
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  // Zero means that the test has closed its end. The notifier is switched off first, since a
  // closed input stays readable and would keep firing, and then the program quits so that it does
  // not outlive the test.
  if (n <= 0) {
    notifier_.setEnabled(false);
    qApp->quit();
    return;
  }
  pending_.append(buf, n);
  qsizetype at;
  while ((at = pending_.indexOf('\n')) >= 0) {
    // Bytes are decoded only once the line is complete, so a character split across two reads is
    // not damaged.
    const QString line = QString::fromUtf8(pending_.left(at));
    // The line is taken out before it runs. A command may let events through and so lead back into
    // readLine, which must not find the same line again.
    pending_.remove(0, at + 1);
    say(run(line));
  }
}

// A command is a verb, a widget name and the rest of the line. "fill email two words" gives
// "fill", "email" and "two words". The name is percent-decoded, but the rest is used as it stands,
// spaces included.
QString TestDriver::run(const QString& line) {
  const QString verb = line.section(QLatin1Char(' '), 0, 0);
  // Names with spaces come percent-encoded ("nav-Connected%20apps").
  const QString name = QUrl::fromPercentEncoding(line.section(QLatin1Char(' '), 1, 1).toUtf8());
  const QString rest = line.section(QLatin1Char(' '), 2);
  if (verb == QStringLiteral("clock")) return QString::number(started_.elapsed());
  if (verb == QStringLiteral("painted"))
    return loginPaintedMs_ < 0 ? QStringLiteral("no") : QString::number(loginPaintedMs_);
  if (verb == QStringLiteral("paintedat")) {
    const qint64 at = firstPaints_.msOf(name);
    return at < 0 ? QStringLiteral("no") : QString::number(at);
  }
  if (verb == QStringLiteral("paintedframe")) {
    // Here 0 stands for a widget not painted yet, while the times above use a negative number for
    // that.
    const int frame = firstPaints_.frameOf(name);
    return frame == 0 ? QStringLiteral("no") : QString::number(frame);
  }
  if (verb == QStringLiteral("framepainted")) {
    const auto it = livePaintedAt_.constFind(name);
    return it == livePaintedAt_.constEnd() ? QStringLiteral("no") : QString::number(*it);
  }
  if (verb == QStringLiteral("clipboard")) return QStringLiteral("ok ") + QGuiApplication::clipboard()->text();
  if (verb == QStringLiteral("choose")) {
    // The open menu runs its own loop; its item is taken as the keyboard would, so the menu returns it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<QMenu*>(top);
      if (!menu || !menu->isVisible()) continue;
      for (QAction* action : menu->actions())
        if (action->text() == name) {
          // Return triggers the active entry, so the wanted one has to be made active first.
          menu->setActiveAction(action);
          QTest::keyClick(menu, Qt::Key_Return);
          return QStringLiteral("ok");
        }
    }
    return QStringLiteral("none");
  }
  if (verb == QStringLiteral("quit")) {
    // Quitting only ends the event loop later on, so the answer is still written.
    qApp->quit();
    return QStringLiteral("ok");
  }
  if (verb == QStringLiteral("shot")) {
    // A dialog open over the window (a file chooser) is what the user sees.
    QWidget* shown = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &window_;
    // For this command the name is the path of the picture file, so a path with spaces has to be
    // percent-encoded.
    return shown->grab().save(name) ? QStringLiteral("ok") : QStringLiteral("error");
  }
  // Found in any window (a dialog is a window of its own); the last visible match wins (the newest page).
  // "outer>inner" is the widget named inner inside the one named outer.
  const QString outer = name.section(QLatin1Char('>'), 0, -2);
  // Without a ">" the outer part is empty and the whole name is the inner one. "dialog>ok" gives
  // "dialog" and "ok".
  const QString inner = name.section(QLatin1Char('>'), -1);
  QWidget* found = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    // findChildren lists descendants only, so the window itself is compared separately.
    if (outer.isEmpty() && top->objectName() == inner) found = top;
    for (QWidget* w : top->findChildren<QWidget*>(outer.isEmpty() ? inner : outer))
      if (w->isVisible()) found = w;
  }
  // The search above has found the outer widget; now the inner one is looked for inside it, and
  // again the last visible match is taken.
  if (found && !outer.isEmpty()) {
    QWidget* within = found;
    found = nullptr;
    for (QWidget* w : within->findChildren<QWidget*>(inner))
      if (w->isVisible()) found = w;
  }
  // A missing widget is answered with "none" and not with an error, so a test can tell "not there"
  // from a command that went wrong.
  if (!found) return QStringLiteral("none");
  if (verb == QStringLiteral("find")) return QStringLiteral("ok");
  if (verb == QStringLiteral("text")) return QStringLiteral("ok ") + textOf(found);
  if (verb == QStringLiteral("enabled")) return found->isEnabled() ? QStringLiteral("ok yes") : QStringLiteral("ok no");
  if (verb == QStringLiteral("grab")) return found->grab().save(rest) ? QStringLiteral("ok") : QStringLiteral("error");
  if (verb == QStringLiteral("frame")) {
    auto* image = qobject_cast<VembaFrameImage*>(found);
    // The name may belong to the picture itself or to something that contains it.
    if (!image) image = found->findChild<VembaFrameImage*>();
    if (!image) return QStringLiteral("error no frame picture");
    // The widget exists but has no picture to show yet, which is a normal state while a page
    // loads.
    if (!image->shownSource() || image->picture().isNull()) return QStringLiteral("ok none");
    return QStringLiteral("ok %1 %2x%3")
        .arg(image->shownSource()->address)
        .arg(image->picture().width())
        .arg(image->picture().height());
  }
  if (verb == QStringLiteral("name")) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(found);
    return QStringLiteral("ok ") + (read ? read->text(QAccessible::Name) : QString());
  }
  if (verb == QStringLiteral("click")) {
    // The click is delivered before the answer is sent. If it opens a menu or dialog with a loop
    // of its own, the answer waits for that to close; "postclick" avoids this.
    QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
    return QStringLiteral("ok");
  }
  if (verb == QStringLiteral("clickat")) {
    // A point given as fractions of the widget's size: one segment of a control that paints several.
    const QStringList at = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (at.size() != 2) return QStringLiteral("error clickat takes two fractions");
    // On a widget of 300 by 44, "0.75 0.5" clicks at (225, 22). Fractions should stay below 1, as
    // 1.0 gives a point just past the last pixel.
    QTest::mouseClick(found, Qt::LeftButton, {},
                      QPoint(int(found->width() * at[0].toDouble()), int(found->height() * at[1].toDouble())));
    return QStringLiteral("ok");
  }
  if (verb == QStringLiteral("clicklink")) {
    // The pointer moved over the text until it turns into the hand a link shows, then clicked there.
    for (int y = 1; y < found->height(); y += 3)
      for (int x = 1; x < found->width(); x += 3) {
        // The move is sent straight to the widget, which lets it update its cursor at once. Points
        // lie 3 pixels apart and go row by row from the top left, so the first link in reading
        // order is the one clicked.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), found->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(found, &move);
        if (found->cursor().shape() != Qt::PointingHandCursor) continue;
        QTest::mouseClick(found, Qt::LeftButton, {}, QPoint(x, y));
        return QStringLiteral("ok");
      }
    return QStringLiteral("none");
  }
  if (verb == QStringLiteral("postclick")) {
    // Posted: what the click opens (a menu, a file chooser) runs its own loop, which must not hold
    // this answer back.
    const QPointF at = QRectF(found->rect()).center();
    const QPointF global = found->mapToGlobal(at);
    // The event queue takes ownership of posted events and deletes them, so they are created with
    // new.
    QCoreApplication::postEvent(found, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
    // The list of held buttons describes the state after the event, so it holds the left button
    // for the press and nothing for the release.
    QCoreApplication::postEvent(found, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                       Qt::NoButton, Qt::NoModifier));
    return QStringLiteral("ok");
  }
  if (verb == QStringLiteral("menu")) {
    // Posted: the menu's own loop must not hold this answer back.
    QCoreApplication::postEvent(found, new QContextMenuEvent(QContextMenuEvent::Keyboard, found->rect().center(),
                                                             found->mapToGlobal(found->rect().center())));
    return QStringLiteral("ok");
  }
  if (verb == QStringLiteral("fill")) {
    // The text is typed key by key and not set as a whole, so the field reacts as it does to a
    // user. An empty rest just clears it.
    if (auto* edit = qobject_cast<QLineEdit*>(found)) {
      edit->setFocus();
      edit->clear();
      QTest::keyClicks(edit, rest);
      return QStringLiteral("ok");
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(found)) {
      edit->setFocus();
      edit->selectAll();
      // The old text is selected and removed with a key press, so this too reaches the editor as
      // input.
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, rest);
      return QStringLiteral("ok");
    }
    return QStringLiteral("error not a line edit");
  }
  if (verb == QStringLiteral("drop")) {
    QWidget* target = pointerTarget(found);
    QList<QUrl> urls;
    // Several files are separated by "|": "/tmp/a.txt|/tmp/b.txt" makes two file addresses, and
    // empty pieces are skipped.
    for (const QString& path : rest.split(QLatin1Char('|'), Qt::SkipEmptyParts)) urls << QUrl::fromLocalFile(path);
    // The drag events only point to this data. It may live on the stack because each of them is
    // sent and handled before this block ends.
    QMimeData data;
    data.setUrls(urls);
    const QPointF at = QRectF(target->rect()).center();
    // A drop target expects the order enter, move, drop, and usually decides at the first two
    // whether it takes the data.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // A target that refuses the move would not get the drop from a real drag either, so the drop
    // is not sent.
    if (!move.isAccepted()) return QStringLiteral("error the drop was refused");
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? QStringLiteral("ok") : QStringLiteral("error the drop was refused");
  }
  if (verb == QStringLiteral("type")) {
    // Unlike "fill" this keeps the existing text and works on any widget that takes keys.
    found->setFocus();
    QTest::keyClicks(found, rest);
    return QStringLiteral("ok");
  }
  if (verb == QStringLiteral("wheel")) {
    // Mouse-wheel notches over the widget: positive scrolls towards the end, as a user would.
    QWidget* target = pointerTarget(found);
    const QPointF at = QRectF(target->rect()).center();
    // One notch of a wheel is 120 units, and Qt counts turning towards the user as negative. A
    // rest of 3 therefore sends -360 and scrolls down; a rest that is no number counts as 0.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * rest.toInt()), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
    return QStringLiteral("ok");
  }
  if (verb == QStringLiteral("key")) {
    bool ok = false;
    // Keys are given by their names in Qt::Key, such as "Key_Escape"; ok tells an unknown name
    // from a real value.
    const int key = QMetaEnum::fromType<Qt::Key>().keyToValue(rest.toLatin1().constData(), &ok);
    if (!ok) return QStringLiteral("error unknown key");
    QTest::keyClick(found, Qt::Key(key));
    return QStringLiteral("ok");
  }
  // Reached only when the widget was found; an unknown verb with no matching widget has already
  // been answered with "none".
  return QStringLiteral("error unknown command");
}

}  // namespace vemba
