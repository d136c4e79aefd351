/*
 * Looks texts up by number in a constant map built on the first request. An unknown number gives
 * an empty string instead of an error, so a caller that must know whether a text exists asks
 * hasResString first, as the engine message patterns do.
 */
#include "netmodule/settings/StringTable.h"

#include <map>

namespace cvmodule {
namespace {

const std::map<int, std::string>& table() {
  // Each number must stand here once: the map holds one text per key and drops a repeated one
  // silently.
  static const std::map<int, std::string> texts = {
      {101, "同名のプロジェクトが既に存在します"},
      {108, "状態の数は 2 以上である必要があります"},
      {114, "存在しないプロジェクトが指定されました"},
      {118, "Value 欄が指定されていません"},
      {120, "重複するアイテムが存在します"},
      {121, "証拠状態ファイルが指定されていません"},
      {123, "プロジェクト %1 の内容は変更されています。%n変更を保存しますか？"},
      {124, "開始: %1"},
      {125, "終了: %1"},
      {126, "ノードのサイズは正の整数値を入力してください"},
      {127, "リンクのサイズは正の整数値を入力してください"},
      {128, "%1 は正の整数値を入力してください"},
      {145, "Numeric Precision 欄が指定されていません"},
      {151, "不正なパラメータが指定されました"},
      {1052, "corvane module Option Dialog"},
      {1085, "corvane module 証拠状態ファイル (*.csv)|*.csv|すべてのファイル(*.*)|*.*"},
      {1102, "System"},
      {1103, "Project"},
      {1104, "Inference"},
      {1105, "Learning"},
      {1106, "ログファイル (*.log)|*.log|すべてのファイル(*.*)|*.*"},
      {1117, "Misc"},
  };
  return texts;
}

}  // namespace

std::string loadResString(int id) {
  auto it = table().find(id);
  return it == table().end() ? std::string() : it->second;
}

bool hasResString(int id) { return table().count(id) != 0; }

}  // namespace cvmodule
