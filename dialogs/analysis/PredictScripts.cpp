/*
 * Builds the statement lists that turn the models' answer files into result tables; nothing here
 * runs a script or opens a file. Statements pass data on through script variables such as a, b, c,
 * ans and tit, which are reused from table to table, so the order of the lines is the order of the
 * computation. The tables that crossTableScript dumps are read back by crossJoinScript, and
 * agreementScript reads a saved result table whose last column has to be the agreement that
 * joinScript puts there.
 */
#include "dialogs/analysis/PredictScripts.h"

#include "platform/ColumnNames.h"
#include "platform/ScriptText.h"

namespace predictdlg {

namespace {

std::string quoted(const std::string& s) { return platform::scriptText(s); }

}  // namespace

// The offending value is shown at the end of the message, so a value with a line end also breaks
// the message there.
std::string scriptValueProblem(const std::string& what, const std::string& value) {
  if (value.find_first_of("\"\r\n") == std::string::npos) return "";
  return "予測：" + what + "に二重引用符か改行を含むため実行できません: " + value;
}

std::string renamedColumnMessage(const std::string& from, const std::string& to) {
  return "予測：" + platform::renamedColumnText(from, to);
}

namespace {

// The statement that gives the columns of `var` these names.
std::string renameStatement(const std::string& var, const std::vector<std::string>& names) {
  // For var a and the names x and y this gives a("x","y")=a; so the table is assigned to itself
  // under new titles.
  std::string s = var + "(";
  for (size_t i = 0; i < names.size(); ++i) s += (i ? "," : "") + quoted(names[i]);
  return s + ")=" + var + ";";
}

}  // namespace

ScriptLines attachInputScript(const std::string& dataPath, const std::string& answerFile,
                              const std::string& resultPath, bool dropAnswerTarget,
                              const std::vector<std::string>& names) {
  ScriptLines s;
  if (!dataPath.empty()) s.push_back("a=read_binary(" + quoted(dataPath) + ");");
  s.push_back("b=read_binary(" + quoted(answerFile) + ");");
  // The cut has to come before the cbind: here the target is still column 1 of b, while in the
  // joined table its place would depend on the width of the data.
  if (dropAnswerTarget) s.push_back("b=b({2:ncol(b)});");
  s.push_back(dataPath.empty() ? "a=b;" : "a=cbind(a,b);");
  if (!names.empty()) s.push_back(renameStatement("a", names));
  s.push_back("dump_to_file(a," + quoted(resultPath) + ");");
  // The large tables are replaced by plain numbers once they are on disk, so the script variables
  // no longer hold them.
  s.push_back("a=0; b=0;");
  return s;
}

ScriptLines joinScript(const std::vector<AnswerFile>& answers, Mode mode, bool withData,
                       const std::string& dataPath, bool targetFromData, const std::vector<std::string>& names) {
  // Needs at least two answers, because c is first assigned for the second one and is appended
  // after the loop. b1 gets a start value so that the first pass can copy it to b2. Two models M1
  // and M2 outside the prediction mode, without data, give the columns target, M1, M2 and the
  // agreement.
  ScriptLines s{"b1=0;"};
  for (size_t i = 0; i < answers.size(); ++i) {
    s.push_back("a=read_binary(" + quoted(answers[i].path) + ");");
    // The prediction libraries put the data's target (empty when the data
    // has none) before the prediction in every mode: the prediction is the
    // second column whatever the target and classes are named.
    s.push_back("b(" + quoted(answers[i].caption) + ")=a(2);");
    // Only the first answer may bring the target column; the later ones add just their prediction,
    // so the target is not repeated for each model.
    if (i == 0)
      s.push_back(mode == Mode::Predict || (withData && targetFromData) ? "ans=b;" : "ans=cbind(a(1),b);");
    else
      s.push_back("ans=cbind(ans,b);");
    // b1 is the current prediction and b2 the one before. Comparing neighbours is enough: c starts
    // as 1 or 0 and is multiplied by each later comparison, so for three models answering yes,
    // yes, no it goes 1, then 1*0 = 0, and stays 0.
    s.push_back("b2=b1; b1=b(1);");
    if (i == 1) s.push_back("c(" + quoted("全モデル一致") + ")=sel(b1==b2,1,0);");
    if (i > 1) s.push_back("c(" + quoted("全モデル一致") + ")=c*sel(b1==b2,1,0);");
  }
  s.push_back("ans=cbind(ans,c);");
  // Read only after the loop, since the loop uses a for each answer file.
  if (withData) {
    s.push_back("a=read_binary(" + quoted(dataPath) + ");");
    s.push_back("ans=cbind(a,ans);");
  }
  if (!names.empty()) s.push_back(renameStatement("ans", names));
  return s;
}

// The result table must already be saved under the same base. Summing the 1/0 agreement per class
// gives the agreeing rows, and the counter gives all rows of the class: 30 agreeing rows out of 40
// become 100*30/40 = 75 percent. The target's name serves only as the title of the class column.
ScriptLines agreementScript(const std::string& firstAnswer, const std::string& base, const std::string& target) {
  // The columns by their places: the answer's target is its first, the
  // result's agreement its last, whatever a column or a class is named.
  return {"a(\"Org\")=read_binary(" + quoted(firstAnswer) + ");",
          "b=read_binary(" + quoted(base + ".result.qdt") + ");",
          "c(\"target\")=b(ncol(b));",
          "b=cbind(a(1),c);",
          "sys_funs(\"集計\",b,?a,集計方法=\"サマリ\",サマリ項目=\"合計\",集計キー列名=\"Org\",集計対象列名=\"target\");",
          "sys_funs(\"集計\",b,?c,集計方法=\"項目カウンタ\",集計キー列名=\"Org\",集計対象列名=\"Org\");",
          "a=cbind(a(1),100*a(2)/c(3));",
          "a=sort(a,1,0);",
          "a(" + quoted(target) + ",\"一致度\")=a;",
          "dump_to_file(a," + quoted(base + ".agreement.qdt") + "); a=0;"};
}

// The counted list of class, prediction and count becomes a matrix with the actual class in column
// 1 and one column per predicted class. Both rates are taken from it before the titles change, and
// the same titles are then put on all three tables.
ScriptLines crossTableScript(const std::string& answerFile, const std::string& caption, bool first,
                             const std::string& target, const TableFiles& out) {
  ScriptLines s{"a(\"Org\",\"予測\")=read_binary(" + quoted(answerFile) + ");",
                "sys_funs(\"集計\",a,?b,集計方法=\"項目カウンタ\",集計キー列名=\"Org\",集計対象列名=\"予測\");",
                "b=sort(b,1,2,0);",
                "b=list2matrix(b(1),b(2),b(3),0);",
                "rw=sum_rate(b,\"rw\");",
                "cw=sum_rate(b,\"cw\");"};
  // With the caption M1 the predicted class yes gets the title yes.M1, which keeps the columns of
  // several models apart after the join.
  s.push_back(caption.empty() ? "tit=titles(b({2:ncol(b)}));"
                              : "tit=paste(titles(b({2:ncol(b)}))," + quoted("." + caption) + ");");
  // The target's name becomes the title of the class column, so it may not equal one of the titles
  // in tit, which are compared with their suffix. On a clash the script stops before any table is
  // dumped.
  if (first) {
    s.insert(s.end(), {"flg=sel(belong(" + quoted(target) + ",tit),1);", "if(nrow(flg)>0){",
                       "println(\"Error: モデル評価時、目的変数列名(「" + target +
                           "」)が目的変数の内容に含まれることができません\");",
                       "stop(\" \");", "}", "b(" + quoted(target) + ",tit)=b;", "rw(" + quoted(target) + ",tit)=rw;",
                       "cw(" + quoted(target) + ",tit)=cw;"});
  } else {
    // Later models drop column 1, so the joined table has the class column once.
    s.insert(s.end(), {"b(tit)=b({2:ncol(b)});", "rw(tit)=rw({2:ncol(rw)});", "cw(tit)=cw({2:ncol(cw)});"});
  }
  s.insert(s.end(), {"dump_to_file(b," + quoted(out.count) + ");", "dump_to_file(rw," + quoted(out.rowRate) + ");",
                     "dump_to_file(cw," + quoted(out.columnRate) + ");", "b=0; rw=0; cw=0;"});
  return s;
}

// The first entry must come from a crossTableScript call with first set, as the class column is
// taken from it, and the list must not be empty because the three ans variables start there.
ScriptLines crossJoinScript(const std::vector<TableFiles>& perModel, const std::string& base) {
  ScriptLines s;
  for (size_t i = 0; i < perModel.size(); ++i) {
    const auto& f = perModel[i];
    if (i == 0) {
      s.push_back("ansCnt=read_binary(" + quoted(f.count) + ");");
      s.push_back("ansRRW=read_binary(" + quoted(f.rowRate) + ");");
      s.push_back("ansRCW=read_binary(" + quoted(f.columnRate) + ");");
    } else {
      s.push_back("ansCnt=cbind(ansCnt,read_binary(" + quoted(f.count) + "));");
      s.push_back("ansRRW=cbind(ansRRW,read_binary(" + quoted(f.rowRate) + "));");
      s.push_back("ansRCW=cbind(ansRCW,read_binary(" + quoted(f.columnRate) + "));");
    }
  }
  s.push_back("dump_to_file(ansCnt," + quoted(base + ".summary.qdt") + "); ansCnt=0;");
  s.push_back("dump_to_file(ansRRW," + quoted(base + ".recall.qdt") + "); ansRRW=0;");
  s.push_back("dump_to_file(ansRCW," + quoted(base + ".precision.qdt") + "); ansRCW=0;");
  return s;
}

// captions runs parallel to perModel and must be at least as long. The count, rowRate and
// columnRate members here hold the paths of the lift, cumulative and roc tables.
ScriptLines liftJoinScript(const std::vector<TableFiles>& perModel, const std::vector<std::string>& captions,
                           const std::string& base) {
  ScriptLines s;
  for (size_t i = 0; i < perModel.size(); ++i) {
    const auto& f = perModel[i];
    // One statement text serves all three tables of a model, but it has to be repeated after each
    // read because it takes the titles from the current a.
    const std::string title = "tit=paste(titles(a)," + quoted("." + captions[i]) + ");";
    s.push_back("a=read_binary(" + quoted(f.count) + ");");
    // Column 1 is saved before the next statement cuts it from a, and only for the first model, so
    // the models share it.
    if (i == 0) s.push_back("ansLift=a(1);");
    s.insert(s.end(), {"a=a({2:ncol(a)});", title, "a(tit)=a;", "ansLift=cbind(ansLift,a);"});
    s.push_back("a=read_binary(" + quoted(f.rowRate) + ");");
    if (i == 0) s.push_back("ansCumulative=a(1);");
    s.insert(s.end(), {"a=a({2:ncol(a)});", title, "a(tit)=a;", "ansCumulative=cbind(ansCumulative,a);"});
    // Unlike the other two, the roc table keeps every column of every model, column 1 included, so
    // all of its titles get the suffix.
    s.insert(s.end(), {"a=read_binary(" + quoted(f.columnRate) + ");", title, "a(tit)=a;",
                       i == 0 ? "ansRoc=a;" : "ansRoc=cbind(ansRoc,a);"});
  }
  s.push_back("dump_to_file(ansLift," + quoted(base + ".lift.qdt") + "); ansLift=0;");
  s.push_back("dump_to_file(ansCumulative," + quoted(base + ".cumulative.qdt") + "); ansCumulative=0;");
  s.push_back("dump_to_file(ansRoc," + quoted(base + ".roc.qdt") + "); ansRoc=0;");
  return s;
}

std::string resultScriptFileText(const ScriptLines& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\r\n";
  return t;
}

}  // namespace predictdlg
