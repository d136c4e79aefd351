#pragma once
// The control that draws one node on the flow canvas: picture, caption,
// reporting mark, I/O box and in-place rename box.  It forwards mouse and key
// input to the flow window and knows nothing of the project.  Positions and
// sizes are in twips; the widget itself covers 10000 × 10000 twips, but only
// its visible parts are drawn and take the mouse (the rest is masked out).
#include <QElapsedTimer>
#include <QPixmap>
#include <QRectF>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "flow/ArrowGeometry.h"

class QLabel;
class qelNode;
class QTextEdit;

class UsrIcon : public QWidget {
 public:
  explicit UsrIcon(QWidget* parent = nullptr);

  // Position on the canvas (twips).
  double Left() const { return m_left; }
  double Top() const { return m_top; }
  void move(double leftTwips, double topTwips);

  void showNameEditBox();
  bool renameAbleCaptionName() const { return m_renameAble; }
  void setRenameAbleCaptionName(bool allowed) { m_renameAble = allowed; }
  const QPixmap& Picture() const { return m_picture; }
  void setPicture(const QPixmap& picture);
  QString Caption() const { return m_caption; }
  void setCaption(const QString& caption);
  void setComment(const QString& comment);
  QString comment() const;
  double cx() const;
  double cy() const;
  double PreX = 0, PreY = 0;
  int32_t color() const { return m_color; }
  void setColorProperty(int32_t vbColor);  // the "color" let
  void setColor(int32_t vbColor);          // background only
  // Shows the first stored picture; the caption colour follows the state
  // (1 current, 2 normal, 3) and the result flag.
  void setPicture(int16_t state);
  void setReportingMark(bool shown, const QPixmap& mark = QPixmap());
  void initPict(const QPixmap& p1, const QPixmap& p2 = {}, const QPixmap& p3 = {}, const QPixmap& p4 = {},
                const QPixmap& p5 = {});
  void setHasResult(bool hasResult) { m_hasResult = hasResult; }
  // The result flag from the node: never set for a data node.
  void HasResult(qelNode& node);
  bool hasResult() const { return m_hasResult; }
  void nodeIOInfoDraw(const QString& text);
  void nodeIOInfoDelete();
  bool nodeIOInfoIsVisiable() const;
  // Outline segments of the picture and the caption, in the control's twips.
  std::vector<arrowgeo::Segment> getGUIOutLine() const;

  // Places of the parts in the control (twips), for the flow window and tests.
  QRectF imageRect() const { return m_image; }
  QRectF captionRect() const { return m_label; }
  QRectF ioBoxRect() const { return m_ioBox; }
  QColor captionColor() const;
  QString shownCaption() const;
  bool renameBoxShown() const;
  // Ends an open rename as the loss of focus does.
  void commitRename();

 // Events raised to the flow window (points in the control's twips).
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, double x, double y)> MouseDown;
  std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, double x, double y)> MouseMove;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, double x, double y)> MouseUp;
  std::function<void(int key, Qt::KeyboardModifiers)> KeyDown;
  std::function<void(const QString& captionName)> RenameCaption;
  std::function<void()> DblClick;
  std::function<void()> GotFocus;
  std::function<void()> LostFocus;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void place(QWidget* w, const QRectF& twips);
  void layoutCaption();
  void updateMask();
  QRectF partRect(QObject* part) const;

  double m_left = 0, m_top = 0;
  QLabel* m_image1;
  QLabel* m_label1;
  QLabel* m_image2;
  QTextEdit* m_ioInfo;
  QTextEdit* m_nameEdit;
  QLabel* m_measure;
  QRectF m_image{240, 0, 480, 480};
  QRectF m_label{240, 555, 915, 270};
  QRectF m_mark{0, 0, 480, 480};
  QRectF m_ioBox{720, 480, 1575, 735};
  QRectF m_editBox{0, 0, 1935, 1215};
  std::array<QPixmap, 5> m_pictures;
  QPixmap m_picture;
  QString m_caption;
  int32_t m_color = 0xC0FFFF;
  bool m_renameAble = false;
  bool m_hasResult = false;
  QElapsedTimer m_captionPress;
  QPointF m_captionPressAt;
  bool m_committing = false;
};
