/*
 * Lets another program look at and operate this program's Qt widgets. Paths are resolved by find
 * against the widgets visible at that moment, and need turns a miss into an Error. The query
 * methods answer from the widgets at once; the input methods copy their arguments into a closure,
 * hand it to post and return, and runOne later executes one closure per timer shot. Mouse and key
 * input enters at the window level through Qt's own handlers, while drops, closing and commands go
 * to the widget or action directly. Errors thrown in queued closures collect in errors_ until the
 * client fetches them.
 */
#include "platform/automation/gui/UiDriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QDropEvent>
#include <QUrl>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cstdlib>
#include <deque>
#include <functional>

#include "platform/automation/Dispatch.h"
#include "platform/automation/RunningObjects.h"
#include "platform/qt/QtText.h"

// The window system's input entry points that Qt's own test library uses.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
// Both functions are declared by hand, so their parameter types must stay those of the Qt library
// linked: C++ encodes them in the symbol name, and a difference ends in a link error.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace automation {
namespace {

using platform::qtext::q;
using platform::qtext::s;

// One part of a path: a name and the index among the visible matches.
struct Part {
  // May still end in "*"; matches deals with that.
  QString name;
  // Stays 0, the first match, when the path gives no "[i]".
  int index = 0;
};

// Splits "name[i]": "item[2]" has its "[" at 4, the text between the brackets is "2", and the
// result is {"item", 2}. Text whose brackets hold no number, or that has nothing before "[", is
// kept whole as a name with index 0, so "a[x]" looks for a widget of just that name.
Part parsePart(const QString& text) {
  Part p{text, 0};
  if (text.endsWith(']')) {
    const int open = text.lastIndexOf('[');
    bool ok = false;
    const int i = text.mid(open + 1, text.size() - open - 2).toInt(&ok);
    if (open > 0 && ok) p = {text.left(open), i};
  }
  return p;
}

// A name ending in "*" matches by its beginning (window titles that hold paths).
bool matches(const QObject* o, const QString& name) {
  // A lone "*" leaves an empty beginning, which every class name has, so it matches any widget and
  // "*[3]" is simply the fourth one.
  const bool prefix = name.endsWith('*');
  const QString n = prefix ? name.chopped(1) : name;
  auto same = [&](const QString& text) { return prefix ? text.startsWith(n) : text == n; };
  if (same(o->objectName())) return true;
  if (same(QString::fromLatin1(o->metaObject()->className()))) return true;
  if (auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow() && same(w->windowTitle())) return true;
  return false;
}

// The visible descendants of a widget in depth-first order.
void visibleDescendants(QWidget* w, QList<QWidget*>& out) {
  // A hidden widget is skipped with all below it, since Qt shows no child of a hidden parent. A
  // visible dialog whose parent lies in this tree is among the children too, so it can be reached
  // through its parent's path as well as as a window.
  for (QObject* c : w->children()) {
    auto* cw = qobject_cast<QWidget*>(c);
    if (!cw || !cw->isVisible()) continue;
    out.push_back(cw);
    visibleDescendants(cw, out);
  }
}

// The order decides which window an index means: with two windows of the same name, index 0 is the
// modal one.
QList<QWidget*> topWindows() {
  QList<QWidget*> out;
  // The modal window in front first, then the others as the application lists them.
  if (QWidget* m = QApplication::activeModalWidget()) out.push_back(m);
  // The modal window is usually in this list as well; the contains test keeps it from being
  // counted twice, which would shift the indexes after it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !out.contains(w)) out.push_back(w);
  return out;
}

// Resolves a path from left to right, each part within the widget the part before it found. A part
// searches all visible descendants, not only direct children, so levels between may be left out:
// "main/ok" finds "ok" however deep it lies. Gives null for an empty path or as soon as one part
// has no match.
QWidget* find(const std::string& path) {
  const QStringList parts = q(path).split('/', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return nullptr;
  QWidget* at = nullptr;
  {
    const Part p = parsePart(parts[0]);
    // Counts matches only, because n++ is reached only when matches is true. For "ok[1]" the first
    // match compares 0 with 1 and goes on, the second compares 1 with 1 and is taken.
    int n = 0;
    for (QWidget* w : topWindows())
      if (matches(w, p.name) && n++ == p.index) {
        at = w;
        break;
      }
  }
  // The test of "at" ends the loop after a part without a match; without it the next part would
  // search below a null widget.
  for (int i = 1; at && i < parts.size(); ++i) {
    const Part p = parsePart(parts[i]);
    QList<QWidget*> all;
    visibleDescendants(at, all);
    QWidget* next = nullptr;
    int n = 0;
    for (QWidget* w : all)
      if (matches(w, p.name) && n++ == p.index) {
        next = w;
        break;
      }
    // Null when fewer widgets match than the index asks for.
    at = next;
  }
  return at;
}

// For callers that cannot go on without the widget. In a query the Error leaves the method itself;
// in queued input runOne catches it and keeps its text.
QWidget* need(const std::string& path) {
  QWidget* w = find(path);
  if (!w) throw Error(kAutomationError, "no visible widget " + path);
  return w;
}

// The first class that fits decides. The window title comes last, so a label shown as a window of
// its own still gives its label text. A widget of another kind gives an empty string, not an
// error.
QString textOf(QWidget* w) {
  if (auto* x = qobject_cast<QLabel*>(w)) return x->text();
  if (auto* x = qobject_cast<QAbstractButton*>(w)) return x->text();
  if (auto* x = qobject_cast<QLineEdit*>(w)) return x->text();
  if (auto* x = qobject_cast<QTextEdit*>(w)) return x->toPlainText();
  if (auto* x = qobject_cast<QPlainTextEdit*>(w)) return x->toPlainText();
  if (auto* x = qobject_cast<QComboBox*>(w)) return x->currentText();
  if (auto* x = qobject_cast<QGroupBox*>(w)) return x->title();
  if (w->isWindow()) return w->windowTitle();
  return {};
}

// Built from the item up to its root, each parent put in front: "c", then "b\c", then "a\b\c".
// Only column 0 counts. Items and itemPoint both use it, so a line read from Items can be passed
// back to ClickItem unchanged.
QString treePath(QTreeWidgetItem* it) {
  QString p = it->text(0);
  for (QTreeWidgetItem* up = it->parent(); up; up = up->parent()) p = up->text(0) + "\\" + p;
  return p;
}

// Gives one string per entry. The tree branch must stand before the general item view branch: a
// QTreeWidget is an item view too, and the general branch reads only the rows directly under the
// model's root, so nested items would be lost.
QStringList itemsOf(QWidget* w) {
  QStringList out;
  if (auto* x = qobject_cast<QListWidget*>(w)) {
    for (int i = 0; i < x->count(); ++i) out << x->item(i)->text();
  } else if (auto* x = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < x->count(); ++i) out << x->itemText(i);
  } else if (auto* x = qobject_cast<QTreeWidget*>(w)) {
    // Parent before children, which is also the order in which itemPoint searches. It is a
    // std::function because the lambda has to call itself.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
      out << treePath(it);
      for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
    };
    for (int i = 0; i < x->topLevelItemCount(); ++i) walk(x->topLevelItem(i));
  } else if (auto* x = qobject_cast<QMenu*>(w)) {
    for (QAction* a : x->actions())
      if (!a->isSeparator()) out << a->objectName() + '\t' + a->text();
  } else if (auto* x = qobject_cast<QAbstractItemView*>(w); x && x->model()) {
    const QAbstractItemModel* m = x->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList row;
      for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
      out << row.join('\t');
    }
  }
  return out;
}

// Any other name, the empty one included, means the left button.
Qt::MouseButton buttonOf(const std::string& name) {
  if (name == "middle") return Qt::MiddleButton;
  if (name == "right") return Qt::RightButton;
  return Qt::LeftButton;
}

// Mouse input at a point of a widget, through the window system's queue of
// the widget's window.
class Mouse {
 public:
  // The event is given to the native window, so the point is mapped to that window's coordinates
  // and Qt itself picks the widget under it. The state holds the buttons down after the event: a
  // press passes its button there, a release passes none. Without a native window nothing is sent.
  static void send(QWidget* w, QPoint at, Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type) {
    QWidget* top = w->window();
    QWindow* win = top->windowHandle();
    if (!win) return;
    const QPointF local = w->mapTo(top, at);
    const QPointF global = w->mapToGlobal(at);
    qt_handleMouseEvent(win, local, global, state, button, type, Qt::NoModifier, stamp());
  }
  // Separate clicks lie further apart than any double-click interval.
  static void gap() { time_ += 5000; }
  // Time of the driver's own in milliseconds, not the clock, so it does not depend on how fast the
  // events really follow each other.
  static int stamp() { return time_ += 10; }

 private:
  // Shared by all drivers in the process, so stamps keep rising whichever driver sends.
  static inline int time_ = 0;
};

// Qt makes a double click of two presses close in time. From time 0 with count 2, the gap gives
// 5000, the presses are stamped 5010 and 5030, and 20 ms counts as double. The next call starts at
// 10040 and presses at 10050, 5020 ms after the last press, so it is a click of its own.
void click(QWidget* w, QPoint at, Qt::MouseButton b, int count) {
  // Handling a press or release may delete the widget, as a button that closes its dialog can; the
  // QPointer then turns null and the rest of the input is dropped.
  QPointer<QWidget> guard(w);
  Mouse::gap();
  for (int i = 0; i < count && guard; ++i) {
    Mouse::send(w, at, b, b, QEvent::MouseButtonPress);
    if (!guard) return;
    Mouse::send(w, at, Qt::NoButton, b, QEvent::MouseButtonRelease);
  }
}

// One negative coordinate is enough for the centre; the other one is then ignored.
QPoint pointIn(QWidget* w, int x, int y) { return x < 0 || y < 0 ? w->rect().center() : QPoint(x, y); }

// The viewport of an item view and the centre of an index in it, scrolled
// into view (or nothing).
bool indexPoint(QAbstractItemView* view, const QModelIndex& index, QWidget*& target, QPoint& at) {
  if (!index.isValid()) return false;
  // Comes before visualRect, whose result depends on the scroll position.
  view->scrollTo(index);
  // The shown part of the item, as a user clicks it: an item wider than the
  // view (a tree scrolled sideways) has its centre outside.
  const QRect r = view->visualRect(index).intersected(view->viewport()->rect());
  // Nothing of the item is on screen, for instance because its parent is collapsed, so there is no
  // point to click. For an item 500 pixels wide in a viewport of 200, the part left is x 0 to 199
  // and the click goes to x 99 instead of 249.
  if (r.isEmpty()) return false;
  target = view->viewport();
  at = r.center();
  return true;
}

// The widget and point of an item of an item view (or nothing).
bool itemPoint(QWidget* w, const QString& item, QWidget*& target, QPoint& at) {
  auto* view = qobject_cast<QAbstractItemView*>(w);
  if (!view || !view->model()) return false;
  QModelIndex found;
  if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) -> QTreeWidgetItem* {
      if (treePath(it) == item) return it;
      for (int i = 0; i < it->childCount(); ++i)
        if (QTreeWidgetItem* f = walk(it->child(i))) return f;
      return nullptr;
    };
    for (int i = 0; i < tree->topLevelItemCount() && !found.isValid(); ++i)
      if (QTreeWidgetItem* f = walk(tree->topLevelItem(i))) {
        // Each ancestor is expanded first, because an item below a collapsed one has an empty
        // rectangle and indexPoint would refuse it.
        for (QTreeWidgetItem* up = f->parent(); up; up = up->parent()) up->setExpanded(true);
        found = tree->indexFromItem(f);
      }
  } else {
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount() && !found.isValid(); ++r)
      for (int c = 0; c < m->columnCount(); ++c)
        if (m->index(r, c).data().toString() == item) {
          found = m->index(r, c);
          break;
        }
  }
  return indexPoint(view, found, target, at);
}

// The widget and point of a cell of a table or list by its row and column
// in the view's model (from 0), empty cells too.
bool cellPoint(QWidget* w, int row, int col, QWidget*& target, QPoint& at) {
  auto* view = qobject_cast<QAbstractItemView*>(w);
  return view && view->model() && indexPoint(view, view->model()->index(row, col), target, at);
}

// Key and modifiers in one number: "Ctrl+S" gives 0x04000053. Of a sequence of several chords only
// the first is used.
int keyOf(const std::string& name) {
  const QKeySequence k = QKeySequence::fromString(q(name));
  return k.isEmpty() ? 0 : k[0].toCombined();
}

// A Dispatch whose constructor ties each method name to a lambda. It has to be owned by a
// shared_ptr, because post calls shared_from_this.
class UiDriver : public Dispatch {
 public:
  UiDriver() {
    method("Windows", [](Args& a) {
      QStringList lines;
      const bool all = a[0].toBool();
      QList<QWidget*> windows = topWindows();
      // The hidden windows are appended behind the shown ones, so the shown ones keep their order
      // in both forms.
      if (all)
        for (QWidget* w : QApplication::topLevelWidgets())
          if (!windows.contains(w)) windows.push_back(w);
      for (QWidget* w : windows)
        lines << w->objectName() + '\t' + w->metaObject()->className() + '\t' + w->windowTitle() + '\t' +
                     (w->isModal() || w == QApplication::activeModalWidget() ? "1" : "0") +
                     (all ? QString(w->isVisible() ? "\tvisible" : "\thidden") : QString());
      return Variant(s(lines.join('\n')));
    });
    method("Describe", [](Args& a) {
      QList<QWidget*> all;
      visibleDescendants(need(a[0].toString()), all);
      QStringList lines;
      // Line breaks in a text become blanks, which keeps one widget to one line.
      for (QWidget* w : all)
        lines << w->objectName() + '\t' + w->metaObject()->className() + '\t' + textOf(w).replace('\n', ' ');
      return Variant(s(lines.join('\n')));
    });
    // Uses find and not need, so a missing widget is an answer here and no error.
    method("Exists", [](Args& a) { return Variant(find(a[0].toString()) != nullptr); });
    method("Text", [](Args& a) { return Variant(s(textOf(need(a[0].toString())))); });
    method("Items", [](Args& a) { return Variant(s(itemsOf(need(a[0].toString())).join('\n'))); });
    method("Enabled", [](Args& a) { return Variant(need(a[0].toString())->isEnabled()); });
    method("Geometry", [](Args& a) {
      QWidget* w = need(a[0].toString());
      // Relative to the window's client area, so a window itself gives 0 0 and its size.
      const QPoint p = w->mapTo(w->window(), QPoint(0, 0));
      return Variant(s(QStringLiteral("%1 %2 %3 %4").arg(p.x()).arg(p.y()).arg(w->width()).arg(w->height())));
    });
    // Counts waiting pieces only: runOne takes a piece out before running it. The answer can thus
    // be 0 while the last piece is still at work, say inside the loop of a modal window it opened.
    method("Busy", [this](Args&) { return Variant(static_cast<int32_t>(queue_.size())); });
    method("Errors", [this](Args&) {
      std::string all;
      // Reading empties the list, so each failure is reported once.
      for (const std::string& e : errors_) all += e + "\n";
      errors_.clear();
      return Variant(all);
    });
    method("Grab", [](Args& a) {
      // Written as PNG whatever the file's extension; false when saving fails.
      return Variant(need(a[0].toString())->grab().save(q(a[1].toString()), "PNG"));
    });
    method("Click", [this](Args& a) {
      // The arguments are read here and copied into the closure, since "a" is only a reference to
      // the caller's values and the closure runs after this call has returned.
      const std::string path = a[0].toString(), button = a[3].toString();
      // A missing coordinate becomes -1, which pointIn takes as the centre.
      const int x = a[1].isEmpty() ? -1 : a[1].toLong(), y = a[2].isEmpty() ? -1 : a[2].toLong();
      const int count = a[4].isEmpty() ? 1 : a[4].toLong();
      post([=] {
        // Looked up when the piece runs, not when it was queued, so a click may name a window that
        // an earlier queued click opens.
        QWidget* w = need(path);
        click(w, pointIn(w, x, y), buttonOf(button), count);
      });
      return Variant();
    });
    method("Move", [this](Args& a) {
      const std::string path = a[0].toString();
      const int x = a[1].isEmpty() ? -1 : a[1].toLong(), y = a[2].isEmpty() ? -1 : a[2].toLong();
      post([=] {
        QWidget* w = need(path);
        Mouse::send(w, pointIn(w, x, y), Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
      });
      return Variant();
    });
    method("ClickItem", [this](Args& a) {
      const std::string path = a[0].toString(), item = a[1].toString(), button = a[2].toString();
      const int count = a[3].isEmpty() ? 1 : a[3].toLong();
      post([=] {
        QWidget* w = need(path);
        // Choosing by index needs no popup, so the combo box is set directly and gets no mouse
        // events.
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
          // The entry chosen from the list, as the popup's choice reports it.
          const int i = combo->findText(q(item));
          if (i < 0) return;
          combo->setCurrentIndex(i);
          // setCurrentIndex does not emit the signals Qt keeps for a user's choice, so both are
          // raised here by name; slots connected only to them would otherwise not run.
          QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, i));
          QMetaObject::invokeMethod(combo, "textActivated", Q_ARG(QString, combo->itemText(i)));
          return;
        }
        if (auto* menu = qobject_cast<QMenu*>(w)) {
          // A command of a shown menu by its object name or its text.
          for (QAction* a : menu->actions())
            if (a->objectName() == q(item) || QString(a->text()).remove('&') == QString(q(item)).remove('&')) {
              // Menu actions are no widgets, so the click goes to the menu at the action's
              // rectangle. The "&" of a shortcut letter is ignored on both sides: "Open" finds
              // "&Open". The count is not used for a menu.
              click(menu, menu->actionGeometry(a).center(), buttonOf(button), 1);
              return;
            }
          return;
        }
        QWidget* target = nullptr;
        QPoint at;
        if (itemPoint(w, q(item), target, at)) click(target, at, buttonOf(button), count);
      });
      return Variant();
    });
    method("ClickCell", [this](Args& a) {
      const std::string path = a[0].toString(), button = a[3].toString();
      const int row = a[1].toLong(), col = a[2].toLong(), count = a[4].isEmpty() ? 1 : a[4].toLong();
      post([=] {
        QWidget* target = nullptr;
        QPoint at;
        if (!cellPoint(need(path), row, col, target, at))
          throw Error(kAutomationError, "no cell " + std::to_string(row) + "," + std::to_string(col) + " in " + path);
        click(target, at, buttonOf(button), count);
      });
      return Variant();
    });
    method("Drag", [this](Args& a) {
      const std::string from = a[0].toString();
      const int x = a[1].isEmpty() ? -1 : a[1].toLong(), y = a[2].isEmpty() ? -1 : a[2].toLong();
      drag(
          [=](QPoint& at) {
            QWidget* w = need(from);
            at = pointIn(w, x, y);
            return w;
          },
          a[3].toString(), a[4].toString(), a[5].isEmpty() ? -1 : a[5].toLong(), a[6].isEmpty() ? -1 : a[6].toLong());
      return Variant();
    });
    // Differs from Drag only in how the source is found: the closure gives the view's viewport and
    // the item's point in it, and is called when the press is due.
    method("DragItem", [this](Args& a) {
      const std::string from = a[0].toString(), item = a[1].toString();
      drag(
          [=](QPoint& at) {
            QWidget* target = nullptr;
            if (!itemPoint(need(from), q(item), target, at)) throw Error(kAutomationError, "no item " + item);
            return target;
          },
          a[2].toString(), a[3].toString(), a[4].isEmpty() ? -1 : a[4].toLong(), a[5].isEmpty() ? -1 : a[5].toLong());
      return Variant();
    });
    method("DropFiles", [this](Args& a) {
      const std::string path = a[0].toString(), files = a[3].toString();
      const int x = a[1].isEmpty() ? -1 : a[1].toLong(), y = a[2].isEmpty() ? -1 : a[2].toLong();
      post([=] {
        QWidget* w = need(path);
        const QPointF at = pointIn(w, x, y);
        // On the stack, and that is enough: sendEvent returns only after the event is handled, so
        // the data outlives all three events.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : q(files).split('\n', Qt::SkipEmptyParts)) urls.push_back(QUrl::fromLocalFile(file));
        data.setUrls(urls);
        // Enter, move and drop, as the window system hands a drag from
        // another program to the widget; a widget that refuses the enter
        // gets no drop.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        if (!enter.isAccepted()) throw Error(kAutomationError, "the widget " + path + " takes no files");
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        // No button is held any more, as the drop comes with the release.
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
      });
      return Variant();
    });
    method("Type", [this](Args& a) {
      const std::string path = a[0].toString(), text = a[1].toString();
      post([=] {
        QWidget* w = need(path);
        QWindow* win = w->window()->windowHandle();
        // Focus is set first because key events go to the window, which passes them to its focus
        // widget.
        w->setFocus(Qt::OtherFocusReason);
        // The typed text replaces what a line edit holds; in other widgets it goes in where the
        // cursor is.
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
        for (const QChar c : q(text)) {
          // Each character travels as the event's text with key code 0, so no keyboard layout is
          // needed to type it.
          qt_handleKeyEvent(win, QEvent::KeyPress, 0, Qt::NoModifier, QString(c), false, 1);
          qt_handleKeyEvent(win, QEvent::KeyRelease, 0, Qt::NoModifier, QString(c), false, 1);
        }
      });
      return Variant();
    });
    method("Key", [this](Args& a) {
      const std::string path = a[0].toString(), name = a[1].toString();
      post([=] {
        QWidget* w = need(path);
        const int combined = keyOf(name);
        // Takes keyOf's number apart again: 0x04000053 gives the key 0x53 and the modifier
        // 0x04000000.
        const int key = combined & ~int(Qt::KeyboardModifierMask);
        const auto mods = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
        w->setFocus(Qt::OtherFocusReason);
        QWindow* win = w->window()->windowHandle();
        qt_handleKeyEvent(win, QEvent::KeyPress, key, mods, QString(), false, 1);
        qt_handleKeyEvent(win, QEvent::KeyRelease, key, mods, QString(), false, 1);
      });
      return Variant();
    });
    method("Close", [this](Args& a) {
      const std::string path = a[0].toString();
      // Goes through the window's close event, so the window may ask the user or refuse.
      post([=] { need(path)->window()->close(); });
      return Variant();
    });
    method("Trigger", [this](Args& a) {
      const std::string path = a[0].toString();
      post([=] {
        // The last part names the action, the parts before it the widget it is searched under:
        // "main/actOpen" looks for "actOpen" at any depth below "main". A path of one part leaves
        // no widget, and need throws.
        const QStringList parts = q(path).split('/', Qt::SkipEmptyParts);
        QWidget* w = need(s(parts.mid(0, parts.size() - 1).join('/')));
        auto* action = w->findChild<QAction*>(parts.last());
        if (!action) throw Error(kAutomationError, "no command " + path);
        // As with a mouse, a window behind a modal one takes no command.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w->window())
          throw Error(kAutomationError, "command " + path + " blocked by the modal window " + s(modal->windowTitle()));
        // Works without opening a menu, so the action need not be visible anywhere.
        action->trigger();
      });
      return Variant();
    });
  }

 private:
  // Press on the source, a move past the drag distance, two moves over the
  // target and the release there.  Each step is queued work of its own: a
  // drag the source starts runs an event loop of its own until the release.
  void drag(std::function<QWidget*(QPoint&)> source, const std::string& buttonName, const std::string& to, int tx,
            int ty) {
    const Qt::MouseButton button = buttonOf(buttonName);
    // The steps are separate closures, so what the press finds out is passed on through shared
    // pointers. The start is kept in global coordinates, and the QPointer tells the later steps if
    // the source has been deleted.
    auto start = std::make_shared<QPoint>();
    auto from = std::make_shared<QPointer<QWidget>>();
    post([=] {
      QPoint at;
      QWidget* w = source(at);
      *from = w;
      *start = w->mapToGlobal(at);
      Mouse::gap();
      Mouse::send(w, at, button, button, QEvent::MouseButtonPress);
    });
    post([=] {
      // With a drag distance of 10 pixels the pointer goes 14 to the right, which is enough for Qt
      // to count it as a drag.
      if (QWidget* w = *from)
        Mouse::send(w, w->mapFromGlobal(*start + QPoint(QApplication::startDragDistance() + 4, 0)), button,
                    Qt::NoButton, QEvent::MouseMove);
    });
    auto over = [=](QEvent::Type type) {
      QWidget* t = need(to);
      // The pressed widget holds the mouse during a drag, so moves and release are sent to it with
      // the target's point mapped into its coordinates, even when the target lies in another
      // window.
      QWidget* w = *from ? static_cast<QWidget*>(*from) : t;
      const QPoint global = t->mapToGlobal(pointIn(t, tx, ty));
      const bool release = type == QEvent::MouseButtonRelease;
      Mouse::send(w, w->mapFromGlobal(global), release ? Qt::NoButton : Qt::MouseButtons(button),
                  release ? button : Qt::NoButton, type);
    };
    post([=] { over(QEvent::MouseMove); });
    post([=] { over(QEvent::MouseMove); });
    post([=] { over(QEvent::MouseButtonRelease); });
  }
  // Queued input runs one piece per turn of the event loop, so a piece that
  // opens a modal window lets the following ones run inside its loop.
  void post(std::function<void()> work) {
    queue_.push_back(std::move(work));
    // One timer shot for each piece, so shots and pieces match in number. The captured "self"
    // keeps the driver alive until the shot, even if the client lets go of it; with qApp as
    // context no shot comes after the application object is gone.
    QTimer::singleShot(0, qApp, [this, self = shared_from_this()] { runOne(); });
  }
  void runOne() {
    if (queue_.empty()) return;
    // The piece is taken out before it runs. If it opens a modal window, runOne is entered again
    // from that window's loop and must find the next piece at the front, not this one a second
    // time.
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    try {
      work();
    } catch (const Error& e) {
      // A widget gone before its input came: kept for the client to ask.
      errors_.push_back(e.what());
    }
  }
  // Input not yet started, oldest in front.
  std::deque<std::function<void()>> queue_;
  // Texts of failed pieces in the order they ran, kept until the client calls Errors.
  std::vector<std::string> errors_;
};

}  // namespace

ObjectPtr newUiDriver() { return std::make_shared<UiDriver>(); }

// Does nothing when the variable is unset or empty. Both names lead to the same driver, so they
// share one queue and one list of errors; process 4711 is found as "KBX.UiDriver.4711".
void registerUiDriverWhenAsked(bool mainProgram) {
  const char* on = std::getenv("KBX_UI_DRIVER");
  if (!on || !*on) return;
  ObjectPtr driver = newUiDriver();
  if (mainProgram) registerActiveObject("KBX.UiDriver", driver);
  registerActiveObject("KBX.UiDriver." + std::to_string(QCoreApplication::applicationPid()), driver);
}

}  // namespace automation
