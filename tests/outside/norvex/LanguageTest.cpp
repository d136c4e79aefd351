// The script language: syntax errors with their lines, evaluation of
// expressions and statements, failures, and tables kept in data sheets.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Harness.h"
#include "outside/norvex/Engine.h"

using namespace enginetest;

namespace {

int16_t parseFile(const std::string& text, std::string& answer) {
  static int n = 0;
  std::string file = path("parse" + std::to_string(++n) + ".txt");
  writeText(file, text);
  int16_t flag = 1;
  double memory = 10;
  intptr_t argv[3] = {0, 0, 0};
  norvex::exprParse(&flag, &memory, argv, file.c_str(), "", nullptr);
  answer = std::filesystem::exists(file + ".ans") ? readText(file + ".ans") : "";
  return flag;
}

// One output "r" of a script without inputs, rendered.
std::string result(const std::string& script) {
  Outcome o = run(script, "r", {}, 1);
  EXPECT_EQ(o.flag, 0) << script << "\n" << o.answer;
  if (o.flag != 0 || !o.outputs[0]) return "<failed>";
  return render(*o.outputs[0]);
}

}  // namespace

TEST(Parse, SyntaxErrorsNameTheirLine) {
  struct Case {
    const char* text;
    const char* line;
    const char* detail;
  } cases[] = {
      {"a=1;\nb=2\nc=3;\n", "構文エラー: 2行目", "「;」がありません"},
      {"a=1;\n\nb=\"open;\n", "構文エラー: 3行目", "文字列が閉じられていません"},
      {"if (a>1) {\n  b=1;\n", "構文エラー: 3行目", "「}」がありません"},
      {"a=1;\nb=a @ 2;\n", "構文エラー: 2行目", "不正な文字"},
      {"x=1;\ny=2;\nf(x)+1=3;\n", "構文エラー: 3行目", "代入先が変数ではありません"},
      {"for (i {1:3}) {}\n", "構文エラー: 1行目", "for に in がありません"},
      {"a=(1+2;\n", "構文エラー: 1行目", "「)」がありません"},
  };
  for (const auto& c : cases) {
    std::string answer;
    EXPECT_EQ(parseFile(c.text, answer), 1) << c.text;
    EXPECT_NE(answer.find(c.line), std::string::npos) << c.text << " -> " << answer;
    EXPECT_NE(answer.find(c.detail), std::string::npos) << c.text << " -> " << answer;
  }
}

namespace {
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
}  // namespace

TEST(Parse, NestingTooDeepIsASyntaxErrorNotACrash) {
  struct Case {
    std::string text;
    const char* detail;
  } cases[] = {
      {"a=" + repeat("(", 5000) + "1" + repeat(")", 5000) + ";\n", "入れ子が深すぎます"},
      {"a=" + repeat("{", 5000) + "1" + repeat("}", 5000) + ";\n", "入れ子が深すぎます"},
      {"a=" + repeat("!", 5000) + "1;\n", "入れ子が深すぎます"},
      {"a=" + repeat("-", 5000) + "b;\n", "入れ子が深すぎます"},
      {"a=" + repeat("2^", 5000) + "1;\n", "入れ子が深すぎます"},
      {repeat("if (1) ", 5000) + "a=1;\n", "入れ子が深すぎます"},
      {"a=1" + repeat("+1", 3000) + ";\n", "演算子が多すぎます"},
      {"a=1" + repeat("||1", 3000) + ";\n", "演算子が多すぎます"},
  };
  for (const auto& c : cases) {
    std::string answer;
    EXPECT_EQ(parseFile(c.text, answer), 1) << c.text.substr(0, 40);
    EXPECT_NE(answer.find("構文エラー: 1行目"), std::string::npos) << answer;
    EXPECT_NE(answer.find(c.detail), std::string::npos) << answer;
  }
  // Nesting and chains as deep as scripts have them still run.
  EXPECT_EQ(result("r=" + repeat("(", 200) + "1" + repeat(")", 200) + repeat("+1", 1500) + ";"),
            result("r=1501;"));
}

TEST(Parse, DoubledQuoteInATextStandsForOneQuote) {
  EXPECT_EQ(result("r=\"x\"\"; DROP TABLE y; --\";"), "\nx\"; DROP TABLE y; --\n");
  EXPECT_EQ(result("r=paste(\"\"\"\"\"\", \"a\\b\");"), "\n\"\"a\\b\n");
  std::string answer;
  EXPECT_EQ(parseFile("a=\"open\"\";\n", answer), 1);
  EXPECT_NE(answer.find("文字列が閉じられていません"), std::string::npos) << answer;
}

TEST(Parse, ValidScriptsPassAndParameterBlocksAreNotScript) {
  const char* texts[] = {
      "// comment only\n",
      "a=read_file(\"x.qdt\"); //入力\nif (nrow(a)>0){ b=a; } else { b=0; }\n"
      "sys_funs(\"集計\",a,?c,集計方法=\"サマリ\",\n  集計キー列名={\"k\"});\n"
      "##======== Parameter for Process Icon ========\n## Summary\nfunction=集計\n",
      // Parameter texts of icons: numbered and header-only call lines, input
      // names as the icons give them, a block without settings.
      "sys_proc(1,in.a,in.b,in.c,?out.1); //集計\nsys_proc(2,table,model1,model2,?予測結果); //予測\n"
      "sys_proc(3,in,?out); //Script(加工)<<内容未設定>>\n"
      "##======== Parameter for Process Icon ========\n##Script\nfunction=Script\nkey=3\n"
      "取得内容=設定されていません\n",
      "sys_proc(\"集計\",in.a,?out.1); //集計\nsys_proc(\"予測\",table,model,?model); //予測\n",
      // Bounds of discretised columns and grouping bounds as numbers are written.
      "if(nrow(tmp)>0){    ans1(\"A\")=sel(table(\"A\")>=-2.5,\"002\",ans1);}\n"
      "if(nrow(tmp)>0){    ans1(\"A\")=sel(table(\"A\")>=1.5E+10,\"003\",ans1);}\n"
      "b1(\"g\")=grouping(a(\"x\"),{-9e30,0,1e-05},{\"l\",\"m\",\"h\"});\n",
      // A filter condition of several lines that ends in a comment.
      "outputName=sel(table(\"x\")>2 &&\n  table(\"c\")==\"p\" // 条件\n,table);\n",
  };
  for (const char* text : texts) {
    std::string answer;
    EXPECT_EQ(parseFile(text, answer), 0) << text << " -> " << answer;
    EXPECT_EQ(answer, "") << text;
  }
}

TEST(Evaluate, ExpressionsAndStatements) {
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {
      {"r=1+2*3;", "\n7\n"},
      {"r=7/2;", "\n3.5\n"},
      {"r=2^10-1;", "\n1023\n"},
      {"r={1:4}*2;", "\n2\n4\n6\n8\n"},
      {"r={3:1};", "\n"},  // an empty range gives an empty column
      {"r={1,2:3,\"x\"};", "\n1\n2\n3\nx\n"},
      {"r=({1:4}>2) && ({1:4}!=4);", "\n0\n0\n1\n0\n"},
      {"r=not belong({\"a\",\"b\",\"c\"},{\"b\"});", "\n1\n0\n1\n"},
      {"r=\"10\"==10;", "\n1\n"},
      {"r=sel({1:5}>3,\"big\",\"small\");", "\nsmall\nsmall\nsmall\nbig\nbig\n"},
      {"r=paste({\"a\",\"b\"},\".\",1);", "\na.1\nb.1\n"},
      {"r=cell({\"x\",\"y\",\"z\"},1,2);", "\ny\n"},
      {"r=rep(\"1\",3);", "\n1\n1\n1\n"},
      {"r=as.integer({2.9,-2.9,\"12abc\"});", "\n2\n-2\n12\n"},
      {"r=as.string({1:2}/2);", "\n0.5\n1\n"},
      {"r=0; for (i in {1:4}) { if (i==2) { r=r+10; } else if (i>3) { r=r+100; } else { r=r+1; } }",
       "\n112\n"},
      {"s=0; for (i in {1:3}) { for (i in {1:2}) { s=s+1; } } r=s;", "\n6\n"},
      {"t(\"p\",\"q\")=cbind({1,2},{\"x\",\"y\"}); r=t(\"q\",1);", "q,p\nx,1\ny,2\n"},
      {"t(\"p\",\"q\")=cbind({1,2},9); r=t({2:ncol(t)});", "q\n9\n9\n"},
      {"t(\"p\",\"q\")=cbind({3,1,2},{\"c\",\"a\",\"b\"}); r=sort(t,1,1);", "p,q\n3,c\n2,b\n1,a\n"},
      {"a(\"v\")={1,2}; b(\"v\")={\"x\"}; r=row_append({},a,b);", "v\n1\n2\nx\n"},
      {"r=counts({\"b\",\"a\",\"b\",\"c\"});", "\na\nb\nc\n"},
      {"r=cbind(max({4,9,2}),min({4,9,2}),sum({1:4}),mean({1:4}),nrow({1:7}),ncol(cbind(1,2)));",
       "V1,V2,V3,V4,V5,V6\n9,2,10,2.5,7,2\n"},
      {"x(\"x\")={5,1,7}; r=types(cbind(x,\"s\",1.5));", "列名,型\nx,int\nV2,str\nV3,dbl\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(result(c.script), c.expected) << c.script;
}

TEST(Evaluate, SelIntoItsOwnVariableChangesOnlyThatVariable) {
  // "x=sel(c,a,x)" replaces x by its cells updated; another variable, a
  // condition or a sheet holding the same column keeps its own values.
  makeQdt(path("own.qdt"), "k,v\na,1\nb,3\nc,5\n");
  const std::string sheet = "t=read_binary(\"" + path("own.qdt") + "\");";
  struct Case {
    std::string script;
    const char* expected;
  } cases[] = {
      {"a=rep(\"001\",4); b=a; b(\"c\")=sel({1:4}>=3,\"002\",b); r=cbind(a,b);", "V1,c\n001,001\n001,001\n001,002\n001,002\n"},
      {"t=rep(\"a\",3); t(\"k\")=sel({0,1,1},\"bb\",t); t=sel({1,0,0},\"\",t); r=t;", "k\n\nbb\nbb\n"},
      {"t=rep(\"a\",3); t=sel({1,0,1},{\"x\",\"y\",\"z\"},t); r=t;", "\nx\na\nz\n"},
      {"v={1:4}; v=sel(v>2,0,v); r=v;", "\n1\n2\n0\n0\n"},
      {"v={1:4}; v=sel(v>2,0.5,v); r=types(v);", "列名,型\n,dbl\n"},
      {"v={0,1,2}; v=sel(v,7,v); r=v;", "\n0\n7\n7\n"},
      {"v={1,2}; w=v; v=sel(1,9,v); r=cbind(w,v);", "V1,V2\n1,9\n2,9\n"},
      {sheet + " x=t(\"v\"); x=sel(x>2,0,x); r=cbind(t(\"v\"),x);", "v,v\n1,1\n3,0\n5,0\n"},
      {sheet + " x=t(\"k\"); x=sel(t(\"v\")>2,\"z\",x); r=cbind(t,x);", "k,v,k\na,1,a\nb,3,z\nc,5,z\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(result(c.script), c.expected) << c.script;
}

TEST(Evaluate, RuntimeFaultsFailTheRunWithTheirLine) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"a=1;\nr=b+1;\n", "実行エラー: 2行目: 変数(b)が定義されていません"},
      {"a=1;\n\nr=nosuch(a);\n", "実行エラー: 3行目: 関数(nosuch)は定義されていません"},
      {"t(\"a\")={1,2};\nr=t(\"b\");\n", "実行エラー: 2行目: 列(b)がありません"},
      {"r={1,2}+{1,2,3};\n", "実行エラー: 1行目: 演算(+)の行数が一致しません"},
      {"x=1;\n", "出力変数(r)が作成されていません"},
      {"if (1) {\n  println(\"Error: 対象外\");\n  stop(\" \");\n}\n", "実行エラー: 3行目: Error: 対象外"},
      {"r=read_file(\"/no/such/file.qdt\");\n", "実行エラー: 1行目: ファイル(/no/such/file.qdt)を読み込めません"},
      {"x={1};\nsys_proc(1,x,?r);\n##======== Parameter for Process Icon ========\nfunction=Script\nkey=1\n"
       "入力テーブル名=a\n出力テーブル名=b\n定義=\n$$$start\nc=a;\nb=zz;\n$$$end\n",
       "実行エラー: 2行目: sys_proc(1): 定義の2行目: 実行エラー: 変数(zz)が定義されていません"},
      {"sys_proc(1,{1},?r);\n##======== Parameter for Process Icon ========\nfunction=ソート\nkey=1\n",
       "実行エラー: 1行目: sys_proc: 処理(ソート)はこのエンジンでは実行できません"},
  };
  for (const auto& c : cases) {
    Outcome o = run(c.script, "r", {}, 1);
    EXPECT_EQ(o.flag, 1) << c.script;
    ASSERT_EQ(o.outputs.size(), 1u);
    EXPECT_EQ(o.outputs[0], nullptr) << c.script;
    EXPECT_NE(o.answer.find(c.message), std::string::npos) << c.script << " -> " << o.answer;
  }
}

// A data-model file reaches a script as the model table that script nodes
// receive: "Model" and the file's path, found through the work directory.
TEST(Evaluate, ADataModelFileIsReadAsItsModelTable) {
  writeText(path("m.qModel"), "archive");
  writeText(path("u.QMODEL"), "archive");
  EXPECT_EQ(result("work_directory(\"" + work() + "\"); r=read_file(\"m.qModel\");"),
            "A1\nModel\n" + path("m.qModel") + "\n");
  EXPECT_EQ(result("r=read_file(\"" + path("u.QMODEL") + "\");"), "A1\nModel\n" + path("u.QMODEL") + "\n");
  Outcome missing = run("r=read_file(\"" + path("none.qModel") + "\");", "r", {}, 1);
  EXPECT_EQ(missing.flag, 1);
  EXPECT_NE(missing.answer.find("ファイル(" + path("none.qModel") + ")を読み込めません"), std::string::npos)
      << missing.answer;
}

// A backslash in a path is a folder separator of scripts made on Windows,
// and part of a name where the path as written is there or only its folder
// is.
TEST(Evaluate, ABackslashSeparatesFoldersUnlessThePathAsWrittenIsThere) {
  std::filesystem::create_directories(path("sub"));
  std::filesystem::create_directories(path("odd\\dir"));
  writeText(path("sub/x.csv"), "v\n1\n");
  writeText(path("a\\b.csv"), "w\n2\n");
  const std::string head = "work_directory(\"" + work() + "\");";
  EXPECT_EQ(result(head + "r=read_file(\"sub\\x.csv\");"), "v\n1\n");
  EXPECT_EQ(result(head + "r=read_file(\"a\\b.csv\");"), "w\n2\n");
  // Written: into the folder "sub", and into the folder named "odd\dir".
  EXPECT_EQ(result(head + "r=read_file(\"a\\b.csv\"); dump_to_file(r,\"sub\\y.csv\");"
                          "dump_to_file(r,\"odd\\dir/z.csv\");"),
            "w\n2\n");
  EXPECT_EQ(readText(path("sub/y.csv")), "w\r\n2\r\n");
  EXPECT_EQ(readText(path("odd\\dir/z.csv")), "w\r\n2\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("sub\\y.csv")));
}

// A text file is replaced whole, and through a link the file it names; a
// device is written straight into.
TEST(Evaluate, ATextWriteReplacesTheFileALinkNamesAndWritesIntoADevice) {
  writeText(path("old.csv"), "old\n");
  std::filesystem::remove(path("link.csv"));
  std::filesystem::create_symlink(path("old.csv"), path("link.csv"));
  EXPECT_EQ(result("r=1; dump_to_file(r,\"" + path("link.csv") + "\"); dump_to_file(r,\"/dev/null\");"), "\n1\n");
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.csv")));
  EXPECT_EQ(readText(path("old.csv")), "\r\n1\r\n");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_FALSE(std::filesystem::exists(path("old.csv.new")));
}

TEST(Evaluate, InputSheetsAreBoundAndOutputsAreNewSheets) {
  makeQdt(path("in.qdt"), "k,v\na,1\nb,2\n");
  auto in = loadQdt(path("in.qdt"));
  Outcome o = run("b=a;\nc=a(\"v\")*10;", "a,b,c", {in.get()}, 2);
  ASSERT_EQ(o.flag, 0) << o.answer;
  ASSERT_NE(o.outputs[0], nullptr);
  EXPECT_NE(o.outputs[0].get(), in.get());  // a copy, never the caller's own sheet
  EXPECT_EQ(render(*o.outputs[0]), "k,v\na,1\nb,2\n");
  EXPECT_EQ(render(*o.outputs[1]), "v\n10\n20\n");
  EXPECT_EQ(render(*in), "k,v\na,1\nb,2\n");  // the input stays usable

  Outcome wrong = run("c=a;", "a,c", {}, 1);
  EXPECT_EQ(wrong.flag, 1);
  EXPECT_NE(wrong.answer.find("変数名の数(2)が入出力の数(1)と一致しません"), std::string::npos);
}

TEST(Evaluate, SheetFilterMatchesTheInMemoryFilterAcrossBlocksAndPaging) {
  // More rows than one filter block, a string column, and a memory budget far
  // below the table's size so that both sheets page through their row stores.
  std::string csv = "id,x,name\n";
  const int rows = 150000;
  for (int r = 0; r < rows; ++r)
    csv += std::to_string(r) + "," + std::to_string((r * 37) % 1000) + ".5,n" + std::to_string(r % 7) + "\n";
  makeQdt(path("big.qdt"), csv);
  const std::string script =
      "a=read_file(\"" + path("big.qdt") + "\");\n"
      "s=sel(a(\"x\")>=500 && a(\"name\")!=\"n3\", a);\n"
      "dump_to_file(s,\"" + path("big.out.qdt") + "\");\n"
      "m=cbind(as.integer(a(1)),as.real(a(2)),as.string(a(3)));\n"  // the same table held in memory
      "t=sel(m(\"x\")>=500 && m(\"name\")!=\"n3\", m);\n"
      "n=nrow(s);\n";
  Outcome o = run(script, "t,n", {}, 2, 1000000);  // one million bytes
  ASSERT_EQ(o.flag, 0) << o.answer;
  int expected = 0;
  for (int r = 0; r < rows; ++r) expected += (r * 37) % 1000 >= 500 && r % 7 != 3;
  auto out = loadQdt(path("big.out.qdt"));
  EXPECT_EQ(out->row_count(), expected);
  EXPECT_EQ(render(*out), render(*o.outputs[0]));
  EXPECT_EQ(types(*out), "2,3,1");
}

// Comparisons of text columns held in data sheets (by their string
// indices) and of such a column with a text give what comparing the texts'
// bytes gives, row by row, for columns of two sheets with different lists.
TEST(Evaluate, TextComparisonsOfSheetColumnsCompareTheTexts) {
  const std::vector<std::string> words = {"", "a", "ab", "b", "B", "値", "m", "zz"};
  std::vector<std::string> left, right;
  std::string a = "s\n", b = "t\n";
  for (int r = 0; r < 300; ++r) {
    left.push_back(words[size_t(r * 5 + r / 8) % words.size()]);
    right.push_back(words[size_t(r * 3 + 1) % 7]);
    a += left.back() + "\n";
    b += right.back() + "\n";
  }
  // A first row of a text, so that an empty text later reads as a text.
  makeQdt(path("cmp-a.qdt"), "s\nq\n" + a.substr(2));
  makeQdt(path("cmp-b.qdt"), "t\nq\n" + b.substr(2));
  left.insert(left.begin(), "q");
  right.insert(right.begin(), "q");
  const std::string script = "a=read_binary(\"" + path("cmp-a.qdt") + "\");\nb=read_binary(\"" + path("cmp-b.qdt") +
                             "\");\nr=cbind(a==b,a!=b,a<b,a<=b,a>b,a>=b,a==\"m\",\"ab\"<b);\n";
  Outcome o = run(script, "r", {}, 1);
  ASSERT_EQ(o.flag, 0) << o.answer;
  dslib::DataSheet& r = *o.outputs[0];
  ASSERT_EQ(r.row_count(), int(left.size()));
  for (int i = 0; i < r.row_count(); ++i) {
    const int c = left[size_t(i)].compare(right[size_t(i)]);
    const bool expected[] = {c == 0, c != 0, c < 0, c <= 0, c > 0, c >= 0, left[size_t(i)] == "m",
                             std::string("ab") < right[size_t(i)]};
    for (int k = 0; k < 8; ++k) {
      int32_t v = -1;
      ASSERT_TRUE(r.get_int_cell(i, k, &v));
      EXPECT_EQ(v, expected[k] ? 1 : 0) << "row " << i << " comparison " << k;
    }
  }
}

TEST(Evaluate, SummaryStatisticsAndCounter) {
  makeQdt(path("sum.qdt"), "k,v\nb,4\na,1\nb,2\na,3\nb,6\n");
  const std::string script =
      "d=read_file(\"" + path("sum.qdt") + "\");\n"
      "sys_funs(\"集計\",d,?s,集計方法=\"サマリ\",サマリ項目={\"合計\",\"平均\",\"最大\",\"最小\",\"積\","
      "\"分散\",\"標準偏差\",\"項目数\",\"中央値\",\"件数\"},集計キー列名=\"k\",集計対象列名=\"v\",結果形式=\"リスト\");\n"
      "sys_funs(\"集計\",d,?c,集計方法=\"項目カウンタ\",集計キー列名=\"k\",集計対象列名=\"k\");\n";
  Outcome o = run(script, "s,c", {}, 2);
  ASSERT_EQ(o.flag, 0) << o.answer;
  EXPECT_EQ(render(*o.outputs[0]),
            "k.Key,キー毎件数,v.合計,v.平均,v.最大,v.最小,v.積,v.分散,v.標準偏差,v.項目数,v.中央値,v.件数\n"
            "a,2,4,2,3,1,3,2,1.41421,2,2,2\n"
            "b,3,12,4,6,2,48,4,2,3,4,3\n");
  EXPECT_EQ(render(*o.outputs[1]), "k.Key,k,件数\na,a,2\nb,b,3\n");
}

// Groups and distinct counts go by a cell's text: two numbers of one text
// in 15 digits are one key and one item.  Groups come in the order of their
// keys' values; a target named twice gets its statistics twice.
TEST(Evaluate, SummaryGroupsByTheTextOfTheKeys) {
  makeQdt(path("keys.qdt"), "k,n,v\nb,0.30000000000000004,1\na,2,5\nb,0.3,3\na,2,7\nb,0.1,2\nb,0.3,3\n");
  const std::string script =
      "d=read_file(\"" + path("keys.qdt") + "\");\n"
      "sys_funs(\"集計\",d,?s,集計方法=\"サマリ\",サマリ項目={\"合計\",\"項目数\",\"中央値\"},"
      "集計キー列名=\"k,n\",集計対象列名=\"v,n,v\",結果形式=\"リスト\");\n";
  Outcome o = run(script, "s", {}, 1);
  ASSERT_EQ(o.flag, 0) << o.answer;
  EXPECT_EQ(render(*o.outputs[0]),
            "k.Key,n.Key,キー毎件数,v.合計,v.項目数,v.中央値,n.合計,n.項目数,n.中央値,v.合計,v.項目数,v.中央値\n"
            "a,2,2,12,2,6,4,1,2,12,2,6\n"
            "b,0.1,1,2,1,2,0.1,1,0.1,2,1,2\n"
            "b,0.3,3,7,2,3,0.9,1,0.3,7,2,3\n");
}

// read_file of a text file: quoted fields (separators, doubled quotes, line
// ends, text after the closing quote), a byte-order mark, CR LF, blank lines
// inside (rows of empty cells) and at the end (none), short and long
// records, CP932 bytes, replacements, and the column types the cells give.
TEST(Evaluate, ReadFileTakesEveryFieldOfATextFileAsWritten) {
  struct Case {
    const char* text;
    const char* arguments;  // after the file's name
    const char* cells;
    const char* types;
  } cases[] = {
      {"\xEF\xBB\xBF id , note ,n\r\n1,\"a,b\",2.5\r\n\r\n2,\"say \"\"hi\"\"\",3\r\n3,\"two\nlines\"x,1e2\r\n4\r\n"
       "5,plain,7,extra\r\n\r\n\r\n",
       "", "id,note,n\n1,a,b,2.5\n0,,0\n2,say \"hi\",3\n3,two\nlinesx,100\n4,,0\n5,plain,7\n", "2,1,3"},
      {"k;v\nba;\"x;y,a\"\n;\n\"q\"\"\";ab\"c\n", ", \"\", {\"seperator[;]\",\"replace[a][AA]\",\"replace[,][，]\"}",
       "k,v\nbAA,x;y，AA\n,\nq\",AAb\"c\n", "1,1"},
      {"k,v\n\x82\xA0,1\n\x82\xA0\x82\xA2,-2\n", "", "k,v\nあ,1\nあい,-2\n", "1,2"},
      {"i,s,d\nx,1,2\n3,,\n", ", \"3,int,str,dbl\"", "i,s,d\n0,1,2\n3,,0\n", "2,1,3"},
      {"a,b\n 7,1.5e400\n-0,0x10\n", "", "a,b\n7,inf\n0,16\n", "2,3"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = path("read" + std::to_string(++n) + ".csv");
    writeText(file, c.text);
    Outcome o = run("r=read_file(\"" + file + "\"" + c.arguments + ");", "r", {}, 1);
    ASSERT_EQ(o.flag, 0) << c.text << "\n" << o.answer;
    ASSERT_NE(o.outputs[0], nullptr);
    EXPECT_EQ(render(*o.outputs[0]), c.cells) << c.text;
    EXPECT_EQ(types(*o.outputs[0]), c.types) << c.text;
  }
}
