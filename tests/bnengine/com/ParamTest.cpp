// The parameter objects, the learning-record hand-over and the classes made
// by ProgID.
#include <gtest/gtest.h>

#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/ParamLearning.h"
#include "bnengine/com/ParamLoopyBP.h"
#include "bnengine/com/ParamSmpM.h"
#include "bnengine/com/Registration.h"
#include "bnengine/learning/LearningRecord.h"
#include "platform/automation/Automation.h"

using namespace cvapi;
using automation::SafeArray;
using automation::Variant;

// Checks the objects that carry inference and learning settings: their defaults, the values they
// refuse and what a refusal leaves behind. Learning settings are then followed through
// learningRecordOf, which turns them into a bn::LearningRecord whose links and flags are
// comma-separated text. The last test makes the classes by ProgID and drives them by member name,
// where a failing HRESULT arrives as a thrown automation::Error instead of a return value.
TEST(InferenceParams, DefaultsAndRefusedValues) {
  CParamSmpM smpm;
  CParamLoopyBP bp;
  int32_t approx = -1, value = -1, type = -1;
  smpm.get_ApproxType(&approx);
  smpm.get_Value(&value);
  EXPECT_EQ(approx, 0);
  EXPECT_EQ(value, 3);
  bp.get_BPType(&type);
  bp.get_ApproxType(&approx);
  bp.get_Value(&value);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(approx, 0);
  EXPECT_EQ(value, 3);

  // Both classes are reached through ApproxParam, so one table can hold cases for either; the
  // lambdas below capture nothing and therefore convert to the plain function pointer.
  struct Put {
    const char* what;
    ApproxParam* object;
    HRESULT (*put)(ApproxParam*, int32_t);
    int32_t value;
    const char* error;  // nullptr: stored
    const char* source;
  };
  auto putApprox = [](ApproxParam* p, int32_t v) { return p->put_ApproxType(v); };
  auto putValue = [](ApproxParam* p, int32_t v) { return p->put_Value(v); };
  // The downcast is valid only for the bp object, so a case using putBP must name &bp.
  auto putBP = [](ApproxParam* p, int32_t v) { return static_cast<CParamLoopyBP*>(p)->put_BPType(v); };
  // Reads all settings into one tuple, so a refused put can be shown to change none of them. The
  // type exists only on bp and stays 0 for smpm.
  auto getAll = [&](ApproxParam* p) {
    int32_t a, v, t = 0;
    p->get_ApproxType(&a);
    p->get_Value(&v);
    if (p == &bp) bp.get_BPType(&t);
    return std::tuple(a, v, t);
  };
  // The cases share two objects and run in order. Each value that is taken must differ from the
  // one stored at that moment, as the loop expects a change: smpm goes from 3 to 1, for example,
  // and bp from 3 to 100000.
  const Put puts[] = {
      {"smpm value 0", &smpm, putValue, 0, "integer argument 0 is need to be positive.", "CVAPI.ParamSmpM.1"},
      {"smpm value -7", &smpm, putValue, -7, "integer argument -7 is need to be positive.", "CVAPI.ParamSmpM.1"},
      {"smpm approx 2", &smpm, putApprox, 2, "not existing value in enum type eInferenceApproxType is specified.",
       "CVAPI.ParamSmpM.1"},
      {"bp approx 2", &bp, putApprox, 2, "not existing value in enum type eInferenceApproxType is specified.",
       "CVAPI.ParamLoopyBP.1"},
      {"bp approx -1", &bp, putApprox, -1, "not existing value in enum type eInferenceApproxType is specified.",
       "CVAPI.ParamLoopyBP.1"},
      {"bp type 2", &bp, putBP, 2, "not existing value in enum type eInferenceBPType is specified.",
       "CVAPI.ParamLoopyBP.1"},
      {"bp value 0", &bp, putValue, 0, "integer argument 0 is need to be positive.", "CVAPI.ParamLoopyBP.1"},
      {"smpm value 1", &smpm, putValue, 1, nullptr, nullptr},
      {"smpm approx 1", &smpm, putApprox, 1, nullptr, nullptr},
      {"bp type 1", &bp, putBP, 1, nullptr, nullptr},
      {"bp value 100000", &bp, putValue, 100000, nullptr, nullptr},
  };
  for (const Put& p : puts) {
    SCOPED_TRACE(p.what);
    auto before = getAll(p.object);
    HRESULT hr = p.put(p.object, p.value);
    // Takes the error away, so that a later successful case does not find it and fail.
    std::optional<ErrorInfo> info = takeErrorInfo();
    if (p.error) {
      EXPECT_EQ(hr, E_INVALIDARG);
      ASSERT_TRUE(info.has_value());
      EXPECT_EQ(info->description, p.error);
      // The source is the versioned ProgID of the object's own class, even though the call went
      // through the shared base.
      EXPECT_EQ(info->source, p.source);
      EXPECT_EQ(getAll(p.object), before);
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_FALSE(info.has_value());
      EXPECT_NE(getAll(p.object), before);
    }
  }
}

TEST(ParamLearning, Defaults) {
  CParamLearning p;
  int32_t criterion = -1, measure = -1;
  double threshold = -1, qm = -1;
  SafeArray flags(5);
  p.get_InfoCriterion(&criterion);
  p.get_InfoThreshold(&threshold);
  p.get_QualityMeasure(&measure);
  p.get_QMThreshold(&qm);
  p.get_TargetColumn(&flags);
  EXPECT_EQ(criterion, 0);
  EXPECT_EQ(threshold, 1.0);
  EXPECT_EQ(measure, 2);
  EXPECT_EQ(qm, 0.0);
  EXPECT_EQ(flags.size(), 0u);
  // Each getter must give a collection of its own; if two settings shared one, links added to the
  // first would turn up in the second.
  std::shared_ptr<CAttributeCollection> a, b, c;
  p.get_ProhibitionLink(&a);
  p.get_NeccessaryLink(&b);
  p.get_ParentsMaxSize(&c);
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a != b && b != c && a != c);
  EXPECT_TRUE(a->items().empty() && b->items().empty() && c->items().empty());

  // Stored without a range test, unlike the enum values of the inference parameters.
  EXPECT_EQ(p.put_QualityMeasure(7), S_OK);
  p.get_QualityMeasure(&measure);
  EXPECT_EQ(measure, 7);
}

TEST(ParamLearning, TargetColumnTakesBooleansOnly) {
  auto p = std::make_shared<CParamLearning>();
  // The array goes in with lower bound 1 and comes back with 0; only the order of the flags is
  // kept.
  ASSERT_EQ(p->put_TargetColumn(SafeArray(1, {true, false, true})), S_OK);
  SafeArray flags;
  ASSERT_EQ(p->get_TargetColumn(&flags), S_OK);
  EXPECT_EQ(flags.lbound(), 0);
  ASSERT_EQ(flags.size(), 3u);
  // An automation Boolean reads as -1 for true and 0 for false.
  EXPECT_EQ(flags.at(0).toLong(), -1);
  EXPECT_EQ(flags.at(1).toLong(), 0);
  EXPECT_EQ(flags.at(2).toLong(), -1);
  EXPECT_EQ(flags.at(0).type(), automation::VarType::Bool);

  // Numbers are refused even where they equal the Boolean values, as is an array with a single
  // string among its flags. A lone Boolean, a text and an empty variant fail because they are no
  // arrays. None of these refusals sets error information.
  const Variant refused[] = {
      SafeArray(0, {int16_t{-1}, int16_t{0}}), SafeArray(0, {true, "False"}), Variant(true), Variant("1,0"),
      Variant()};
  for (const Variant& v : refused) {
    EXPECT_EQ(p->put_TargetColumn(v), E_INVALIDARG);
    EXPECT_FALSE(takeErrorInfo().has_value());
  }
  p->get_TargetColumn(&flags);
  EXPECT_EQ(flags.size(), 3u);

  bn::LearningRecord record;
  ASSERT_EQ(learningRecordOf(p, record), S_OK);
  // The record writes true as 1, not as the -1 that the automation value gives.
  EXPECT_EQ(record.targetColumns, "1,0,1");
}

TEST(ParamLearning, RecordCarriesEverySetting) {
  auto p = std::make_shared<CParamLearning>();
  p->put_InfoCriterion(1);
  p->put_InfoThreshold(0.25);
  p->put_QualityMeasure(0);
  p->put_QMThreshold(-3.5);
  auto link = [](const char* k, const char* v) {
    auto a = std::make_shared<CAttribute>();
    a->Init(k, v);
    return a;
  };
  std::shared_ptr<CAttributeCollection> prohibited;
  p->get_ProhibitionLink(&prohibited);
  // The getter hands out the stored collection itself, so adding to it changes the setting without
  // a put call.
  prohibited->Add(link("A", "B"));  // filled in place
  // Text outside ASCII must reach the record unchanged.
  prohibited->Add(link("雨", "芝生"));
  std::shared_ptr<CAttributeCollection> same;
  p->get_ProhibitionLink(&same);
  EXPECT_EQ(same, prohibited);

  auto necessary = std::make_shared<CAttributeCollection>();
  // Key and value end up as one record item joined by a comma, "C,D" here.
  necessary->Add(link("C", "D"));
  EXPECT_EQ(p->put_NeccessaryLink(necessary), S_OK);
  EXPECT_EQ(p->put_ParentsMaxSize(nullptr), E_INVALIDARG);  // refused, the old one kept
  std::shared_ptr<CAttributeCollection> sizes;
  p->get_ParentsMaxSize(&sizes);
  ASSERT_NE(sizes, nullptr);
  // Added to the collection that outlived the refused null, and found again in the record as
  // "D,2".
  sizes->Add(link("D", "2"));

  bn::LearningRecord record;
  ASSERT_EQ(learningRecordOf(p, record), S_OK);
  EXPECT_EQ(record.targetColumns, "");
  EXPECT_EQ(record.infoCriterion, 1);
  EXPECT_EQ(record.infoThreshold, 0.25);
  EXPECT_EQ(record.qualityMeasure, 0);
  EXPECT_EQ(record.qmThreshold, -3.5);
  EXPECT_EQ(record.prohibition, (std::vector<std::string>{"A,B", "雨,芝生"}));
  EXPECT_EQ(record.necessary, (std::vector<std::string>{"C,D"}));
  EXPECT_EQ(record.parentsnum, (std::vector<std::string>{"D,2"}));

  // An item that cannot be read ends the hand-over; what came before stays.
  necessary->Add(nullptr);
  // The lists are filled in the order prohibition, necessary, parentsnum. The null item stops the
  // second one after "C,D", so parentsnum stays empty although "D,2" is set. It also shows that
  // put_NeccessaryLink kept the caller's collection rather than a copy, as the null was added
  // after the put.
  bn::LearningRecord partial;
  EXPECT_EQ(learningRecordOf(p, partial), E_INVALIDARG);
  EXPECT_EQ(partial.prohibition.size(), 2u);
  EXPECT_EQ(partial.necessary, (std::vector<std::string>{"C,D"}));
  EXPECT_TRUE(partial.parentsnum.empty());
}

TEST(ParamLearning, InnerObjIsOutOfClientsReach) {
  auto p = std::make_shared<CParamLearning>();
  // A recognisable value, to show that the refused call does not write to its output argument.
  int32_t place = 42;
  EXPECT_EQ(p->get_InnerObj(&place), E_INVALIDARG);
  EXPECT_EQ(place, 42);
  EXPECT_EQ(takeErrorInfo()->description, "argument type is invalid.");

  // The same refusal by member name: the HRESULT and description become a thrown error, and the
  // argument is again left alone.
  automation::Args args{int32_t{42}};
  try {
    p->invoke("InnerObj", automation::CallKind::PropertyGet, args);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), E_INVALIDARG);
    EXPECT_STREQ(e.what(), "argument type is invalid.");
  }
  EXPECT_EQ(args[0].toLong(), 42);

  // Only a ParamLearning of this library gives a record.
  bn::LearningRecord record;
  // An object of another class and a null pointer are both refused with a code, so callers need
  // not check the class first.
  EXPECT_EQ(learningRecordOf(std::make_shared<CParamSmpM>(), record), E_INVALIDARG);
  EXPECT_EQ(learningRecordOf(nullptr, record), E_INVALIDARG);
}

TEST(Registration, CreatableClassesByProgIdAndLateBoundCalls) {
  // Must run before the createObject calls, which find classes by their registered ProgID.
  registerClasses();
  // Names work with and without the version suffix, and the lower-case entry shows that case does
  // not matter.
  for (const char* id : {"CVAPI.Attribute", "CVAPI.Attribute.1", "CVAPI.AttributeCollection",
                         "CVAPI.AttributeCollection.1", "CVAPI.ParamSmpM", "cvapi.paramsmpm.1",
                         "CVAPI.ParamLoopyBP", "CVAPI.ParamLoopyBP.1", "CVAPI.ParamLearning",
                         "CVAPI.ParamLearning.1"})
    EXPECT_NE(automation::createObject(id), nullptr) << id;
  // Node collections cannot be made by clients; the request gives null and does not throw.
  EXPECT_EQ(automation::createObject("CVAPI.NodeCollection"), nullptr);
  EXPECT_EQ(automation::createObject("CVAPI.NodeCollection.1"), nullptr);

  automation::ObjectPtr smpm = automation::createObject("CVAPI.ParamSmpM");
  ASSERT_NE(std::dynamic_pointer_cast<CParamSmpM>(smpm), nullptr);
  // A 16-bit integer is converted to the property's 32-bit type, and the read below finds the
  // member under a lower-case name.
  automation::put(smpm, "Value", int16_t{10});
  EXPECT_EQ(automation::get(smpm, "value").toLong(), 10);
  try {
    automation::put(smpm, "Value", 0);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    // This is E_INVALIDARG, 0x80070057, read as a signed 32-bit number.
    EXPECT_EQ(e.number(), -2147024809);
    EXPECT_STREQ(e.what(), "integer argument 0 is need to be positive.");
  }
  // The refused 0 left the earlier 10 in place.
  EXPECT_EQ(automation::get(smpm, "Value").toLong(), 10);

  automation::ObjectPtr learning = automation::createObject("CVAPI.ParamLearning.1");
  automation::put(learning, "TargetColumn", SafeArray(0, {false, true}));
  SafeArray flags = automation::get(learning, "TargetColumn").array();
  EXPECT_EQ(flags.at(1).toLong(), -1);
  try {
    // An integer inside the array is refused by the late-bound route too, so "0,1" from the
    // earlier put is what the record shows at the end.
    automation::put(learning, "TargetColumn", SafeArray(0, std::vector<Variant>{int32_t{1}}));
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), E_INVALIDARG);
  }
  // The collection fetched by name is the stored one as well: the link added through it reaches
  // the record as "A,B" without being put back.
  automation::ObjectPtr links = automation::get(learning, "ProhibitionLink").toObject();
  automation::ObjectPtr a = automation::createObject("CVAPI.Attribute");
  automation::call(a, "Init", {"A", "B"});
  automation::call(links, "Add", {Variant(a)});
  bn::LearningRecord record;
  ASSERT_EQ(learningRecordOf(learning, record), S_OK);
  EXPECT_EQ(record.prohibition, (std::vector<std::string>{"A,B"}));
  EXPECT_EQ(record.targetColumns, "0,1");
}
