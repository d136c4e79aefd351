#pragma once
// The grab box: lets the user move and resize one child widget (a memo's
// rich-text box) inside its container (the flow canvas) as in a form
// designer.  Eight 7 × 7 handles surround the chosen widget; dragging the
// widget moves it, dragging a handle resizes it, and a rubber band shows the
// new place while the mouse moves.  The box watches the container and every
// widget inside it through event filters; while it is on, the children are
// transparent for the mouse, so that clicks on them reach the container.
#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRubberBand>
#include <QWidget>
#include <array>
#include <vector>


namespace shell {
class PopUpMenuOwner;
}

class clsGrabCtrl : public QObject {
 public:
  static constexpr int kMinWidth = 20;   // a resize keeps the width above this
  static constexpr int kMinHeight = 30;  // and the height above this (pixels)
  static constexpr int kHandleSize = 7;

  clsGrabCtrl();
  ~clsGrabCtrl() override;
  clsGrabCtrl(const clsGrabCtrl&) = delete;
  clsGrabCtrl& operator=(const clsGrabCtrl&) = delete;

  // Starts the grab box on the text box inside the container; the form's
  // pop-up member "mnuRtTextMenu" opens on a right click on the text box.
  void start_grab_box(QWidget* container, QWidget* textBox, shell::PopUpMenuOwner* form);
  // Ends it: the handles hide and every filter and attribute it set goes;
  // when it was the active box, none is.
  void stop_grab_box();
  bool grab_is_active() const { return m_active; }
  // Sets the drag mode and the target; disabling hides the handles.
  void grab_box_EnableContainerDrag(QWidget* container, bool enabled, QWidget* target);

  // ---- state, for the memo window and tests
  QWidget* handle(int n) const;  // 1 top left .. 8 bottom right
  bool handlesShown() const { return m_handlesShown; }
  bool tracking() const { return m_tracking; }
  int mode() const { return m_mode; }  // 0 move, 1..8 resize by that handle
  QWidget* selectedChild() const { return m_selected; }
  // The widgets whose events the box watches, in the order it took them.
  std::vector<QWidget*> watchedWidgets() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Left, top, right, bottom in screen pixels (right and bottom exclusive).
  struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
  };

  // Hides the handles and takes every filter, attribute and property away.
  void restoreWidgets();
  bool containerEvent(QEvent* event);
  bool childEvent(QWidget* child, QEvent* event);
  bool handleEvent(QWidget* handle, QEvent* event);
  void watch(QWidget* w);
  QWidget* childAt(const QPoint& pos) const;
  int handleNumber(const QWidget* w) const;
  void placeHandles(QWidget* child);
  void hideHandles();
  void setChildrenTransparent(bool on);
  void beginTracking(QWidget* target, int mode, const QPoint& globalPos);
  void trackStep(const QPoint& globalPos);
  void endTracking(const QPoint& globalPos);
  void drawBand(bool show);
  void setModeCursor();
  static Rect globalRect(const QWidget* w);

  bool m_active = false;
  bool m_dragMode = false;
  bool m_handlesShown = false;
  QPointer<QWidget> m_container;
  QPointer<QWidget> m_target;
  QPointer<QWidget> m_textBox;
  QPointer<QWidget> m_selected;
  shell::PopUpMenuOwner* m_form = nullptr;
  std::array<QPointer<QWidget>, 9> m_handles{};  // 1..8
  std::vector<QPointer<QWidget>> m_watched;
  std::vector<QPointer<QWidget>> m_madeTransparent;
  std::vector<QMetaObject::Connection> m_connections;

  bool m_tracking = false;
  QPointer<QWidget> m_trackTarget;
  int m_mode = 0;
  QPoint m_lastCursor;
  Rect m_rect, m_drawn;
  bool m_bandDrawn = false;
  QPointer<QRubberBand> m_band;
  bool m_containerHadCursor = false;
  QCursor m_containerCursor;
};

namespace modGrabCtrl {

// Makes the object (or none) the active grab box; unless keepOthers, another
// active box is stopped first.
void setActiveGrabCtrl(clsGrabCtrl* grab, bool keepOthers);
clsGrabCtrl* getActiveGrabCtrl();
// The widget's rectangle in the container's coordinates, in pixels.
QRect getWindowRectIn(const QWidget* container, const QWidget* window);

}  // namespace modGrabCtrl
