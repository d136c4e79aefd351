// Kind predicates over every kind code, and the add-on refinements by ProgID.
#include <stdexcept>

#include "NodeTestSupport.h"
#include "model/AddOnObject.h"

namespace {

// One kind code with the letters of the predicates that must hold for it. A letter left out is
// checked too, as false: {69, "DMQ"} expects isData, isModel(1) and isPredictModel to hold and the
// database, display, function and variable-output predicates to fail.
struct KindRow {
  int32_t kind;
  const char* flags;  // D data, B database, R display, F db function, P preprocess,
                      // A analyze, M model, Q predict model, V variable outputs
};

// In these rows M and Q go together. Kind 65 has neither, because there it is the object name or
// the object's own answer that makes the node a model; the tests below cover both ways.
const KindRow kKinds[] = {
    {0, ""},     {1, "R"},    {2, "R"},    {3, ""},     {4, "R"},    {5, "R"},    {6, "R"},
    {8, ""},     {9, "P"},    {10, "P"},   {11, "P"},   {12, "P"},   {13, "AMQ"}, {14, "A"},
    {15, "A"},   {16, "A"},   {17, ""},    {18, "P"},   {19, "P"},   {20, "R"},   {21, "F"},
    {22, "B"},   {23, ""},    {24, "P"},   {25, "D"},   {26, "A"},   {27, "A"},   {28, "A"},
    {29, "AMQ"}, {30, "AMQ"}, {31, "AV"},  {32, "AMQ"}, {33, ""},    {34, ""},    {35, ""},
    {36, "V"},   {37, ""},    {38, "R"},   {39, "DB"},  {40, "B"},   {50, "A"},   {51, "DB"},
    {52, "AMQ"}, {53, "R"},   {54, "F"},   {55, "P"},   {56, ""},    {57, ""},    {58, ""},
    {59, "P"},   {60, "A"},   {61, "D"},   {63, "D"},   {64, "A"},   {65, "A"},   {68, "DB"},
    {69, "DMQ"}, {70, ""},    {71, ""},    {100, ""},
};

// An empty flag string contains no letter, so a row with "" expects false from all the lettered
// predicates.
bool has(const char* flags, char f) { return std::string(flags).find(f) != std::string::npos; }

// Add-on object that knows one model type, number 2, and answers "" for other numbers. It counts
// into an int owned by the test, so the count can still be read after the object is gone; that int
// has to outlive the object.
class ModelTypeObject : public AddOnObject {
 public:
  explicit ModelTypeObject(int* disconnections, bool fail = false) : disconnections_(disconnections), fail_(fail) {}
  std::string getModelType(int16_t i) override {
    if (fail_) throw std::runtime_error("member missing");
    return i == 2 ? "classifier" : "";
  }
  void disconnection() override { ++*disconnections_; }

 private:
  int* disconnections_;
  bool fail_;
};

}  // namespace

using KindTest = NodeFixture;

TEST_F(KindTest, EveryKindAnswersItsPredicates) {
  for (const KindRow& row : kKinds) {
    SCOPED_TRACE("kind " + std::to_string(row.kind));
    // A fresh node per row with just the kind code set: no layout is initialised and no parent is
    // linked, so the answers cannot depend on an earlier row.
    qelNode n;
    n.capType = row.kind;
    EXPECT_EQ(n.isData(), has(row.flags, 'D'));
    EXPECT_EQ(n.isDatabase(), has(row.flags, 'B'));
    EXPECT_EQ(n.isRepresent(), has(row.flags, 'R'));
    // Checked against the same letter as isRepresent, so the two predicates have to agree for each
    // kind in the table.
    EXPECT_EQ(n.isDisplayIcon(), has(row.flags, 'R'));
    EXPECT_EQ(n.isDBFunction(), has(row.flags, 'F'));
    EXPECT_EQ(n.isPreprocessFunction(), has(row.flags, 'P'));
    EXPECT_EQ(n.isAnalyzeFunction(), has(row.flags, 'A'));
    EXPECT_EQ(n.isModel(1), has(row.flags, 'M'));
    EXPECT_EQ(n.isPredictModel(), has(row.flags, 'Q'));
    EXPECT_EQ(n.isVariableNOutput(), has(row.flags, 'V'));
    // Has no letter of its own because it must hold for each listed kind, data and display kinds
    // included.
    EXPECT_TRUE(n.isFunction());
    // No object name: no add-on refinement holds.
    EXPECT_FALSE(n.isEnsembleModel() || n.isPerlTextProcIcon() || n.isExcelIcon() || n.isDataHandlerOrViewer() ||
                 n.isZeltoIcon() || n.isAddOnProcIcon() || n.isActiveXModel() || n.isZeltoDataNode());
  }
}

TEST_F(KindTest, AddOnRefinementsByObjectName) {
  // One bit per refinement, so that a row can expect several at once. The Perl interface object
  // expects Perl | Proc, 2 + 32 = 34, because its name also starts with "kbxAddOn".
  enum : unsigned { Ens = 1, Perl = 2, Excel = 4, Keeper = 8, Zelto = 16, Proc = 32, AxModel = 64 };
  struct Row {
    int32_t kind;
    const char* object;
    unsigned expected;
  };
  // Each refinement depends on name, letter case and mostly kind, and the rows vary one of these
  // at a time. The bare name "kbxAddOn" is refused while "kbxAddOnX" is accepted, so something
  // must follow the prefix.
  const Row rows[] = {
      {65, "MODELBLEND.clsStart", Ens},
      {65, "ModelBlend.clsStart", Ens},  // case ignored
      {64, "MODELBLEND.clsStart", 0},    // kind 65 only
      {64, "kbxAddOnPerlInterface.clsScriptStart", Perl | Proc},
      {61, "kbxAddOnPerlInterface.clsScriptStart", 0},
      {65, "SheetBridge.clsStart", Excel},
      {65, "sheetbridge.clsStart", 0},  // exact case
      {64, "DataKeeper.clsStartHandler", Keeper},
      {65, "DataKeeper.clsStartViewer", Keeper},
      {64, "DataKeeper.clsStartviewer", 0},
      {65, "ZeltoCsv.clsStart", Zelto},
      {65, "zeltoCsv.clsStart", 0},
      {61, "ZeltoCsv.clsStart", 0},
      {64, "Zelt", 0},
      {64, "kbxAddOn", 0},
      {64, "kbxAddOnX", Proc},
      {1, "kbxAddOnX", 0},
      {0, "LinkModel.clsStartPca", AxModel},  // kind not tested
      {29, "LinkModel.clsStartKPca", AxModel},
      {64, "LoneMargin.clsStart", AxModel},
      {64, "LinkModel.clsStartpca", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + " " + r.object);
    qelNode n;
    n.capType = r.kind;
    n.myIoMatchInfo->activeX_objectName = r.object;
    EXPECT_EQ(n.isEnsembleModel(), (r.expected & Ens) != 0);
    EXPECT_EQ(n.isPerlTextProcIcon(), (r.expected & Perl) != 0);
    EXPECT_EQ(n.isExcelIcon(), (r.expected & Excel) != 0);
    EXPECT_EQ(n.isDataHandlerOrViewer(), (r.expected & Keeper) != 0);
    EXPECT_EQ(n.isZeltoIcon(), (r.expected & Zelto) != 0);
    EXPECT_EQ(n.isAddOnProcIcon(), (r.expected & Proc) != 0);
    EXPECT_EQ(n.isActiveXModel(), (r.expected & AxModel) != 0);
    // An ensemble name turns kind 65, which has no model letter in the table above, into a model
    // and a predict model.
    if (r.expected & Ens) {
      EXPECT_TRUE(n.isPredictModel());
      EXPECT_TRUE(n.isModel(1));
    }
  }
}

// The ending is compared with its case, and the kind must fit as well. The last step puts the
// accepted path back before changing the kind, so the kind alone causes the refusal.
TEST_F(KindTest, ZeltoDataNodeNeedsLowerCaseDatOnADataNode) {
  qelNode n;
  n.capType = 61;
  n.pathName = "/d/sample.dat";
  EXPECT_TRUE(n.isZeltoDataNode());
  n.pathName = "/d/sample.DAT";
  EXPECT_FALSE(n.isZeltoDataNode());
  n.pathName = "/d/sample.dat";
  n.capType = 18;
  EXPECT_FALSE(n.isZeltoDataNode());
}

TEST_F(KindTest, AddOnModelTypeAsksTheObjectAndAlwaysDisconnects) {
  int created = 0, disconnections = 0;
  bool fail = false, none = false;
  // The flags are captured by reference, so setting fail or none later changes what the next call
  // gets. The count goes up before the null return, so a request that yields no object is counted
  // too.
  nodeServices().createActiveXObject = [&](qelNodeIOMatchInfo& info, const std::string& path) -> std::shared_ptr<AddOnObject> {
    EXPECT_EQ(path, "");
    ++created;
    if (none) return nullptr;
    return std::make_shared<ModelTypeObject>(&disconnections, fail);
  };
  qelNode n;
  n.capType = 65;
  n.myIoMatchInfo->activeX_objectName = "Some.clsStart";
  EXPECT_EQ(n.getActiveXModelType(2), "classifier");
  EXPECT_TRUE(n.isModel(2));
  EXPECT_FALSE(n.isModel(1));
  // The three questions above each made their own object and disconnected it; no answer is kept
  // between calls.
  EXPECT_EQ(created, 3);
  EXPECT_EQ(disconnections, 3);

  // An ensemble node is a model without asking, but the object is still made once.
  n.myIoMatchInfo->activeX_objectName = "MODELBLEND.clsStart";
  EXPECT_TRUE(n.isModel(1));
  EXPECT_EQ(created, 4);

  // A failing call or a missing object gives "" and no error.
  n.myIoMatchInfo->activeX_objectName = "Other.clsStart";
  fail = true;
  EXPECT_FALSE(n.isModel(2));
  EXPECT_EQ(disconnections, 4);  // no disconnection after an error
  none = true;
  EXPECT_EQ(n.getActiveXModelType(2), "");
  EXPECT_FALSE(n.isModel(2));

  // Other kinds never create an object.
  n.capType = 29;
  // Restarted at zero so that the check below shows no request at all. Kind 29 is a model by its
  // code, and it gives "" as its type although an object name is still set.
  created = 0;
  EXPECT_EQ(n.getActiveXModelType(2), "");
  EXPECT_TRUE(n.isModel(1));
  EXPECT_EQ(created, 0);
}
