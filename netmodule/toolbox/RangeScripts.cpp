/*
 * Builds the text of a script that works out the ranges of the chosen columns, and has the script
 * runner execute it. Both public functions take the same path: the names and bin counts are
 * checked and turned into two parallel script lists, the script is put together line by line, and
 * a common routine writes it, runs it and deletes it. The statistics are computed in the script,
 * not in C++. The two functions differ only in how numeric columns are cut; category columns are
 * listed by value in both.
 */
#include "netmodule/toolbox/RangeScripts.h"

#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/ScriptText.h"

namespace cvmodule {

namespace {

using platform::scriptText;

// Two script lists of equal length: entry i of divisions belongs to the column at entry i of
// names.
struct Lists {
  std::string names;
  std::string divisions;
};

// "{"a","b"}" and "{"5","カテゴリ"}" in nodeDivisions order, once every
// text of the script is found fit for it.
Lists listsOf(const std::string& input, const std::string& rangeFile, const NodeDivisions& nodeDivisions) {
  // Every text that enters the script passes this check first. It runs before any file is touched,
  // so a refused name leaves an earlier range file as it was.
  modKBXUtil::checkScriptName(input);
  modKBXUtil::checkScriptName(rangeFile);
  Lists l;
  for (const auto& [name, divisions] : nodeDivisions) {
    modKBXUtil::checkScriptName(name);
    modKBXUtil::checkScriptName(divisions);
    // The separator is empty only for the first entry. Both lists grow together, so the one test
    // on names serves both.
    const char* comma = l.names.empty() ? "" : ",";
    l.names += comma + scriptText(name);
    l.divisions += comma + scriptText(divisions);
  }
  return {"{" + l.names + "}", "{" + l.divisions + "}"};
}

// Writes the script beside the input, runs it for the range file and
// deletes it.
void runRangeScript(const NodeSystemInfo& record, const std::string& input, const std::string& rangeFile,
                    const std::string& text) {
  // The script name comes from the input's path, so two runs on the same input at the same time
  // would share one script file.
  const std::string script = modUtility::removeExtension(input) + ".makerange.edf";
  // The answer and range files of an earlier run are cleared, so that neither can be taken for the
  // outcome of this run.
  toolbox::removeFile(script + ".ans");
  toolbox::removeFile(rangeFile);
  toolbox::writeText(script, text);
  try {
    modKBXUtil::runScriptFor(record, script, rangeFile);
  } catch (...) {
    // The script is deleted on failure too, and the runner's error then goes on to the caller
    // unchanged.
    toolbox::removeFile(script);
    throw;
  }
  toolbox::removeFile(script);
}

}  // namespace

// Cuts the span from minimum to maximum into ndiv equal steps. For values from 0 to 10 and 5 bins
// the lower bounds are 0, 2, 4, 6 and 8 and the upper bounds 2, 4, 6, 8 and 10, so neighbouring
// bins share a bound. States are named "1" to "5".
void makeRangesEqualWidth(const NodeSystemInfo& record, const std::string& input, const std::string& rangeFile,
                          const NodeDivisions& nodeDivisions) {
  const Lists lists = listsOf(input, rangeFile, nodeDivisions);
  toolbox::TextLines s;
  // Bin counts travel as text because one list also has to hold "カテゴリ"; the script converts them
  // only in the numeric branch. Numeric rows get flag 0 and their bounds, category rows flag 1 and
  // -1 for both bounds. A column with a single value has no span, so its maximum serves as the
  // width: the value 4 in 2 bins gives 4 to 6 and 6 to 8.
  s.print("ndivs =" + lists.divisions + ";")
      .print("tits=" + lists.names + ";")
      .print("table=read_binary(" + scriptText(input) + ");")
      .print("ans={};")
      .print("for (i in {1:nrow(tits)}){")
      .print("    ndiv=cell( ndivs ,1,i);")
      .print("    t=cell( tits,1,i);")
      .print("    if (ndiv!=\"カテゴリ\"){")
      .print("    ndiv=as.integer(ndiv);")
      .print("    width=max(table(t))-min(table(t));")
      .print("    if (width<=0){")
      .print("        tmp=rep(1,nrow(table));")
      .print("        width=max(table(t));")
      .print("    }else{")
      .print("        tmp=as.integer((table(t)-min(table(t)))/(max(table(t))-min(table(t)))*ndiv)+1;")
      .print("        tmp=sel(tmp>=ndiv,ndiv,tmp);")
      .print("    }")
      .print("    tmp0={1:ndiv};")
      .print("    tmp1=as.string(tmp0);")
      .print("    tmp2=rep(0,ndiv);")
      .print("    tmp3=min(table(t))+(tmp0-1)*width/ndiv;")
      .print("    tmp4=min(table(t))+tmp0*width/ndiv;")
      .print("     ans1(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(t,tmp1,tmp2,tmp3,tmp4);")
      .print("     ans2(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(t,tmp1,tmp2,tmp3,tmp4);")
      .print("    ans=row_append(ans,ans1);")
      .print("    }else{")
      .print("        tmp=table(t);")
      .print("        tmp1=counts(table(t));")
      .print("        tmp2=rep(1,nrow(tmp1));")
      .print("        tmp3=rep(-1.0,nrow(tmp1));")
      .print("        tmp4=rep(-1.0,nrow(tmp1));")
      .print("         ans1(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(t,tmp1,tmp2,tmp3,tmp4);")
      .print("        ans=row_append(ans,ans1);")
      .print("    }")
      .print("}")
      .print("dump_to_file(ans," + scriptText(rangeFile) + ");");
  runRangeScript(record, input, rangeFile, s.text());
}

// Sorts each numeric column and assigns bins by row position. With 100 rows and 4 bins, the rows
// after 25, 50 and 75 move on to states "2", "3" and "4". The smallest and largest value in each
// bin become its bounds, so sorted values 1, 2, 3, 4 in 2 bins give 1 to 2 and 3 to 4, with a gap
// between. Equal values can fall on both sides of a cut.
void makeRangesEqualFreq(const NodeSystemInfo& record, const std::string& input, const std::string& rangeFile,
                         const NodeDivisions& nodeDivisions) {
  const Lists lists = listsOf(input, rangeFile, nodeDivisions);
  toolbox::TextLines s;
  // The value column gets another title when a chosen column already bears the name "対象値".
  // Category rows gather in res and numeric rows in ans, and res is written first, so the range
  // file lists categories ahead of numeric columns, unlike the equal-width script, which keeps the
  // order of nodeDivisions.
  s.print("nSeps=" + lists.divisions + ";")
      .print("targets=" + lists.names + ";")
      .print("table=read_binary(" + scriptText(input) + ");")
      .print("targetTit=\"対象値\";")
      .print("targetTit=sel(belong(targetTit,targets),paste(targetTit,\"0\"),targetTit);")
      .print("ndata=nrow(table);")
      .print("tmp={1:ndata};")
      .print("ans={};res={};")
      .print("for (i in {1:nrow(targets)}){")
      .print("    target=cell(targets,1,i);")
      .print("    nSep=cell(nSeps,1,i);")
      .print("    if (nSep!=\"カテゴリ\"){")
      .print("        nSep=as.integer(nSep);")
      .print("        ans1=table(target);")
      .print("        ans1=sort(ans1,1,0);")
      .print("        ans2=rep(\"1\",ndata);")
      .print("        for (i in {2:nSep}){")
      .print("            state=as.string(i);")
      .print("            ans2=sel(tmp>ndata*(i-1)/nSep,state,ans2);")
      .print("        }")
      .print("        ans3(\"列名\",\"状態名\",targetTit)=cbind(target,ans2,ans1);")
      .print("        ans=row_append(ans,ans3);")
      .print("    }else{")
      .print("        tmp1=counts(table(target));")
      .print("        tmp2 = rep(1, nrow(tmp1));")
      .print("        tmp3 = rep(-1.0,nrow(tmp1));")
      .print("        tmp4 = rep(-1.0,nrow(tmp1));")
      .print("         res1(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(target,tmp1,tmp2,tmp3,tmp4);")
      .print("        res=row_append(res,res1);")
      .print("    }")
      .print("}")
      .print("if (nrow(ans)>0){")
      .print("    sys_funs(\"集計\",ans,?ans4,")
      .print("    集計方法=\"サマリ\",")
      .print("    サマリ項目={\"最小\",\"最大\"},")
      .print("    集計キー列名={\"列名\",\"状態名\"},")
      .print("    集計対象列名=targetTit);")
      .print("    tit1=paste({\"列名\",\"状態名\"},\".Key\");")
      .print("    tit2=paste(targetTit,\".\",{\"最小\",\"最大\"});")
      .print("    ans(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(ans4(tit1),0,ans4(tit2));")
      .print("}")
      .print("result=row_append(res,ans);")
      .print("dump_to_file(result," + scriptText(rangeFile) + ");");
  runRangeScript(record, input, rangeFile, s.text());
}

}  // namespace cvmodule
