/*
 * Holds the browser records of the process in one pool and picks the image for each new record.
 * makePaletteIconInfo runs the image rule, advances both counters and stores the record; the
 * finders then scan the stored records from the oldest on. Keys come from the node counter, which
 * nodes without a record advance too, so a key is not an index into the pool. Nothing here locks
 * the shared pool.
 */
#include "workspace/IconInfoPool.h"

#include <filesystem>
#include <map>
#include <vector>

#include "platform/FileNames.h"
#include "platform/TextCase.h"

namespace workspace {

namespace {

// Records lie at 1 to count; slot 0 stays null.
struct Pool {
  std::vector<IconInfoPtr> records = std::vector<IconInfoPtr>(3);  // used from index 1
  int32_t count = 0;
  // Never below count, since advanceTreeNodeCount raises this counter alone.
  int32_t nodeCount = 0;
};

// A function-local static is built on first use, so the pool does not depend on the initialization
// order of other globals.
Pool& pool() {
  static Pool p;
  return p;
}

const std::map<std::string, std::string>& captionImages() {
  static const std::map<std::string, std::string> table = {
      {"データベース.テーブル選択", "db_table"},
      {"データベース.SQL", "db_sql"},
      {"データ操作.クリーニング", "operate_cleaning"},
      {"データ操作.匿名化", "operate_cleaning"},
      {"データ操作.グルーピング", "operate_grouping"},
      {"データ操作.サンプリング", "operate_sampling"},
      {"データ操作.層別サンプリング", "operate_sampling"},
      {"データ操作.ソート", "operate_sort"},
      {"データ操作.ファイル分割", "operate_split"},
      {"データ操作.フィルタリング", "operate_filtering"},
      {"データ操作.マージ", "operate_merge"},
      {"データ操作.列属性変更", "operate_attribute"},
      {"データ操作.正規化", "operate_normalize"},
      {"データ操作.再配置", "script"},
      {"データ操作.データハンドリング", "script"},
      {"統計量.集計", "search_stat_total"},
      {"統計量.相関", "search_stat_relation"},
      {"統計量.群間比較", "search_stat_relation"},
      {"統計量.Feature Selection", "search_stat_fs"},
      {"分類分析.Decision Tree", "search_class_tree"},
      {"分類分析.k-NN分析", "search_class_knn"},
      {"分類分析.Neural Network", "search_class_network"},
      {"分類分析.Radial Basis Function Network", "search_class_rbf"},
      {"分類分析.Support Vector Machine", "search_class_vector"},
      {"分類分析.予測", "search_class_forecast"},
      {"分類分析.モデル統合", "search_class_unify"},
      {"分類分析.Bagging", "search_class_unify"},
      {"分類分析.Boosting", "search_class_unify"},
      {"分類分析.Naive Bayes", "search_class_bayes"},
      {"分類分析.交差検証", "search_class_verify"},
      {"クラスタ分析.BIRCH", "search_cluster_birch"},
      {"クラスタ分析.K-Means法", "search_cluster_kmeans"},
      {"クラスタ分析.OPTICS", "search_cluster_optics"},
      {"クラスタ分析.自己組織化マップ", "search_cluster_self"},
      {"クラスタ分析.ネットワーク階層化", "search_cluster_network"},
      {"クラスタ分析.階層型クラスタリング", "search_cluster_network"},
      {"クラスタ分析.One Class SVM", "search_cluster_svm"},
      {"アソシエーション分析.アソシエーション分析", "search_assoc_assoc"},
      {"アソシエーション分析.インタラクティブルール分析", "search_assoc_rule"},
      {"アソシエーション分析.関連性ダイアグラム分析", "search_assoc_relation"},
      {"アソシエーション分析.時系列アソシエーション分析", "search_assoc_time"},
      {"多変量解析\u3000.対応分析", "search_multi_correspo"},
      {"多変量解析\u3000.主成分分析", "search_multi_principal"},
      {"多変量解析\u3000.主成分分析得点判定", "search_multi_principal"},
      {"多変量解析\u3000.Kernel主成分分析", "search_multi_kernel"},
      {"表示.データビューアー", "display_data_viewer"},
      {"表示.グラフ表示", "display_graph"},
      {"表示.S-PLUSグラフ表示", "SPLUS"},
      {"表示.ブラッシングとスピン", "SPLUS"},
      {"表示.ネットワークグラフ表示", "display_network"},
      {"表示.テーブル表示", "display_table"},
      {"表示.レポート表示", "display_report"},
  };
  return table;
}

}  // namespace

// An exact caption wins, then the S-PLUS(Wrap) prefix, then the extension of the path. If none
// applies, the image passed in stays.
std::string paletteImageFor(const std::string& path, const std::string& caption,
                            const std::string& image) {
  std::string result = image;
  const auto& table = captionImages();
  if (auto it = table.find(caption); it != table.end()) {
    result = it->second;
  } else if (caption.rfind("外部ソフト.S-PLUS(Wrap).", 0) == 0) {
    result = "SPLUS";
  } else {
    const std::string ext = platform::lowerExtensionAfterLastDot(path);
    if (ext == "qmodel") result = "data_model";
    else if (ext == "qdt") result = "data_binary";
    else if (ext == "rdf") result = "R";
    else if (ext == "txt" || ext == "csv") result = "data_text";
    else if (ext == "mdb" || ext == "odbc") result = "data_db";
    else if (ext == "edf") result = "script";
    else if (ext == "pr0") result = "module";
    else if (ext == "rf1") {
      // The path of a link ends in "rf1" whatever it links to, so the extension in the caption
      // decides: "sales.csv" gives "data_text".
      const auto dot = caption.rfind('.');
      const std::string linked = dot == std::string::npos ? std::string() : platform::lowerAscii(caption.substr(dot + 1));
      if (linked == "mdb" || linked == "odbc") result = "data_db";
      else if (linked == "qmodel") result = "data_model";
      else if (linked == "txt" || linked == "csv") result = "data_text";
      else if (linked == "qdt") result = "data_binary";
    }
  }
  // These two rewrites come last, so they also reach an image passed in and left unchanged above.
  if (result == "t4") result = "SPLUS";
  // 6 is the length of "outPG.": "outPG.abc" becomes "abc".
  if (result.rfind("outPG.", 0) == 0) result = result.substr(6);
  return result;
}

// Numbering starts again at 1, so a key kept from before may later find another record. Records
// still held elsewhere live on through their shared pointers.
void clearIconInfoPool() { pool() = Pool{}; }

IconInfoPtr makePaletteIconInfo(const std::string& path, const std::string& caption,
                                const std::string& image) {
  Pool& p = pool();
  const std::string rewritten = paletteImageFor(path, caption, image);
  // Counting up before use puts the first record at index 1 and keeps key 0 for records outside
  // the pool.
  ++p.count;
  ++p.nodeCount;
  // Doubles early enough to leave a spare slot: with 3 slots the second record grows the vector to
  // 6, and the fifth grows it to 12.
  if (p.count >= static_cast<int32_t>(p.records.size()) - 1) p.records.resize(p.records.size() * 2);
  auto info = std::make_shared<IconInfo>();
  info->iconPath = path;
  info->key = p.nodeCount;
  info->captionN = caption;
  // A record without a path gets no image, whatever the rule answered.
  info->iconImageName = path.empty() ? std::string() : rewritten;
  p.records[p.count] = info;
  return info;
}

// After one such call on an empty pool, the next record has key 2 but index 1.
int32_t advanceTreeNodeCount() { return ++pool().nodeCount; }

// Compares keys one by one because the key does not give the index; null when no record has it.
IconInfoPtr findIconInfoByKey(int32_t key) {
  Pool& p = pool();
  for (int32_t i = 1; i <= p.count; ++i)
    if (p.records[i] && p.records[i]->key == key) return p.records[i];
  return nullptr;
}

// If several records share a caption, the one made first is found.
IconInfoPtr findIconInfoByCaption(const std::string& caption) {
  Pool& p = pool();
  for (int32_t i = 1; i <= p.count; ++i)
    if (p.records[i] && p.records[i]->captionN == caption) return p.records[i];
  return nullptr;
}

int32_t iconInfoCount() { return pool().count; }
int32_t treeNodeCount() { return pool().nodeCount; }

}  // namespace workspace
