/*
 * Shows a chart together with the choosers that control it and keeps both in line with one fitted
 * choice. A change by the user runs through takeChoiceFromChoosers to setChoice, which fits the
 * choice to the table, refills the choosers, redraws and reports the result. open takes the same
 * steps for a new table but does not report. Refilling fires the same signals as the user does, so
 * filling_ is set meanwhile to keep the cycle from starting again.
 */
#include "outside/chartpainter/ChartWindow.h"
#include "platform/qt/QtText.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace chartpainter {

namespace {

// The order must match ChartKind, because the box index is cast to the kind and back.
const char* const kKindTexts[] = {"折れ線", "散布図", "棒グラフ"};
const char* const kRowNumberText = "(行番号)";

using platform::qtext::q;

}  // namespace

ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle("ChartPainter");
  setObjectName("ChartPainter");
  resize(800, 560);
  kind_ = new QComboBox;
  kind_->setObjectName("cboChartType");
  for (const char* t : kKindTexts) kind_->addItem(QString::fromUtf8(t));
  x_ = new QComboBox;
  x_->setObjectName("cboXColumn");
  y_ = new QListWidget;
  y_->setObjectName("lstYColumns");
  y_->setMaximumWidth(200);
  // The view owns the chart it is given; draw replaces this empty one.
  view_ = new QChartView(new QChart);
  view_->setObjectName("chartView");
  view_->setRenderHint(QPainter::Antialiasing);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("グラフ"));
  top->addWidget(kind_);
  top->addWidget(new QLabel("X"));
  top->addWidget(x_, 1);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Y"));
  left->addWidget(y_, 1);
  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addWidget(view_, 1);
  // Installing the layout on the window makes the window the parent of the widgets in it, so they
  // are deleted along with it.
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(body, 1);

  // Connected only after the kinds were added: the first addItem moves the index from -1 to 0 and
  // would otherwise trigger a redraw at once.
  connect(kind_, &QComboBox::currentIndexChanged, this, [this] { takeChoiceFromChoosers(); });
  connect(x_, &QComboBox::currentIndexChanged, this, [this] { takeChoiceFromChoosers(); });
  connect(y_, &QListWidget::itemChanged, this, [this] { takeChoiceFromChoosers(); });
}

QChart* ChartWindow::chart() const { return view_->chart(); }

void ChartWindow::open(ChartTable table, const ChartChoice& choice) {
  // The table is stored first, since the choice is fitted to it and the choosers list its columns.
  table_ = std::move(table);
  choice_ = fitChoice(choice, table_);
  fillChoosers();
  draw();
}

void ChartWindow::setChoice(const ChartChoice& choice) {
  choice_ = fitChoice(choice, table_);
  fillChoosers();
  draw();
  // Listeners get the fitted choice, which can differ from the one passed in, and are called even
  // when nothing changed.
  if (onChoiceChanged) onChoiceChanged(choice_);
}

void ChartWindow::fillChoosers() {
  // Without the flag, clearing and adding items would call takeChoiceFromChoosers on half-filled
  // lists and overwrite choice_.
  filling_ = true;
  kind_->setCurrentIndex(static_cast<int>(choice_.kind));
  x_->clear();
  x_->addItem(QString::fromUtf8(kRowNumberText));
  for (const auto& c : table_.columns()) {
    // Line and scatter charts need numbers along x; bars take any labels.
    if (choice_.kind != ChartKind::Bar && !c.numeric) continue;
    x_->addItem(q(c.name));
    // The item just added is the last one, so its index is count() - 1. With no match the row
    // number at index 0 stays selected.
    if (c.name == choice_.xColumn) x_->setCurrentIndex(x_->count() - 1);
  }
  y_->clear();
  for (const auto& name : table_.numericNames()) {
    // Passing the list to the constructor appends the item and hands over its ownership.
    auto* item = new QListWidgetItem(q(name), y_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool on = std::find(choice_.yColumns.begin(), choice_.yColumns.end(), name) != choice_.yColumns.end();
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
}

void ChartWindow::takeChoiceFromChoosers() {
  if (filling_) return;
  ChartChoice next;
  // An empty selection has index -1 and is taken as the first kind.
  next.kind = static_cast<ChartKind>(std::max(0, kind_->currentIndex()));
  // The row number is recognised by its index 0 and not by its text, so a column with the same
  // caption can still be chosen.
  next.xColumn = x_->currentIndex() > 0 ? x_->currentText().toStdString() : std::string();
  // The y columns keep the order in which they were chosen.
  std::vector<std::string> ticked;
  for (int i = 0; i < y_->count(); ++i)
    if (y_->item(i)->checkState() == Qt::Checked) ticked.push_back(y_->item(i)->text().toStdString());
  // With c, a chosen and b newly ticked, the list yields a, b, c; this loop keeps c, a and the
  // next one appends b.
  for (const auto& y : choice_.yColumns)
    if (std::find(ticked.begin(), ticked.end(), y) != ticked.end()) next.yColumns.push_back(y);
  for (const auto& y : ticked)
    if (std::find(next.yColumns.begin(), next.yColumns.end(), y) == next.yColumns.end()) next.yColumns.push_back(y);
  // Unticking the last y column leaves the list empty, and fitting then brings back the first
  // numeric column.
  setChoice(next);
}

void ChartWindow::draw() {
  const ChartPlot plot = plotOf(table_, choice_);
  auto* chart = new QChart;
  // A single series gets no legend.
  chart->legend()->setVisible(plot.series.size() > 1);
  if (plot.kind == ChartKind::Bar) {
    auto* bars = new QBarSeries;
    for (const auto& s : plot.series) {
      auto* set = new QBarSet(q(s.name));
      for (double v : s.bars) set->append(v);
      bars->append(set);
    }
    chart->addSeries(bars);
    auto* categories = new QBarCategoryAxis;
    for (const auto& c : plot.categories) categories->append(q(c));
    categories->setTitleText(q(plot.xTitle));
    chart->addAxis(categories, Qt::AlignBottom);
    // Qt Charts needs both the series and the axis in the chart before they can be attached, hence
    // the order of these calls.
    bars->attachAxis(categories);
    auto* values = new QValueAxis;
    chart->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(values);
  } else {
    auto* xAxis = new QValueAxis;
    xAxis->setTitleText(q(plot.xTitle));
    auto* yAxis = new QValueAxis;
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    for (const auto& s : plot.series) {
      QXYSeries* series = plot.kind == ChartKind::Scatter ? static_cast<QXYSeries*>(new QScatterSeries)
                                                           : static_cast<QXYSeries*>(new QLineSeries);
      series->setName(q(s.name));
      QList<QPointF> points;
      points.reserve(static_cast<qsizetype>(s.points.size()));
      for (const auto& [px, py] : s.points) points.append(QPointF(px, py));
      // Hands over all points in one step, so the series does not signal a change for each of
      // them.
      series->replace(points);
      chart->addSeries(series);
      series->attachAxis(xAxis);
      series->attachAxis(yAxis);
    }
  }
  // setChart gives the former chart back to the caller, so it is deleted here, after the view has
  // let go of it. Pointers obtained from chart() are invalid after each redraw.
  QChart* old = view_->chart();
  view_->setChart(chart);
  delete old;
}

void ChartWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // Runs while the window still exists; deletion on close follows after the handler.
  if (onClosed) onClosed();
}

}  // namespace chartpainter
