/*
 * Reads and edits link constraints directly in the parameter object's collections, with no copy to
 * write back. A link is an attribute whose key is the start column and whose value is the end
 * column; in the maximum-parents collection the key is a column and the value its limit as text.
 * setConstraint does not check column names, so pruneLinks has to run when the set of columns
 * shrinks.
 */
#include "netmodule/nodes/LearningLinks.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "bnengine/com/ParamLearning.h"

namespace netnodes::links {
namespace {

using Collection = std::shared_ptr<cvapi::CAttributeCollection>;

// Direction counts: a link from A to B does not match one from B to A. Empty entries are passed
// over.
bool holds(const Collection& links, const std::string& key, const std::string& value) {
  return std::any_of(links->items().begin(), links->items().end(),
                     [&](const auto& a) { return a && a->key() == key && a->value() == value; });
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void prune(const Collection& links, const std::vector<std::string>& names) {
  // Remove takes a position counted from 1, and the walk runs backwards so that a removal shifts
  // only entries already checked. Going forwards, removing entry 2 of 3 would move the third into
  // its place and skip it.
  for (int32_t i = static_cast<int32_t>(links->items().size()); i >= 1; --i) {
    const auto& a = links->items()[static_cast<size_t>(i - 1)];
    // Entries at higher positions may already have been removed when this throws.
    if (!a) throw std::runtime_error("リンクの指定に空の項目があります");
    if (contains(names, a->key()) && contains(names, a->value())) continue;
    if (links->Remove(automation::Variant(i)) != cvapi::S_OK) throw std::runtime_error("リンクの指定を削除できません");
  }
}

}  // namespace

Collection requiredLinks(const cvapi::CParamLearning& p) {
  Collection c;
  p.get_NeccessaryLink(&c);
  return c;
}

Collection forbiddenLinks(const cvapi::CParamLearning& p) {
  Collection c;
  p.get_ProhibitionLink(&c);
  return c;
}

Collection parentsMaxima(const cvapi::CParamLearning& p) {
  Collection c;
  p.get_ParentsMaxSize(&c);
  return c;
}

std::shared_ptr<cvapi::CAttribute> makeAttribute(const std::string& key, const std::string& value) {
  auto a = std::make_shared<cvapi::CAttribute>();
  a->Init(key, value);
  return a;
}

std::string constraintOf(const cvapi::CParamLearning& param, const std::string& from, const std::string& to) {
  // The required links are asked first, so they win if a link is in both collections.
  if (holds(requiredLinks(param), from, to)) return kRequired;
  if (holds(forbiddenLinks(param), from, to)) return kForbidden;
  return "";
}

void setConstraint(cvapi::CParamLearning& param, const std::string& from, const std::string& to,
                   const std::string& constraint) {
  const auto link = makeAttribute(from, to);
  // The link is a newly made object, so removal depends on Remove matching key and value rather
  // than identity. The results are ignored because a free link is in neither collection. Clearing
  // both first keeps a link from being required and forbidden at once.
  requiredLinks(param)->Remove(automation::Variant(automation::ObjectPtr(link)));
  forbiddenLinks(param)->Remove(automation::Variant(automation::ObjectPtr(link)));
  // Any other text, such as the "" that constraintOf returns, leaves the link free.
  if (constraint == kRequired) requiredLinks(param)->Add(link);
  else if (constraint == kForbidden) forbiddenLinks(param)->Add(link);
}

void pruneLinks(cvapi::CParamLearning& param, const std::vector<std::string>& names) {
  prune(requiredLinks(param), names);
  prune(forbiddenLinks(param), names);
}

void setParentsMax(cvapi::CParamLearning& param, const std::vector<std::string>& names, const std::string& text) {
  const Collection sizes = parentsMaxima(param);
  // Clearing first also drops the entries of columns that are no longer in names.
  sizes->Clear();
  for (const std::string& name : names) sizes->Add(makeAttribute(name, text));
}

std::vector<std::string> parentsMaxKeys(const cvapi::CParamLearning& param) {
  std::vector<std::string> keys;
  for (const auto& a : parentsMaxima(param)->items())
    if (a) keys.push_back(a->key());
  return keys;
}

bool firstParentsMax(const cvapi::CParamLearning& param, std::string& value) {
  const Collection sizes = parentsMaxima(param);
  // On false, value is left untouched. The first entry can speak for all because setParentsMax
  // gives every column the same text.
  if (sizes->items().empty() || !sizes->items().front()) return false;
  value = sizes->items().front()->value();
  return true;
}

int requiredLinksInto(const cvapi::CParamLearning& param, const std::string& to) {
  // The pointer returned here is a temporary; the reference stays valid because param itself holds
  // the collection.
  const auto& items = requiredLinks(param)->items();
  return static_cast<int>(std::count_if(items.begin(), items.end(), [&](const auto& a) { return a && a->value() == to; }));
}

}  // namespace netnodes::links
