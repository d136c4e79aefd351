// The scripts that the system's own programs generate, one of each kind, run
// through the engine with the tables they are written for.  "@" in a text
// stands for the scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Harness.h"

using namespace enginetest;

namespace {

// Puts the scratch folder's path in place of each "@", so "@/d.csv" becomes work() followed by
// "/d.csv". The test passes only a script through here; table texts, file texts and expected texts
// are used as written, so an "@" in them would stay an "@". The argument is taken by value because
// it is edited in place.
std::string at(std::string s) {
  // The condition both stores the position and tests it, and the loop ends when no "@" is left.
  // Each search starts again at the front, over text already put in, so the scratch folder's own
  // path must hold no "@".
  for (size_t p; (p = s.find('@')) != std::string::npos;) s.replace(p, 1, work());
  return s;
}

// One script with what it needs and what it must give. The entries of cases() fill the members by
// position, so a member added anywhere but at the end shifts the initialisers after it. The
// pointers refer to string literals, which live as long as the program, so nothing here owns or
// frees text.
struct Case {
  // Used only as the trace text of a failure, so it should tell the cases apart; nothing is looked
  // up by it.
  const char* caller;
  // File name and comma text with a header line. The text goes through makeQdt, so the engine's
  // own read_file chooses the column types from the cells, and each entry also leaves a ".src.csv"
  // file beside the binary one.
  std::vector<std::pair<const char*, const char*>> qdt;    // binary files made first
  // File name and content, written without any table conversion. A case therefore sets its own
  // quotes and line ends, as the one with "two\r\nlines" inside a quoted field does.
  std::vector<std::pair<const char*, const char*>> texts;  // text files made first
  // Each name must also stand in qdt, because the sheet is loaded from that file. The order
  // matters: the first input is bound to the first entry of names, the second to the second.
  std::vector<const char*> inputs;                          // qdt files bound as input sheets
  // File names in it either start with "@" or, after work_directory("@"), are given relative to
  // the scratch folder.
  const char* script;
  // Comma-separated and counted by its commas; an empty text means neither inputs nor outputs.
  // With inputs {"old.qdt", "new.qdt"} the names "a,ans,b" bind a and ans and leave b as the
  // single output. "a,a" is allowed too: the same variable is bound as the input and handed back
  // as an output.
  const char* names;  // inputs, then outputs
  // The first text chooses how the second is compared. In "#j" the j counts outputs from 0 and
  // leaves the inputs out, so "#0" of "a,ans,b" is b. Sheets and .qdt files are compared in the
  // harness's rendering, with "\n" line ends and reals as %g, while other files are compared as
  // their full text, where dumps end lines with "\r\n". Outputs and files without an entry are not
  // looked at, such as p2.qdt of the later model's cross table.
  std::vector<std::pair<const char*, const char*>> expected;  // "#j" output j, "x.qdt" or a text file
};

// Pairs of a true and a predicted class, shared by three cases and the test at the end, so a
// changed row changes several expected tables. A is predicted once as A and once as B, B once as A
// and twice as B, which gives the counts 1,1 and 1,2. The rates by row are then 0.5,0.5 and
// 0.333333,0.666667, and by column 0.5,0.333333 and 0.5,0.666667. The uneven counts make the two
// kinds of rates differ, so a mix-up of "rw" and "cw" shows.
const char* const kModel = "org,pred\nA,A\nA,B\nB,B\nB,B\nB,A\n";

// The list is built on the first call and kept for the rest of the process. The entries do not
// depend on each other or on their order, because the test empties the scratch folder before each
// one; a new case only has to bring the files its own script reads.
const std::vector<Case>& cases() {
  // Expected tables can be worked out by hand. In the equal-width case x runs from 1 to 10 in 2
  // ranges, so the inner bound is 1+1*9/2=5.5. In the equal-frequency case the six sorted values 1
  // to 6 are split where the row number exceeds 6*(2-1)/2=3, which gives the ranges 1 to 3 and 4
  // to 6. In the grouping case the bounds are -9e30 and 5, and the value 5 itself is already
  // "high", so a bound belongs to the group it opens.
  static const std::vector<Case> all = {
      {"data node read from its text file",
       {}, {{"d.csv", "x,y\n1,a\n2,b\n"}}, {},
       "a=read_file(\"@/d.csv\");", "a",
       {{"#0", "x,y\n1,a\n2,b\n"}}},

      {"flow exported as a batch program",
       {{"data.1.qdt", "k,v\na,1\nb,2\na,3\n"}},
       {{"opts.txt", "##======== Parameter for Process Icon ========\n## Summary\nfunction=集計\nkey=2\n"
                     "icon_name=集計\nmemo=\n集計方法=サマリ\nサマリ項目=合計,最大\n集計キー列名=k\n"
                     "集計対象列名=v\n結果形式=リスト\n"}},
       {},
       "work_directory(\"@\");\nsys_options(\"opts.txt\");\n"
       "var.1.1=read_file(\"data.1.qdt\"); //入力データ\n"
       "sys_proc(2,var.1.1,?var.2.1); //集計\nvar.1.1=0;\n//最終結果出力\n"
       "dump_to_file(var.2.1,\"finalResult1.out.csv\");\nvar.2.1=0;\n",
       "",
       {{"finalResult1.out.csv", "k.Key,キー毎件数,v.合計,v.最大\r\na,2,4,3\r\nb,1,2,2\r\n"}}},

      {"flow exported with the parameter list of its nodes",
       {{"data.1.qdt", "k,v\na,1\nb,2\na,3\nc,5\nb,4\n"}},
       {{"opts.txt", "---------- KobixStudio Parameter List ----------\nfunction=フィルタリング\nSeqNo=2\n"
                     "Icon_Name=フィルタリング\n条件式=\ntable(\"v\")>1 &&\n  table(\"k\")!=\"c\" // 対象外\n"
                     "---------- KobixStudio Parameter List ----------\nfunction=スクリプト\nSeqNo=3\n"
                     "Icon_Name=スクリプト\n入力変数名=in\n出力変数名=out\n定義本体=\n"
                     "w(\"w\")=in(\"v\")*10;\nout=cbind(in,w);\n"
                     "---------- KobixStudio Parameter List ----------\nfunction=集計\nSeqNo=4\n"
                     "Icon_Name=集計\n集計方法=サマリ\nサマリ項目=合計,最大\n集計キー列名=k\n"
                     "集計対象列名=v,w\n"}},
       {},
       "work_directory(\"@\");\nsys_options(\"opts.txt\");\n"
       "var.1.1=read_file(\"data.1.qdt\"); //入力データ\n"
       "sys_proc(2,var.1.1,?var.2.1); //フィルタリング\nvar.1.1=0;\n"
       "dump_to_file(var.2.1,\"scriptAns.2.1.qdt\");\n"
       "sys_proc(3,var.2.1,?var.3.1); //スクリプト\nvar.2.1=0;\n"
       "var.2.1=read_file(\"scriptAns.2.1.qdt\"); //結果再取得\n"
       "sys_proc(4,var.3.1,?var.4.1); //集計\nvar.3.1=0;\n//最終結果出力\n"
       "dump_to_file(var.4.1,\"finalResult1.out.csv\");\nvar.4.1=0;\nr=var.2.1;\n",
       "r",
       {{"finalResult1.out.csv", "k.Key,v.合計,v.最大,w.合計,w.最大\r\na,3,3,30,30\r\nb,6,4,60,40\r\n"},
        {"#0", "k,v\nb,2\na,3\nb,4\n"}}},

      {"process-icon parameter text of a script node",
       {{"in.qdt", "k,v\na,1\nb,2\nc,3\n"}}, {}, {"in.qdt"},
       "sys_proc(1,in,?out); //Script(加工)\n"
       "##======== Parameter for Process Icon ========\n## Script\nfunction=Script\nkey=1\nicon_name=加工\n"
       "memo=加工\n関数名=Script\nタイプ=スクリプト\n入力テーブル名=in\n出力テーブル名=out\n定義=\n$$$start\n"
       "key=9;\nout=sel(in(\"v\")>=2,in);\n$$$end\n",
       "in,out",
       {{"#0", "k,v\nb,2\nc,3\n"}}},

      {"data sheet written as text with options",
       {{"q.qdt", "n,s\n1.25,x\n2,y z\n"}}, {}, {},
       "a=read_binary(\"@/q.qdt\");\ndump_to_file(a,\"@/q.txt\",{ \";\",\"3\",\"DQ=Yes\",\"Header=No\" });\n",
       "a",
       {{"q.txt", "1.25;\"x\"\r\n2;\"y z\"\r\n"}}},

      {"data sheet written as text without quotes, with its names",
       {{"q.qdt", "n,s\n1.23456,x\n2,y z\n"}}, {}, {},
       "a=read_binary(\"@/q.qdt\");\ndump_to_file(a,\"@/q.txt\",{ \",\",\"3\",\"DQ=No\",\"Header=Yes\" });\n",
       "a",
       {{"q.txt", "n,s\r\n1.23,x\r\n2,y z\r\n"}}},

      {"texts holding the separator, a quote or a line end quoted without DQ",
       {}, {{"d.csv", "n,s\n1,\"a,b\"\n2,\"q\"\"x\"\n3,\"two\r\nlines\"\n4,\"l\nf\"\n5,x;y\n6,plain\n"}}, {},
       "a=read_file(\"@/d.csv\");\ndump_to_file(a,\"@/q.txt\",{ \",\",\"\",\"DQ=No\",\"Header=Yes\" });\n",
       "a",
       {{"q.txt", "n,s\r\n1,\"a,b\"\r\n2,\"q\"\"x\"\r\n3,\"two\r\nlines\"\r\n4,\"l\nf\"\r\n5,x;y\r\n6,plain\r\n"}}},

      {"texts holding another separator quoted without DQ, commas left plain",
       {}, {{"d.csv", "n,s\n1,\"a,b\"\n5,x;y\n6,plain\n"}}, {},
       "a=read_file(\"@/d.csv\");\ndump_to_file(a,\"@/q.txt\",{ \";\",\"\",\"DQ=No\",\"Header=No\" });\n",
       "a",
       {{"q.txt", "1;a,b\r\n5;\"x;y\"\r\n6;plain\r\n"}}},

      {"texts holding the separator quoted by the plain dump",
       {}, {{"d.csv", "n,\"s,t\"\n1,\"a,b\"\n6,plain\n"}}, {},
       "a=read_file(\"@/d.csv\");\ndump_to_file(a,\"@/q.txt\");\n",
       "a",
       {{"q.txt", "n,\"s,t\"\r\n1,\"a,b\"\r\n6,plain\r\n"}}},

      {"data sheet written as text in the save dialog's printf format",
       {{"q.qdt", "n,s\n2.5,x\n0.3333333333333333,y\n"}}, {}, {},
       "a=read_binary(\"@/q.qdt\");\ndump_to_file(a,\"@/q.txt\",{ \";\",\"%.3f\",\"DQ=No\",\"Header=No\" });\n",
       "a",
       {{"q.txt", "2.500;x\r\n0.333;y\r\n"}}},

      {"data sheet written as text with the shortest exact reals",
       {{"q.qdt", "n,s\n0.30000000000000004,x\n1.7976931348623157e308,y\n5e-324,z\n"}}, {}, {},
       "a=read_binary(\"@/q.qdt\");\ndump_to_file(a,\"@/q.txt\",{ \",\",\"\",\"DQ=No\",\"Header=Yes\" });\n",
       "a",
       {{"q.txt", "n,s\r\n0.30000000000000004,x\r\n1.7976931348623157e+308,y\r\n5e-324,z\r\n"}}},

      {"statistics object read with its attribute file",
       {}, {{"s.tmp", "a,b\n1,x\n2,y\n"}, {"s.tmp.atr", "2\n0\na,数値,\nb,文字列,\n"}}, {},
       "a=read_file(\"@/s.tmp\",\"@/s.tmp.atr\"); dump_to_file(a,\"@/s.qdt\"); a=0;", "a",
       {{"s.qdt", "a,b\n1,x\n2,y\n"}}},

      {"rule table icon",
       {}, {{"r.rtb", "n,a,b,c,d,e,f,g,h,i\n2,x,p,1,2,s,3,4,t,5\n1,y,q,1,2,s,3,4,t,6\n1,x,q,1,2,s,3,4,t,7\n"}}, {},
       "a=read_file(\"@/r.rtb\",\"10,int,str,str,dbl,dbl,str,dbl,dbl,str,int\");a=sort(a,1,2,0);"
       "dump_to_file(a,\"@/r.qdt\");",
       "a",
       {{"r.qdt", "n,a,b,c,d,e,f,g,h,i\n1,x,q,1,2,s,3,4,t,7\n1,y,q,1,2,s,3,4,t,6\n2,x,p,1,2,s,3,4,t,5\n"}}},

      {"filter node",
       {{"in.qdt", "x,c\n1,p\n5,q\n7,p\n"}}, {}, {"in.qdt"},
       "outputName=sel(table(\"x\")>2 && table(\"c\")==\"p\",table);\n", "table,outputName",
       {{"#0", "x,c\n7,p\n"}}},

      {"grouping node",
       {{"in.qdt", "x,c\n1,p\n5,q\n7,r\n"}}, {}, {"in.qdt"},
       "b1(\"xg\")=grouping(a(\"x\"),{-9e30,5},{\"low\",\"high\"});\n"
       "b2(\"cg\")=grouping(a(\"c\"),{\"p\",\"q\"},{\"PQ\",\"PQ\"});\n"
       "b=cbind(a,b1,b2);\n",
       "a,b",
       {{"#0", "x,c,xg,cg\n1,p,low,PQ\n5,q,high,PQ\n7,r,high,r\n"}}},

      {"grouping below every bound, by unsorted bounds and of numbers by their texts",
       {{"in.qdt", "x,n\n-3,1\n4,2\n12,1\n"}}, {}, {"in.qdt"},
       "b1(\"xg\")=grouping(a(\"x\"),{10,0},{\"ten\",\"zero\"});\n"
       "b2(\"ng\")=grouping(a(\"n\"),{\"1\",\"1\"},{\"one\",\"uno\"});\n"
       "b=cbind(a,b1,b2);\n",
       "a,b",
       {{"#0", "x,n,xg,ng\n-3,1,,one\n4,2,zero,2\n12,1,zero,one\n"}}},

      {"column-type update node with indicator columns",
       {{"old.qdt", "id,c,v\n1,p,2\n2,q,3\n3,p,4\n"}, {"new.qdt", "id,c,v\n1,p,2.0\n2,q,3.0\n3,p,4.0\n"}}, {},
       {"old.qdt", "new.qdt"},
       "b=make_indicator(a(2));\nb=cbind(ans,b);\n", "a,ans,b",
       {{"#0", "id,c,v,c.p,c.q\n1,p,2,1,0\n2,q,3,0,1\n3,p,4,1,0\n"}}},

      {"column-type update node with two marked columns",
       {{"old.qdt", "id,c,g\n1,p,2\n2,q,1\n3,p,2\n"}, {"new.qdt", "id,c,g\n1,p,2\n2,q,1\n3,p,2\n"}}, {},
       {"old.qdt", "new.qdt"},
       "b=make_indicator(a(2,3));\nb=cbind(ans,b);\n", "a,ans,b",
       {{"#0", "id,c,g,c.p,c.q,g.1,g.2\n1,p,2,1,0,0,1\n2,q,1,0,1,1,0\n3,p,2,1,0,0,1\n"}}},

      {"data view basic information",
       {{"view.qdt", "k,v,r\nb,4,0.5\na,1,1.5\nb,2,2.5\n"}}, {}, {"view.qdt"},
       "基本情報=baseInfos(a);", "a,基本情報",
       {{"#0", "列名,型,件数,種類数,最小,最大,平均,標準偏差\nk,str,3,2,a,b,0,0\nv,int,3,3,1,4,2.33333,1.52753\n"
               "r,dbl,3,3,0.5,2.5,1.5,1\n"}}},

      {"MATLAB export conversion",
       {}, {{"t.exportTemp", "A1,A2\n1,2\n3,4\n"}}, {},
       "a=read_file(\"@/t.exportTemp\");\ndump_to_file(a,\"@/t.qdt\");\n", "",
       {{"t.qdt", "A1,A2\n1,2\n3,4\n"}}},

      {"prediction result joined to its data",
       {{"data.qdt", "x\n1\n2\n"}, {"ans.qdt", "pred\nA\nB\n"}}, {}, {},
       "a=read_binary(\"@/data.qdt\");\nb=read_binary(\"@/ans.qdt\");\na=cbind(a,b);\n"
       "dump_to_file(a,\"@/res.qdt\");\na=0; b=0;\n",
       "",
       {{"res.qdt", "x,pred\n1,A\n2,B\n"}}},

      {"prediction agreement",
       {{"m1.qdt", kModel}, {"base.result.qdt", "org,全モデル一致\nA,1\nA,0\nB,1\nB,1\nB,0\n"}}, {}, {},
       "a(\"Org\")=read_binary(\"@/m1.qdt\");\nb=read_binary(\"@/base.result.qdt\");\n"
       "c(\"target\")=b(\"全モデル一致\");\nb=cbind(a,c);\n"
       "sys_funs(\"集計\",b,?a,集計方法=\"サマリ\",サマリ項目=\"合計\",集計キー列名=\"Org\",集計対象列名=\"target\");\n"
       "sys_funs(\"集計\",b,?c,集計方法=\"項目カウンタ\",集計キー列名=\"Org\",集計対象列名=\"Org\");\n"
       "a=cbind(a(1),100*a(2)/c(3));\na=sort(a,1,0);\na(\"class\",\"一致度\")=a;\n"
       "dump_to_file(a,\"@/base.agreement.qdt\"); a=0;\n",
       "a",
       {{"base.agreement.qdt", "class,一致度\nA,50\nB,66.6667\n"}}},

      {"prediction cross table of the first model",
       {{"m1.qdt", kModel}}, {}, {},
       "a(\"Org\",\"予測\")=read_binary(\"@/m1.qdt\");\n"
       "sys_funs(\"集計\",a,?b,集計方法=\"項目カウンタ\",集計キー列名=\"Org\",集計対象列名=\"予測\");\n"
       "b=sort(b,1,2,0);\nb=list2matrix(b(1),b(2),b(3),0);\nrw=sum_rate(b,\"rw\");\ncw=sum_rate(b,\"cw\");\n"
       "tit=titles(b({2:ncol(b)}));\nflg=sel(belong(\"class\",tit),1);\nif(nrow(flg)>0){\n"
       "println(\"Error: モデル評価時、目的変数列名(「class」)が目的変数の内容に含まれることができません\");\n"
       "stop(\" \");\n}\nb(\"class\",tit)=b;\nrw(\"class\",tit)=rw;\ncw(\"class\",tit)=cw;\n"
       "dump_to_file(b,\"@/s.qdt\");\ndump_to_file(rw,\"@/r.qdt\");\ndump_to_file(cw,\"@/p.qdt\");\n"
       "b=0; rw=0; cw=0;\n",
       "b,rw,cw",
       {{"s.qdt", "class,A,B\nA,1,1\nB,1,2\n"},
        {"r.qdt", "class,A,B\nA,0.5,0.5\nB,0.333333,0.666667\n"},
        {"p.qdt", "class,A,B\nA,0.5,0.333333\nB,0.5,0.666667\n"}}},

      {"prediction results of several models",
       {{"p1.qdt", "c\nA\nB\nA\n"}, {"p2.qdt", "c\nA\nA\nA\n"}}, {}, {},
       "b1=0;\na=read_binary(\"@/p1.qdt\");\nb(\"m1\")=a(1);\nans=b;\nb2=b1; b1=b(1);\n"
       "a=read_binary(\"@/p2.qdt\");\nb(\"m2\")=a(1);\nans=cbind(ans,b);\nb2=b1; b1=b(1);\n"
       "c(\"全モデル一致\")=sel(b1==b2,1,0);\nans=cbind(ans,c);\n",
       "ans",
       {{"#0", "m1,m2,全モデル一致\nA,A,1\nB,A,0\nA,A,1\n"}}},

      {"prediction results of three models with their scores and the data",
       {{"d.qdt", "x\n1\n2\n3\n"}, {"p1.qdt", "c,s\nA,0.9\nB,0.6\nA,0.7\n"},
        {"p2.qdt", "c,s\nA,0.9\nA,0.5\nA,0.6\n"}, {"p3.qdt", "c,s\nA,0.9\nA,0.9\nB,0.8\n"}}, {}, {},
       "b1=0;\na=read_binary(\"@/p1.qdt\");\nb(\"m1\")=a(2);\nans=cbind(a(1),b);\nb2=b1; b1=b(1);\n"
       "a=read_binary(\"@/p2.qdt\");\nb(\"m2\")=a(2);\nans=cbind(ans,b);\nb2=b1; b1=b(1);\n"
       "c(\"全モデル一致\")=sel(b1==b2,1,0);\n"
       "a=read_binary(\"@/p3.qdt\");\nb(\"m3\")=a(2);\nans=cbind(ans,b);\nb2=b1; b1=b(1);\n"
       "c(\"全モデル一致\")=c*sel(b1==b2,1,0);\nans=cbind(ans,c);\n"
       "a=read_binary(\"@/d.qdt\");\nans=cbind(a,ans);\n",
       "ans",
       {{"#0", "x,c,m1,m2,m3,全モデル一致\n1,A,0.9,0.9,0.9,1\n2,B,0.6,0.5,0.9,0\n3,A,0.7,0.6,0.8,0\n"}}},

      {"prediction cross table of a later model",
       {{"m2.qdt", kModel}}, {}, {},
       "a(\"Org\",\"予測\")=read_binary(\"@/m2.qdt\");\n"
       "sys_funs(\"集計\",a,?b,集計方法=\"項目カウンタ\",集計キー列名=\"Org\",集計対象列名=\"予測\");\n"
       "b=sort(b,1,2,0);\nb=list2matrix(b(1),b(2),b(3),0);\nrw=sum_rate(b,\"rw\");\ncw=sum_rate(b,\"cw\");\n"
       "tit=paste(titles(b({2:ncol(b)})),\".m2\");\n"
       "b(tit)=b({2:ncol(b)});\nrw(tit)=rw({2:ncol(rw)});\ncw(tit)=cw({2:ncol(cw)});\n"
       "dump_to_file(b,\"@/s2.qdt\");\ndump_to_file(rw,\"@/r2.qdt\");\ndump_to_file(cw,\"@/p2.qdt\");\n"
       "b=0; rw=0; cw=0;\n",
       "b",
       {{"s2.qdt", "A.m2,B.m2\n1,1\n1,2\n"}, {"r2.qdt", "A.m2,B.m2\n0.5,0.5\n0.333333,0.666667\n"}}},

      {"ROC tables of several models",
       {{"roc1.qdt", "fpr,tpr\n0,0.5\n1,1\n"}, {"roc2.qdt", "fpr,tpr\n0,0.25\n1,1\n"}}, {}, {},
       "a=read_binary(\"@/roc1.qdt\");\ntit=paste(titles(a),\".m1\");\na(tit)=a;\nansRoc=a;\n"
       "a=read_binary(\"@/roc2.qdt\");\ntit=paste(titles(a),\".m2\");\na(tit)=a;\nansRoc=cbind(ansRoc,a);\n"
       "dump_to_file(ansRoc,\"@/base.roc.qdt\"); ansRoc=0;\n",
       "ansRoc",
       {{"base.roc.qdt", "fpr.m1,tpr.m1,fpr.m2,tpr.m2\n0,0.5,0,0.25\n1,1,1,1\n"}}},

      {"lift tables of several models",
       {{"l1.qdt", "pct,lift\n10,2\n20,1.5\n"}, {"l2.qdt", "pct,lift\n10,3\n20,1\n"}}, {}, {},
       "a=read_binary(\"@/l1.qdt\");\nansLift=a(1);\na=a({2:ncol(a)});\ntit=paste(titles(a),\".m1\");\n"
       "a(tit)=a;\nansLift=cbind(ansLift,a);\n"
       "a=read_binary(\"@/l2.qdt\");\na=a({2:ncol(a)});\ntit=paste(titles(a),\".m2\");\na(tit)=a;\n"
       "ansLift=cbind(ansLift,a);\ndump_to_file(ansLift,\"@/base.lift.qdt\"); ansLift=0;\n",
       "ansLift",
       {{"base.lift.qdt", "pct,lift.m1,lift.m2\n10,2,3\n20,1.5,1\n"}}},

      {"interactive rule result table",
       {}, {{"rules.txt", "前提,結論,信頼度,サポート,Lift,Conviction\nx=1,y=2,0.5,0.25,1.2,1.1\n"}}, {},
       "a=read_file(\"@/rules.txt\",\"6,str,str,dbl,dbl,dbl,dbl\");dump_to_file(a,\"@/rules.qdt\");", "a",
       {{"rules.qdt", "前提,結論,信頼度,サポート,Lift,Conviction\nx=1,y=2,0.5,0.25,1.2,1.1\n"}}},

      {"network module: table conversion and column kinds",
       {{"nw.qdt", "A,B\n1,x\n2,y\n"}}, {{"cpt.csv", "n,p,s,t,v\nA,-,1,x,0.5\n"}}, {},
       "a = read_file(\"@/nw.qdt\");\ndump_to_file(a, \"@/nw.csv\");\n"
       "a = read_file(\"@/cpt.csv\",\"5,str,str,str,str,dbl\");\ndump_to_file(a, \"@/cpt.qdt\");\n"
       "table = read_file(\"@/nw.qdt\");\nresult = types(table);\ndump_to_file(result, \"@/kinds.tmp\");\n",
       "",
       {{"nw.csv", "A,B\r\n1,x\r\n2,y\r\n"},
        {"cpt.qdt", "n,p,s,t,v\nA,-,1,x,0.5\n"},
        {"kinds.tmp", "列名,型\r\nA,int\r\nB,str\r\n"}}},

      {"network module: missing node columns",
       {{"d.qdt", "A,B\n1,x\n2,y\n"}}, {}, {},
       "table=read_binary(\"@/d.qdt\");\ntits=titles(table);\ncoltits={\"A\",\"B\",\"C\",\"D\"};\n"
       "nulltits=sel(not belong(coltits,tits),coltits);\nif (nrow(nulltits)>0){\n    tmp={};\n"
       "    for(i in {1:nrow(nulltits)}){\n        tmp=cbind(tmp,\"NULL\");\n    }\n"
       "    table(tits,nulltits)=cbind(table,tmp);\n}    \ndump_to_file(table,\"@/d2.qdt\");\n",
       "",
       {{"d2.qdt", "A,B,C,D\n1,x,NULL,NULL\n2,y,NULL,NULL\n"}}},

      {"network module: equal-width ranges",
       {{"ew.qdt", "x,cat\n1,p\n2,q\n3,p\n4,p\n5,q\n6,p\n7,p\n8,p\n9,q\n10,p\n"}}, {}, {},
       "ndivs ={\"2\",\"カテゴリ\"};\ntits={\"x\",\"cat\"};\ntable=read_binary(\"@/ew.qdt\");\nans={};\n"
       "for (i in {1:nrow(tits)}){\n    ndiv=cell( ndivs ,1,i);\n    t=cell( tits,1,i);\n"
       "    if (ndiv!=\"カテゴリ\"){\n    ndiv=as.integer(ndiv);\n    width=max(table(t))-min(table(t));\n"
       "    if (width<=0){\n        tmp=rep(1,nrow(table));\n        width=max(table(t));\n    }else{\n"
       "        tmp=as.integer((table(t)-min(table(t)))/(max(table(t))-min(table(t)))*ndiv)+1;\n"
       "        tmp=sel(tmp>=ndiv,ndiv,tmp);\n    }\n    tmp0={1:ndiv};\n    tmp1=as.string(tmp0);\n"
       "    tmp2=rep(0,ndiv);\n    tmp3=min(table(t))+(tmp0-1)*width/ndiv;\n    tmp4=min(table(t))+tmp0*width/ndiv;\n"
       "     ans1(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(t,tmp1,tmp2,tmp3,tmp4);\n"
       "     ans2(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(t,tmp1,tmp2,tmp3,tmp4);\n"
       "    ans=row_append(ans,ans1);\n    }else{\n        tmp=table(t);\n        tmp1=counts(table(t));\n"
       "        tmp2=rep(1,nrow(tmp1));\n        tmp3=rep(-1.0,nrow(tmp1));\n        tmp4=rep(-1.0,nrow(tmp1));\n"
       "         ans1(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(t,tmp1,tmp2,tmp3,tmp4);\n"
       "        ans=row_append(ans,ans1);\n    }\n}\ndump_to_file(ans,\"@/range.csv\");\n",
       "",
       {{"range.csv", "列名,状態名,カテゴリFLG,下限,上限\r\nx,1,0,1,5.5\r\nx,2,0,5.5,10\r\n"
                      "cat,p,1,-1,-1\r\ncat,q,1,-1,-1\r\n"}}},

      {"network module: equal-frequency ranges",
       {{"ef.qdt", "x,cat\n6,p\n1,q\n5,p\n2,q\n4,p\n3,p\n"}}, {}, {},
       "nSeps={\"2\",\"カテゴリ\"};\ntargets={\"x\",\"cat\"};\ntable=read_binary(\"@/ef.qdt\");\n"
       "targetTit=\"対象値\";\ntargetTit=sel(belong(targetTit,targets),paste(targetTit,\"0\"),targetTit);\n"
       "ndata=nrow(table);\ntmp={1:ndata};\nans={};res={};\nfor (i in {1:nrow(targets)}){\n"
       "    target=cell(targets,1,i);\n    nSep=cell(nSeps,1,i);\n    if (nSep!=\"カテゴリ\"){\n"
       "        nSep=as.integer(nSep);\n        ans1=table(target);\n        ans1=sort(ans1,1,0);\n"
       "        ans2=rep(\"1\",ndata);\n        for (i in {2:nSep}){\n            state=as.string(i);\n"
       "            ans2=sel(tmp>ndata*(i-1)/nSep,state,ans2);\n        }\n"
       "        ans3(\"列名\",\"状態名\",targetTit)=cbind(target,ans2,ans1);\n        ans=row_append(ans,ans3);\n"
       "    }else{\n        tmp1=counts(table(target));\n        tmp2 = rep(1, nrow(tmp1));\n"
       "        tmp3 = rep(-1.0,nrow(tmp1));\n        tmp4 = rep(-1.0,nrow(tmp1));\n"
       "         res1(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(target,tmp1,tmp2,tmp3,tmp4);\n"
       "        res=row_append(res,res1);\n    }\n}\nif (nrow(ans)>0){\n    sys_funs(\"集計\",ans,?ans4,\n"
       "    集計方法=\"サマリ\",\n    サマリ項目={\"最小\",\"最大\"},\n    集計キー列名={\"列名\",\"状態名\"},\n"
       "    集計対象列名=targetTit);\n    tit1=paste({\"列名\",\"状態名\"},\".Key\");\n"
       "    tit2=paste(targetTit,\".\",{\"最小\",\"最大\"});\n"
       "    ans(\"列名\",\"状態名\",\"カテゴリFLG\",\"下限\",\"上限\")=cbind(ans4(tit1),0,ans4(tit2));\n}\n"
       "result=row_append(res,ans);\ndump_to_file(result,\"@/franges.csv\");\n",
       "",
       {{"franges.csv", "列名,状態名,カテゴリFLG,下限,上限\r\ncat,p,1,-1,-1\r\ncat,q,1,-1,-1\r\n"
                        "x,1,0,1,3\r\nx,2,0,4,6\r\n"}}},

      {"network module: discretised table",
       {{"dz.qdt", "A,B,Z\n1,u,0\n6,v,0\n3,u,0\n"}}, {}, {},
       "table=read_binary(\"@/dz.qdt\");\ntits=titles(table);\nans={};\n"
       "tmp=sel(belong(tits,\"A\"),tits);\n\nans1={};\n\nif(nrow(tmp)>0){\n    ans1=rep(\"001\",nrow(table));\n}\n"
       "if(nrow(tmp)>0){    ans1(\"A\")=sel(table(\"A\")>=2,\"002\",ans1);}\n"
       "if(nrow(tmp)>0){    ans1(\"A\")=sel(table(\"A\")>=5,\"003\",ans1);}\n"
       "tmp=sel(belong(tits,\"B\"),tits);\nans2={};\nif(nrow(tmp)>0){\n   ans2=table(\"B\");\n}\n"
       "tmp=sel(belong(tits,\"Q\"),tits);\nans3={};\nif(nrow(tmp)>0){\n   ans3=table(\"Q\");\n}\n"
       "if(nrow(ans1)>0){\n    ans=cbind(ans,ans1);\n}\n\nif(nrow(ans2)>0){\n    ans=cbind(ans,ans2);\n}\n\n"
       "if(nrow(ans3)>0){\n    ans=cbind(ans,ans3);\n}\n\nif(nrow(ans)==0){\nans=table;\n}\n"
       "dump_to_file(ans,\"@/dz.out.qdt\");\n",
       "",
       {{"dz.out.qdt", "A,B\n001,u\n003,v\n002,u\n"}}},

      {"spreadsheet link: input and output conversion",
       {{"in1.qdt", "k,v\na,1\nb,2\n"}},
       {{"out1.csv", "x,note\n1,\"a,b\"\n2,\"two\nlines\"\n"}}, {},
       "a=read_file(\"@/in1.qdt\");\ndump_to_file(a,\"@/in1.csv\");\n"
       "opt={\"seperator[,]\",\"remove_double_quotation\",\"replace[,][，]\",\"replace[\\n][]\" };\n"
       "a=read_file(\"@\\out1.csv\",\"\",opt);\ndump_to_file(a,\"@/out1.qdt\");\n",
       "",
       {{"in1.csv", "k,v\r\na,1\r\nb,2\r\n"}, {"out1.qdt", "x,note\n1,a，b\n2,twolines\n"}}},

      {"spreadsheet link: an input sheet written to its file",
       {{"held.qdt", "k,v\na,1\nb,2\n"}}, {}, {"held.qdt"},
       "dump_to_file(a,\"@/input1.qdt\");", "a,a",
       {{"input1.qdt", "k,v\na,1\nb,2\n"}, {"#0", "k,v\na,1\nb,2\n"}}},

      {"prediction cross tables of several models",
       {{"c1.qdt", "class,A.m1\nA,1\n"}, {"c2.qdt", "A.m2\n2\n"}}, {}, {},
       "ansCnt=read_binary(\"@/c1.qdt\");\nansCnt=cbind(ansCnt,read_binary(\"@/c2.qdt\"));\n"
       "dump_to_file(ansCnt,\"@/base.summary.qdt\"); ansCnt=0;\n",
       "ansCnt",
       {{"base.summary.qdt", "class,A.m1,A.m2\nA,1,2\n"}}},

      {"spreadsheet link: pivot summary",
       {{"pv.qdt", "K,V\nx,1\ny,2\nx,4\n"}}, {}, {},
       "a=read_file(\"@/pv.qdt\");\nsys_proc_opt(1,\"集計キー列名\",\"K\");\nsys_proc_opt(1,\"集計対象列名\",\"V,V\");\n"
       "sys_proc(1,a,?b); //集計\nkeyCol=b({1:1});\ncontentCol=b(\"V.合計\",\"V.最大\",2);\n"
       "b=cbind(keyCol,contentCol);\ndump_to_file(b,\"@/pv.csv\");\n"
       "##======== Parameter for Process Icon ========\n## Summary\nfunction=集計\nkey=1\nicon_name=集計\n"
       "memo=集計\n集計方法=サマリ\nサマリ項目=合計,平均,最大,最小,積,分散,標準偏差,項目数,中央値,件数\n"
       "集計キー列名=AAA\n集計対象列名=BBB\n結果形式=リスト\ninput_qdt_file=\nmax_memory=100\ninput=\n",
       "",
       {{"pv.csv", "K.Key,V.合計,V.最大,キー毎件数\r\nx,5,4,2\r\ny,2,2,1\r\n"}}},
  };
  // The reference stays valid after the return because the vector is static; callers may keep
  // references to its entries.
  return all;
}

}  // namespace

// Runs each case in the same steps: empty the folder, make the files, load the inputs, run the
// script, compare what is expected. All cases share one test body, so a failed ASSERT ends the
// test and the cases after it do not run, while a failed EXPECT lets the remaining comparisons go
// on.
TEST(GeneratedScripts, EachKindRunsAndGivesItsTable) {
  for (const Case& c : cases()) {
    // Lasts until the end of this pass of the loop, so failures reported inside helpers such as
    // makeQdt and loadQdt carry the case's name as well.
    SCOPED_TRACE(c.caller);
    // Names such as in.qdt, d.csv and q.txt come back in several cases. Without the removal, a
    // file left by an earlier case could pass for one that this script failed to write. The folder
    // needs no explicit remaking, since the next call of path() creates it again through work().
    std::filesystem::remove_all(work());
    // Must come before the inputs are loaded, which open these files. Each call is an engine run
    // of its own; the ASSERT inside makeQdt leaves only makeQdt, so after a failure there this
    // loop still continues.
    for (const auto& [name, csv] : c.qdt) makeQdt(path(name), csv);
    for (const auto& [name, text] : c.texts) writeText(path(name), text);
    // Owns the loaded sheets, while inputs holds bare pointers to them for the call. Being
    // declared inside the loop, the sheets outlive run() and are destroyed before the next pass
    // removes their files.
    std::vector<std::unique_ptr<dslib::DataSheet>> sheets;
    std::vector<dslib::DataSheet*> inputs;
    for (const char* name : c.inputs) {
      sheets.push_back(loadQdt(path(name)));
      // The address is that of the sheet, not of the unique_ptr, so it stays valid when the vector
      // grows and moves its elements.
      inputs.push_back(sheets.back().get());
    }
    std::string names = c.names;
    // One more than the number of commas, except for an empty text, which would otherwise count as
    // one name: "a,ans,b" gives 3 and "" gives 0.
    int count = names.empty() ? 0 : 1 + int(std::count(names.begin(), names.end(), ','));
    // The names not taken by inputs are outputs: "a,ans,b" with two inputs asks for 3-2=1. The
    // engine refuses a run whose number of names differs from inputs plus outputs, and taking the
    // difference here keeps them equal. A case must therefore name all its inputs, or the count
    // would fall below zero.
    Outcome o = run(at(c.script), names, inputs, count - int(inputs.size()));
    // Fatal, because after a failed run the outputs are null and the files may not have been
    // written. The answer text holds the engine's message, which tells more than the flag.
    ASSERT_EQ(o.flag, 0) << o.answer;
    for (const auto& [where, table] : c.expected) {
      // The copy into a std::string gives the character access, length and suffix test that the
      // branches below need.
      std::string w = where;
      if (w[0] == '#') {
        // "#0" gives the index 0. The index is not checked against the vector's size, so a case
        // must not name an output beyond those it asks for in names.
        auto& sheet = o.outputs[std::stoi(w.substr(1))];
        // An output that was not delivered is a null pointer, and the next line dereferences it.
        ASSERT_NE(sheet, nullptr);
        // The rendering shows whole numbers without a point and reals with six significant digits,
        // so 200/3 has to be expected as 66.6667. The integer 2 and the real 2 look the same here;
        // this comparison does not tell column types apart.
        EXPECT_EQ(render(*sheet), table) << w;
      } else if (w.size() > 4 && w.substr(w.size() - 4) == ".qdt") {
        // The condition first asks for more than four characters, so that taking four from the
        // length cannot wrap around. The file is loaded back into a sheet, which also checks that
        // the engine's binary output can be read again.
        EXPECT_EQ(renderFile(path(w)), table) << w;
      } else {
        // Any other name is read as text, whatever its ending: kinds.tmp is compared here just
        // like a .csv file. Quotes, separators and the digits of reals all count, so
        // 0.30000000000000004 must appear in full, where the rendering of a sheet would shorten it
        // to 0.3.
        EXPECT_EQ(readText(path(w)), table) << w;
      }
    }
  }
}

// Covers the branch that the cross table case leaves untaken. Its script looks for "class" among
// the column titles, which are A and B; here the name looked for is "A", so belong finds it, flg
// gets a row and the script stops itself.
TEST(GeneratedScripts, CrossTableRefusesATargetNamedLikeAClass) {
  // The scratch folder is not emptied here; the test relies on this one file, which it writes
  // itself.
  makeQdt(path("m.qdt"), kModel);
  // No names and no outputs are asked for, since the script is meant to end in stop and only the
  // flag and the message matter.
  Outcome o = run(at("a(\"Org\",\"予測\")=read_binary(\"@/m.qdt\");\n"
                     "sys_funs(\"集計\",a,?b,集計方法=\"項目カウンタ\",集計キー列名=\"Org\",集計対象列名=\"予測\");\n"
                     "b=list2matrix(b(1),b(2),b(3),0);\ntit=titles(b({2:ncol(b)}));\n"
                     "flg=sel(belong(\"A\",tit),1);\nif(nrow(flg)>0){\n"
                     "println(\"Error: モデル評価時、目的変数列名(「A」)が目的変数の内容に含まれることができません\");\n"
                     "stop(\" \");\n}\n"),
                  "", {}, 0);
  EXPECT_EQ(o.flag, 1);
  // The text comes from println on the script's seventh line, but the line number is that of stop
  // on the eighth. The blank argument of stop adds no wording of its own, so the printed text
  // becomes the reason of the failure.
  EXPECT_NE(o.answer.find("8行目: Error: モデル評価時"), std::string::npos) << o.answer;
}
