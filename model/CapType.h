#pragma once
// Node kind codes (the capType of a node) and the kind groups that callers
// test by code.  No other numbering of node kinds exists in the system.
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

constexpr bool isModuleKind(int32_t k) { return k == ModuleInput || k == ModuleOutput || k == Module; }
constexpr bool isScriptKind(int32_t k) { return k == Script || k == SScript || k == RScript; }
constexpr bool isAddOnKind(int32_t k) { return k == AddOn64 || k == AddOn65; }

}  // namespace nodekind
