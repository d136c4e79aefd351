#include "nodeservers/zelto/gui/ZeltoDisplayWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>
#include <memory>
#include <vector>

#include "commonui/sheet/DataSheet.h"
#include "framework/ServerGlobals.h"
#include "nodeservers/zelto/ZeltoWindows.h"
#include "platform/qt/FlexGrid.h"
#include "system/GUIConfig.h"
#include "system/SystemPaths.h"

namespace zelto {
namespace {

// Rows measured for a sheet's row height: a page's rows share one height.
constexpr int kMeasuredRows = 50;
// What the window leaves of its screen for the frame and the desktop's bars.
constexpr int kScreenMargin = 48;

// The height that holds a row's text, its label and the style's margins.
int rowNeed(platform::FlexGrid* grid) {
  int need = QFontMetrics(grid->font()).height();
  const int rows = std::min(grid->rowCount(), kMeasuredRows);
  for (int r = 0; r < rows; ++r)
    need = std::max({need, grid->verticalHeader()->sectionSizeHint(r),
                     static_cast<const QAbstractItemView*>(grid)->sizeHintForRow(r)});
  return need;
}

// The size the shown sheet's view needs to show it whole: the grid with its
// headers, every column and its rows (given apart, their height is the
// window's); the text view with its longest line and every line.
struct Need {
  QSize size;
  int rows = 0;
};

Need sheetNeed(DataSheet& window) {
  if (QTextEdit* text = window.textView(); text->isVisibleTo(&window)) {
    const QFontMetrics fm(text->font());
    const QStringList lines = text->toPlainText().split('\n');
    int width = 0;
    for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    const int margin = 2 * (text->frameWidth() + static_cast<int>(text->document()->documentMargin()));
    return {{width + margin + fm.averageCharWidth(), static_cast<int>(lines.size()) * fm.lineSpacing() + margin}, 0};
  }
  platform::FlexGrid* grid = window.grid();
  const int frame = 2 * grid->frameWidth();
  const int labels = grid->verticalHeader()->isHidden() ? 0 : grid->verticalHeader()->sizeHint().width();
  const int titles = grid->horizontalHeader()->isHidden() ? 0 : grid->horizontalHeader()->sizeHint().height();
  int columns = 0;
  for (int c = 0; c < grid->columnCount(); ++c) columns += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
  return {{frame + labels + columns, frame + titles}, grid->rowCount()};
}

// Sizes the window to its largest sheet, up to what its screen holds (a
// view larger than that scrolls): every sheet is measured, from the last,
// which the window loaded first, to the first, which stays shown; so each
// sheet's table is cut once.  Rows take the height their texts need.
void fitToSheets(DataSheet& window, int16_t count) {
  platform::FlexGrid* grid = window.grid();
  int rowHeight = grid->verticalHeader()->defaultSectionSize();
  std::vector<Need> needs;
  for (int sheet = std::max<int>(count, 1); sheet >= 1; --sheet) {
    window.selectSheet(sheet);
    needs.push_back(sheetNeed(window));
    if (grid->isVisibleTo(&window)) rowHeight = std::max(rowHeight, rowNeed(grid));
  }
  // Rows made later (another sheet, another page) take the height too.
  grid->verticalHeader()->setDefaultSectionSize(rowHeight);
  for (int r = 0; r < grid->rowCount(); ++r) grid->QTableWidget::setRowHeight(r, rowHeight);
  QSize need(0, 0);
  for (const Need& n : needs) need = need.expandedTo(n.size + QSize(0, n.rows * rowHeight));
  // The view's place in the window: what lies around it stays.
  const QWidget* view = grid->isVisibleTo(&window) ? static_cast<QWidget*>(grid) : window.textView();
  QSize size = (need + (window.size() - view->size())).expandedTo(window.minimumSizeHint());
  if (const QScreen* screen = window.screen() ? window.screen() : QApplication::primaryScreen()) {
    const QSize room = screen->availableGeometry().size() - QSize(kScreenMargin, kScreenMargin);
    // A view cut to the screen gets its scroll bars' room.
    if (size.height() > room.height()) size.rwidth() += grid->verticalScrollBar()->sizeHint().width();
    if (size.width() > room.width()) size.rheight() += grid->horizontalScrollBar()->sizeHint().height();
    size = size.boundedTo(room);
  }
  window.resize(size);
}

}  // namespace

void installResultSheetWindow() {
  windows().showResultSheets = [](int16_t count, const std::vector<std::string>& paths,
                                  const std::vector<std::string>& names, const std::vector<bool>& protectedFlags,
                                  const std::string& caption) {
    // The window takes its icon as the workbench does: the defaults file of
    // the program folder names it, in the icon folder of the property file.
    if (!theGUIConfig()) setTheGUIConfig(std::make_unique<GUIConfig>());
    if (!serverGlobals::systemIcon.empty()) initGS::systemIcon = serverGlobals::systemIcon;
    // The window belongs to the program: it stays when the object goes.
    auto* window = new DataSheet;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Titled before the load, which titles an untitled window with its first file.
    window->setWindowTitle(QString::fromStdString(caption));
    window->loadObjectForTextDirectPrint(count, paths, names, protectedFlags, std::max<int16_t>(count, 1));
    // Measured shown: the views and their headers have their places then.
    window->show();
    fitToSheets(*window, count);
    return true;
  };
}

}  // namespace zelto
