// Draws the node pictures of the flow canvas into the icon folder of the
// install tree: one 32 × 32 ".ico" file per picture name, a coloured tile
// with a short label; the colour tells the node's group.  It also draws the
// 16 × 16 ".bmp" pictures of the main window's toolbar buttons and the
// check mark of the key-column grids.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>

namespace {

// One entry of the picture tables: the name becomes the file name without its extension, and the
// label is read as Latin-1 and must be short enough for the tile. The pointers refer to string
// literals, so nothing here owns or frees them.
struct Picture {
  const char* name;
  const char* label;
  QRgb colour;
};

// Plain RGB values with no alpha byte; that is enough because QColor built from a QRgb ignores
// alpha and is opaque.
const QRgb kData = 0x2E7D32, kOperate = 0x1565C0, kSearch = 0x6A1B9A, kDisplay = 0xEF6C00, kScript = 0x455A64,
           kModule = 0x00838F, kDb = 0x5D4037, kOther = 0x757575;

// Names must be unique within the table, since a second entry of the same name would overwrite the
// first one's file. The two unknown-style entries use a red of their own in place of a group
// colour.
const Picture kPictures[] = {
    {"data_text", "TXT", kData}, {"data_binary", "QDT", kData}, {"file3", "FILE", kData},
    {"data_model", "MDL", kData}, {"zelto3", "OPT", kOther}, {"script", "SCR", kScript},
    {"R", "R", kScript}, {"splus", "S", kScript}, {"nfile2", "?", 0xC62828},
    {"display_table", "TBL", kDisplay}, {"display_report", "REP", kDisplay}, {"display_graph", "GRF", kDisplay},
    {"rep2", "REP", kDisplay}, {"data_excel", "XLS", kData}, {"data3", "DAT", kData},
    {"operate_cleaning", "CLN", kOperate}, {"operate_sampling", "SMP", kOperate}, {"operate_sort", "SRT", kOperate},
    {"operate_grouping", "GRP", kOperate}, {"operate_filtering", "FLT", kOperate}, {"operate_merge", "MRG", kOperate},
    {"edit3", "EDT", kOperate}, {"operate_split", "SPL", kOperate}, {"operate_attribute", "ATR", kOperate},
    {"search_class_knn", "KNN", kSearch}, {"search_cluster_birch", "BIR", kSearch},
    {"search_assoc_assoc", "ASC", kSearch}, {"search_assoc_time", "SEQ", kSearch},
    {"search_class_tree", "TREE", kSearch}, {"search_assoc_rule", "RUL", kSearch},
    {"search_cluster_kmeans", "KM", kSearch}, {"search_class_network", "NN", kSearch},
    {"search_cluster_optics", "OPT", kSearch}, {"search_class_forecast", "PRD", kSearch},
    {"search_class_rbf", "RBF", kSearch}, {"search_stat_total", "SUM", kSearch},
    {"search_assoc_relation", "REL", kSearch}, {"search_class_vector", "SVM", kSearch},
    {"search_stat_fs", "FS", kSearch}, {"loop3", "LOOP", kModule}, {"Module_input", "IN", kModule},
    {"Module_output", "OUT", kModule}, {"Module", "MOD", kModule}, {"db_table", "DBT", kDb},
    {"db_sql", "SQL", kDb}, {"data_db", "DB", kDb}, {"clsdfold", "DIR", kData},
    {"batchRunIcon", "BAT", kOther}, {"unknown", "??", 0xC62828},
    {"cvpro-lrng32", "BNL", kSearch}, {"cvpro-prpgt32", "BNI", kSearch},
    // the pictures the optimisation and spreadsheet node servers name
    {"zelto1", "SBM", kOther}, {"file1", "DAT", kData}, {"rep1", "REP", kDisplay}, {"toXls", "XLS", kOther},
};

// Paints one node tile: outline and fill first, then the label over them.
QImage draw(const Picture& p) {
  QImage img(32, 32, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before painting; the corners outside the
  // rounded tile stay transparent.
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
  g.setBrush(QColor(p.colour));
  // The half-pixel offsets put the one-pixel outline on whole pixels: centred on 1.5 it covers 1
  // to 2, and on 30.5 it covers 30 to 31, leaving a one-pixel margin on each side.
  g.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  // A label of four characters such as TREE gets 8 pixels to fit the tile; up to three characters
  // get 10.
  f.setPixelSize(std::strlen(p.label) > 3 ? 8 : 10);
  g.setFont(f);
  // Text is drawn with the pen, so the dark outline pen has to be replaced before the label.
  g.setPen(Qt::white);
  g.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QString::fromLatin1(p.label));
  return img;
}

}  // namespace

// The toolbar buttons: a light tile with a one- or two-letter mark.
const Picture kToolbarPictures[] = {
    {"new", "N", 0x1565C0},          {"open", "O", 0x1565C0},        {"save", "S", 0x1565C0},
    {"print", "P", 0x1565C0},        {"import_16_4", "In", 0x2E7D32}, {"export_16_4", "Ex", 0x2E7D32},
    {"clear_16_4", "C", 0xC62828},   {"script_16_4", "Sc", 0x455A64}, {"s_script_16_4", "S", 0x455A64},
};

// Buttons use a format without alpha, so the light grey fill is the real background. One pen
// colour serves both frame and letters.
QImage drawButton(const Picture& p) {
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(QColor(0xF0, 0xF0, 0xF0));
  QPainter g(&img);
  g.setPen(QColor(p.colour));
  // With a one-pixel pen the frame covers pixels 1 to 14 of 0 to 15, one more than the given
  // width, which leaves an even margin.
  g.drawRect(1, 1, 13, 13);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  f.setPixelSize(std::strlen(p.label) > 1 ? 7 : 10);
  g.setFont(f);
  g.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(p.label));
  return img;
}

// The check mark of the key-column grids ("myCheck.ico"): a green tick.
QImage drawCheckMark() {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(0, 128, 0), 2.5));
  // Y grows downwards, so the stroke falls from (3, 8) to the low point (7, 12) and rises to (13,
  // 4).
  g.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
  return img;
}

int main(int argc, char** argv) {
  // Must be set before the application object is made, because Qt picks its platform plugin there;
  // offscreen lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Fonts and text drawing need a QGuiApplication to exist, although no event loop is ever
  // started.
  QGuiApplication app(argc, argv);
  // A missing argument ends with 2, a picture that cannot be written with 1.
  if (argc < 2) {
    std::fprintf(stderr, "usage: kbx_icon_gen FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // Creates missing parent folders too. The result is not looked at; a folder that could not be
  // made shows up as a failed save below.
  QDir().mkpath(folder);
  for (const Picture& p : kPictures) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(p.name) + QStringLiteral(".ico");
    // The first failure ends the run and leaves the files written so far in place. Qt writes ICO
    // through an image plugin, so a missing plugin also ends here.
    if (!draw(p).save(path, "ICO")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  for (const Picture& p : kToolbarPictures) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(p.name) + QStringLiteral(".bmp");
    if (!drawButton(p).save(path, "BMP")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  const QString check = folder + QStringLiteral("/myCheck.ico");
  if (!drawCheckMark().save(check, "ICO")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(check));
    return 1;
  }
  return 0;
}
