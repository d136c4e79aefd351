#pragma once
// The chart window "ChartPainter": the chart kind, the x column and the
// y columns are chosen at the top and the chart of the data-sheet file is
// drawn below them (Qt Charts).  Every change of the choice is reported
// through onChoiceChanged so that it can be kept.
#include <QWidget>
#include <functional>

#include "outside/chartpainter/ChartData.h"

class QChart;
class QChartView;
class QComboBox;
class QListWidget;

namespace chartpainter {

class ChartWindow : public QWidget {
 public:
  explicit ChartWindow(QWidget* parent = nullptr);

  // Shows the table with the choice (fitted to the table first).
  void open(ChartTable table, const ChartChoice& choice);
  ChartChoice choice() const { return choice_; }
  void setChoice(const ChartChoice& choice);

  const ChartTable& table() const { return table_; }
  QChart* chart() const;
  QComboBox* kindBox() const { return kind_; }
  QComboBox* xBox() const { return x_; }
  QListWidget* yList() const { return y_; }

  std::function<void(const ChartChoice&)> onChoiceChanged;
  std::function<void()> onClosed;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void fillChoosers();
  void takeChoiceFromChoosers();
  void draw();

  ChartTable table_;
  ChartChoice choice_;
  bool filling_ = false;
  QComboBox* kind_;
  QComboBox* x_;
  QListWidget* y_;
  QChartView* view_;
};

}  // namespace chartpainter
