#pragma once
// Node kinds: the kind code a node carries (its capType), its name, and what
// the system does with it, in one table.  The codes are the numbers written
// in project, model and batch files; no other numbering of node kinds exists.
// A new kind is one row here; the predicates below answer from the table.
#include <cstddef>
#include <cstdint>

namespace nodekind {

constexpr int32_t NotSet = 0;
constexpr int32_t TableDisplay = 1;
constexpr int32_t SGraphSheet = 2;
constexpr int32_t SMenuFunction = 3;
constexpr int32_t STextReport = 4;
constexpr int32_t Report5 = 5;
constexpr int32_t Report6 = 6;
constexpr int32_t DataEntryNoFile = 8;
constexpr int32_t Cleaning = 9;
constexpr int32_t Sampling = 10;
constexpr int32_t Sort = 11;
constexpr int32_t Filtering = 12;
constexpr int32_t KNearest = 13;
constexpr int32_t Association = 14;
constexpr int32_t InteractiveRules = 15;
constexpr int32_t WebDiagram = 16;
constexpr int32_t EditIcon17 = 17;
constexpr int32_t Merge = 18;
constexpr int32_t Summary = 19;
constexpr int32_t SBrushSpin = 20;
constexpr int32_t TableSelection = 21;
constexpr int32_t DatabaseOld22 = 22;
constexpr int32_t EditIcon23 = 23;
constexpr int32_t FileDivide = 24;
constexpr int32_t DataFolder = 25;
constexpr int32_t Optics = 26;
constexpr int32_t KMeans = 27;
constexpr int32_t Birch = 28;
constexpr int32_t NeuralNet = 29;
constexpr int32_t RbfNet = 30;
constexpr int32_t Prediction = 31;
constexpr int32_t DecisionTree = 32;
constexpr int32_t LoopOld = 33;
constexpr int32_t Script = 34;
constexpr int32_t SScript = 35;
constexpr int32_t OptimisationModel = 36;
constexpr int32_t Spreadsheet = 37;
constexpr int32_t Report38 = 38;
constexpr int32_t AccessDb = 39;
constexpr int32_t DatabaseOld40 = 40;
constexpr int32_t FeatureSelection = 50;
constexpr int32_t Odbc = 51;
constexpr int32_t Svm = 52;
constexpr int32_t Graph = 53;
constexpr int32_t SqlQuery = 54;
constexpr int32_t ColumnRetype = 55;
constexpr int32_t ModuleInput = 56;
constexpr int32_t ModuleOutput = 57;
constexpr int32_t Module = 58;
constexpr int32_t Grouping = 59;
constexpr int32_t Sequential = 60;
constexpr int32_t DataFile = 61;
constexpr int32_t BinaryData = 63;
constexpr int32_t AddOn64 = 64;
constexpr int32_t AddOn65 = 65;
constexpr int32_t Db2 = 68;
constexpr int32_t DataModel = 69;
constexpr int32_t BatchRun = 70;
constexpr int32_t RScript = 71;
constexpr int32_t Unknown = 100;

// What a kind is; a kind has any number of these.
enum Trait : uint32_t {
  Data = 1u << 0,             // a data node: file, folder, database, saved model
  Database = 1u << 1,         // a database connection
  Display = 1u << 2,          // shows its input and gives no output
  DbFunction = 1u << 3,       // reads a table out of a database parent
  Preprocess = 1u << 4,       // a preprocessing method
  Analyze = 1u << 5,          // an analysis method (learners, the prediction, add-ons)
  MakesModel = 1u << 6,       // a learner whose result is a model a Prediction applies
  KeepsPreFile = 1u << 7,     // keeps its run parameters in a .pre file beside the info file
  VariableOutputs = 1u << 8,  // the number of outputs follows the settings
  VariableInputs = 1u << 9,   // takes any number of inputs (add-ons: by their object)
  AutoMatchOnConnect = 1u << 10,  // matches inputs to outputs again on every new parent
  Method = 1u << 11,          // runs through its node form (the method routine)
  ScriptKind = 1u << 12,      // an expression, S or R script
  AddOn = 1u << 13,           // an outside object named by its ProgID
  ModuleKind = 1u << 14,      // a sub-project or its input/output
  SLanguage = 1u << 15,       // needs the S language (a batch that holds one starts S)
  SObjectSource = 1u << 16,   // makes S objects a later node reads (a run below it needs S)
  ZeltoDataChild = 1u << 17,  // may follow an optimisation data node
  ScriptComment = 1u << 18,   // an exported script has only a comment line for it
};

// The click menu a kind shows.
enum class Menu : uint8_t { Any, None, Data, Script, ModuleIO, Display, SFunction, Entry, Processing, Database, Module, Batch };

// What a double click on the icon does.
enum class DoubleClick : uint8_t { Refused, Run, Entry, Nothing, TableView, RunAndView };

// What "every node up to here has its parameters" asks of a kind.
enum class Params : uint8_t {
  Own,           // its own parameters, then its parents'
  OwnOnly,       // its own parameters, parents not asked
  Never,         // a kind that cannot have them: the answer is no
  Always,        // nothing to ask
  NotChecked,    // not asked of the kind itself; its parents are
  FirstParent,   // the answer of its first parent
  ModuleOutput,  // the answer of its sub-project's output node, then its parents'
};

struct KindInfo {
  int32_t code;
  const char* name;
  uint32_t traits;
  Menu menu;
  DoubleClick doubleClick;
  Params params;
  const char* formClass;       // the node form's class, or nullptr
  const char* modelName;       // the model kind shown for a learner's model
  const char* modelShortName;  // the model kind a model description names
};

namespace detail {
using M = Menu;
using C = DoubleClick;
using P = Params;
constexpr uint32_t Learner = Analyze | MakesModel | KeepsPreFile | Method;
}  // namespace detail

// clang-format off
inline constexpr KindInfo kKinds[] = {
  // code, name, traits, menu, double click, parameters, form, model name, short model name
  {NotSet, "NotSet", 0, detail::M::Data, detail::C::RunAndView, detail::P::Own, nullptr, nullptr, nullptr},
  {TableDisplay, "TableDisplay", Display | VariableInputs | ScriptComment, detail::M::Display, detail::C::Run, detail::P::Own, nullptr, nullptr, nullptr},
  {SGraphSheet, "SGraphSheet", Display | SLanguage | SObjectSource | ScriptComment, detail::M::Display, detail::C::Run, detail::P::Never, nullptr, nullptr, nullptr},
  {SMenuFunction, "SMenuFunction", SLanguage | SObjectSource | ScriptComment, detail::M::SFunction, detail::C::Run, detail::P::NotChecked, nullptr, nullptr, nullptr},
  {STextReport, "STextReport", Display | SLanguage | ZeltoDataChild | ScriptComment, detail::M::Display, detail::C::Run, detail::P::Never, nullptr, nullptr, nullptr},
  {Report5, "Report5", Display | ScriptComment, detail::M::Display, detail::C::Run, detail::P::Never, nullptr, nullptr, nullptr},
  {Report6, "Report6", Display | ScriptComment, detail::M::Display, detail::C::Run, detail::P::Never, nullptr, nullptr, nullptr},
  {DataEntryNoFile, "DataEntryNoFile", ScriptComment, detail::M::Entry, detail::C::Entry, detail::P::Never, nullptr, nullptr, nullptr},
  {Cleaning, "Cleaning", Preprocess | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "CleaningFrm", nullptr, nullptr},
  {Sampling, "Sampling", Preprocess | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "SampleForm", nullptr, nullptr},
  {Sort, "Sort", Preprocess | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "sortForm", nullptr, nullptr},
  {Filtering, "Filtering", Preprocess | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "FltrFrm", nullptr, nullptr},
  {KNearest, "KNearest", detail::Learner, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "kNNFrm", "kNN", "KNN"},
  {Association, "Association", Analyze | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "asscForm", nullptr, nullptr},
  {InteractiveRules, "InteractiveRules", Analyze | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "IntRuleFrm", nullptr, nullptr},
  {WebDiagram, "WebDiagram", Analyze | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, nullptr, nullptr, nullptr},
  {EditIcon17, "EditIcon17", 0, detail::M::Processing, detail::C::RunAndView, detail::P::Own, nullptr, nullptr, nullptr},
  {Merge, "Merge", Preprocess | Method | VariableInputs | AutoMatchOnConnect, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "MergeForm", nullptr, nullptr},
  {Summary, "Summary", Preprocess | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "SummaryForm", nullptr, nullptr},
  {SBrushSpin, "SBrushSpin", Display | SLanguage | ScriptComment, detail::M::Display, detail::C::Run, detail::P::Never, nullptr, nullptr, nullptr},
  {TableSelection, "TableSelection", DbFunction | ScriptComment, detail::M::Processing, detail::C::RunAndView, detail::P::OwnOnly, nullptr, nullptr, nullptr},
  {DatabaseOld22, "DatabaseOld22", Database, detail::M::Database, detail::C::Refused, detail::P::Own, nullptr, nullptr, nullptr},
  {EditIcon23, "EditIcon23", 0, detail::M::Processing, detail::C::RunAndView, detail::P::Own, nullptr, nullptr, nullptr},
  {FileDivide, "FileDivide", Preprocess | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "fileDivideFrm", nullptr, nullptr},
  {DataFolder, "DataFolder", Data, detail::M::Data, detail::C::Nothing, detail::P::Own, nullptr, nullptr, nullptr},
  {Optics, "Optics", Analyze | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "OPTICSFrm", nullptr, nullptr},
  {KMeans, "KMeans", Analyze | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "KMeansFrm", nullptr, nullptr},
  {Birch, "Birch", Analyze | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "BIRCHFrm", nullptr, nullptr},
  {NeuralNet, "NeuralNet", detail::Learner, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "NNetFrm", "Neural Network", "NNet"},
  {RbfNet, "RbfNet", detail::Learner, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "RBFNfrm", "Radial Basis Function Network", "RBFN"},
  {Prediction, "Prediction", Analyze | KeepsPreFile | VariableOutputs | VariableInputs | AutoMatchOnConnect, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "PredictFrm", nullptr, nullptr},
  // The decision tree has a routine of its own, not the method routine.
  {DecisionTree, "DecisionTree", detail::Learner & ~Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, nullptr, "Decision Tree", "Decision Tree"},
  {LoopOld, "LoopOld", ScriptComment, detail::M::Any, detail::C::RunAndView, detail::P::Own, nullptr, nullptr, nullptr},
  {Script, "Script", ScriptKind, detail::M::Script, detail::C::RunAndView, detail::P::NotChecked, "NodeSpecDefineForm", nullptr, nullptr},
  {SScript, "SScript", ScriptKind | SLanguage | SObjectSource, detail::M::Script, detail::C::RunAndView, detail::P::NotChecked, "NodeSpecDefineForm", nullptr, nullptr},
  {OptimisationModel, "OptimisationModel", VariableOutputs | VariableInputs | AutoMatchOnConnect | ZeltoDataChild | ScriptComment, detail::M::None, detail::C::RunAndView, detail::P::NotChecked, nullptr, nullptr, nullptr},
  {Spreadsheet, "Spreadsheet", VariableInputs | ScriptComment, detail::M::Display, detail::C::RunAndView, detail::P::NotChecked, nullptr, nullptr, nullptr},
  {Report38, "Report38", Display | VariableInputs | ZeltoDataChild | ScriptComment, detail::M::Display, detail::C::Run, detail::P::Never, nullptr, nullptr, nullptr},
  {AccessDb, "AccessDb", Data | Database, detail::M::Database, detail::C::Refused, detail::P::Own, nullptr, nullptr, nullptr},
  {DatabaseOld40, "DatabaseOld40", Database, detail::M::Database, detail::C::Refused, detail::P::Own, nullptr, nullptr, nullptr},
  {FeatureSelection, "FeatureSelection", Analyze | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "FeatureSelection", nullptr, nullptr},
  {Odbc, "Odbc", Data | Database, detail::M::Database, detail::C::Refused, detail::P::Own, nullptr, nullptr, nullptr},
  {Svm, "Svm", detail::Learner, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "SVMFrm", "SVM", "SVM"},
  {Graph, "Graph", Display | ScriptComment, detail::M::Display, detail::C::Run, detail::P::Never, nullptr, nullptr, nullptr},
  {SqlQuery, "SqlQuery", DbFunction | ScriptComment, detail::M::Processing, detail::C::RunAndView, detail::P::Own, nullptr, nullptr, nullptr},
  {ColumnRetype, "ColumnRetype", Preprocess | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "colRetypeFrm", nullptr, nullptr},
  {ModuleInput, "ModuleInput", ModuleKind | ScriptComment, detail::M::ModuleIO, detail::C::RunAndView, detail::P::Always, nullptr, nullptr, nullptr},
  {ModuleOutput, "ModuleOutput", ModuleKind | ZeltoDataChild | ScriptComment, detail::M::ModuleIO, detail::C::RunAndView, detail::P::NotChecked, nullptr, nullptr, nullptr},
  {Module, "Module", ModuleKind | ZeltoDataChild | ScriptComment, detail::M::Module, detail::C::RunAndView, detail::P::ModuleOutput, "ModuleParameterForm", nullptr, nullptr},
  {Grouping, "Grouping", Preprocess | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "frmGrouping", nullptr, nullptr},
  {Sequential, "Sequential", Analyze | Method, detail::M::Processing, detail::C::RunAndView, detail::P::Own, "SequentialFrm", nullptr, nullptr},
  {DataFile, "DataFile", Data, detail::M::Data, detail::C::TableView, detail::P::NotChecked, nullptr, nullptr, nullptr},
  {BinaryData, "BinaryData", Data, detail::M::Data, detail::C::TableView, detail::P::Own, nullptr, nullptr, nullptr},
  {AddOn64, "AddOn64", Analyze | AddOn | ScriptComment, detail::M::Processing, detail::C::RunAndView, detail::P::Own, nullptr, nullptr, nullptr},
  {AddOn65, "AddOn65", Analyze | AddOn | ScriptComment, detail::M::Processing, detail::C::RunAndView, detail::P::Own, nullptr, nullptr, nullptr},
  {Db2, "Db2", Data | Database, detail::M::Database, detail::C::Refused, detail::P::Own, nullptr, nullptr, nullptr},
  {DataModel, "DataModel", Data, detail::M::Data, detail::C::Refused, detail::P::Own, nullptr, nullptr, nullptr},
  {BatchRun, "BatchRun", VariableInputs | AutoMatchOnConnect, detail::M::Batch, detail::C::Refused, detail::P::FirstParent, nullptr, nullptr, nullptr},
  {RScript, "RScript", ScriptKind, detail::M::Script, detail::C::RunAndView, detail::P::NotChecked, "NodeSpecDefineForm", nullptr, nullptr},
  {Unknown, "Unknown", 0, detail::M::Any, detail::C::Refused, detail::P::Own, nullptr, nullptr, nullptr},
};
// clang-format on

namespace detail {
constexpr bool increasing() {
  for (std::size_t i = 1; i < sizeof(kKinds) / sizeof(kKinds[0]); ++i)
    if (kKinds[i - 1].code >= kKinds[i].code) return false;
  return true;
}
static_assert(increasing(), "kind codes are listed once, in increasing order");
}  // namespace detail

// The row of a kind code; nullptr for a code no kind has (7, 41-49, 62, ...),
// which old files may still hold.
constexpr const KindInfo* find(int32_t code) {
  for (const KindInfo& k : kKinds)
    if (k.code == code) return &k;
  return nullptr;
}

constexpr bool has(int32_t code, uint32_t trait) {
  const KindInfo* k = find(code);
  return k && (k->traits & trait) != 0;
}

constexpr bool isData(int32_t k) { return has(k, Data); }
constexpr bool isDatabase(int32_t k) { return has(k, Database); }
constexpr bool isDisplay(int32_t k) { return has(k, Display); }
constexpr bool isDbFunction(int32_t k) { return has(k, DbFunction); }
constexpr bool isPreprocess(int32_t k) { return has(k, Preprocess); }
constexpr bool isAnalyze(int32_t k) { return has(k, Analyze); }
// A learner that makes a model; the Prediction applies one and is not one.
constexpr bool makesModel(int32_t k) { return has(k, MakesModel); }
// Keeps its run parameters in "qelNode<key>.<output>.pre" (the learners and the Prediction).
constexpr bool keepsPreFile(int32_t k) { return has(k, KeepsPreFile); }
constexpr bool hasVariableOutputs(int32_t k) { return has(k, VariableOutputs); }
constexpr bool hasVariableInputs(int32_t k) { return has(k, VariableInputs); }
constexpr bool matchesOnConnect(int32_t k) { return has(k, AutoMatchOnConnect); }
constexpr bool isMethod(int32_t k) { return has(k, Method); }
constexpr bool isModuleKind(int32_t k) { return has(k, ModuleKind); }
constexpr bool isScriptKind(int32_t k) { return has(k, ScriptKind); }
constexpr bool isAddOnKind(int32_t k) { return has(k, AddOn); }
constexpr bool isSLanguage(int32_t k) { return has(k, SLanguage); }
constexpr bool makesSObjects(int32_t k) { return has(k, SObjectSource); }
constexpr bool mayFollowZeltoData(int32_t k) { return has(k, ZeltoDataChild); }
constexpr bool exportsCommentOnly(int32_t k) { return has(k, ScriptComment); }
// A kind whose exported script holds the parameters its node form wrote.
constexpr bool exportsFormParameters(int32_t k) { return isMethod(k) || k == Prediction; }

constexpr Menu menuOf(int32_t k) {
  const KindInfo* i = find(k);
  return i ? i->menu : Menu::Any;
}
constexpr DoubleClick doubleClickOf(int32_t k) {
  const KindInfo* i = find(k);
  return i ? i->doubleClick : DoubleClick::Refused;
}
constexpr Params paramsOf(int32_t k) {
  const KindInfo* i = find(k);
  return i ? i->params : Params::Own;
}
constexpr const char* formClassOf(int32_t k) {
  const KindInfo* i = find(k);
  return i ? i->formClass : nullptr;
}
// "kNN", "Neural Network", ... for a learner; nullptr for other kinds.
constexpr const char* modelNameOf(int32_t k) {
  const KindInfo* i = find(k);
  return i ? i->modelName : nullptr;
}
// "KNN", "NNet", ... as a model description names it; nullptr for other kinds.
constexpr const char* modelShortNameOf(int32_t k) {
  const KindInfo* i = find(k);
  return i ? i->modelShortName : nullptr;
}

}  // namespace nodekind
