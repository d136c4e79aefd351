#pragma once
// A form that is never shown: its picture box measures how wide and high a
// text is drawn in a given font, in twips (15 twips a pixel), so that every
// grid sizes its columns the same way.  Per-node instances also pass an
// add-on object's changed input and output names on to their node.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFont;
class QLabel;
class qelNode;

// The receiver of the names an add-on object reports.
class IOMatchingTarget {
 public:
  virtual ~IOMatchingTarget() = default;
  virtual void reflectIOMatchingFromActiveX(int16_t nInputArg, const std::vector<std::string>& inputArg,
                                            int16_t inputChangable, int16_t nOutputArg,
                                            const std::vector<std::string>& outputArg,
                                            int16_t outputChangable) = 0;
};

// A node as the receiver: the first n names of each list, the flags as
// Booleans.
class qelNodeIOMatchingTarget : public IOMatchingTarget {
 public:
  explicit qelNodeIOMatchingTarget(qelNode& node) : node_(node) {}
  void reflectIOMatchingFromActiveX(int16_t nInputArg, const std::vector<std::string>& inputArg,
                                    int16_t inputChangable, int16_t nOutputArg,
                                    const std::vector<std::string>& outputArg, int16_t outputChangable) override;

 private:
  qelNode& node_;
};

class frmCalTextWidth : public QWidget {
 public:
  explicit frmCalTextWidth(QWidget* parent = nullptr);

  // The one measuring form of the workbench, made at start-up.
  static frmCalTextWidth& shared();
  // Lets the start-up make the shared form (its hook).
  static void installStartUpHook();
  // A call-back instance for a node's add-on object, forwarding to the node.
  static std::shared_ptr<frmCalTextWidth> forNode(qelNode& node);

  // The node the call-back forwards to (per-node instances only).
  IOMatchingTarget* m_qelNode = nullptr;

  void setFont(const QFont& usefont);
  // Width and height of the text in twips; 0 for an empty text or on error;
  // a text is measured by its first 1,024 characters.
  int32_t getTextWidthInPoint(const QString& Txt) const;
  int32_t getTextHeightInPoint(const QString& Txt) const;
  void reflectIOMatchingFromActiveX(int16_t nInputArg, const std::vector<std::string>& inputArg,
                                    int16_t inputChangable, int16_t nOutputArg,
                                    const std::vector<std::string>& outputArg, int16_t outputChangable);

  QLabel* picTest = nullptr;

 private:
  std::unique_ptr<IOMatchingTarget> ownTarget_;
};
