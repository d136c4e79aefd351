#pragma once
// The link constraints and maximum parents of a structure-learning parameter
// object as the structure-learning dialog edits them: a link from one column
// to another is required, forbidden or free, and every selected column gets
// the same maximum number of parents.  No windows here.
#include <memory>
#include <string>
#include <vector>

namespace cvapi {
class CAttribute;
class CAttributeCollection;
class CParamLearning;
}  // namespace cvapi

namespace netnodes::links {

inline constexpr const char* kRequired = "必須";
inline constexpr const char* kForbidden = "禁止";

// The parameter's own collections, filled in place.
std::shared_ptr<cvapi::CAttributeCollection> requiredLinks(const cvapi::CParamLearning& param);
std::shared_ptr<cvapi::CAttributeCollection> forbiddenLinks(const cvapi::CParamLearning& param);
std::shared_ptr<cvapi::CAttributeCollection> parentsMaxima(const cvapi::CParamLearning& param);
// A new attribute holding the key and the value.
std::shared_ptr<cvapi::CAttribute> makeAttribute(const std::string& key, const std::string& value);

// "必須" when the required links hold (from, to), else "禁止" when the
// forbidden ones do, else "".
std::string constraintOf(const cvapi::CParamLearning& param, const std::string& from, const std::string& to);
// Removes (from, to) from both link collections, then adds it to the
// required links for "必須", to the forbidden ones for "禁止".
void setConstraint(cvapi::CParamLearning& param, const std::string& from, const std::string& to,
                   const std::string& constraint);
// Drops from both link collections every link with an end outside names.
void pruneLinks(cvapi::CParamLearning& param, const std::vector<std::string>& names);
// The maximum parents: one entry per name, in order, all holding text.
void setParentsMax(cvapi::CParamLearning& param, const std::vector<std::string>& names, const std::string& text);
// The keys of the maximum-parents entries.
std::vector<std::string> parentsMaxKeys(const cvapi::CParamLearning& param);
// The value of the first maximum-parents entry; false when there is none.
bool firstParentsMax(const cvapi::CParamLearning& param, std::string& value);
// How many required links end at the column.
int requiredLinksInto(const cvapi::CParamLearning& param, const std::string& to);

}  // namespace netnodes::links
