#pragma once
// The library's message table (English texts looked up by number) and two
// small services of the learning runs: environment values and the text of
// the last system error.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvapi {

// Message numbers the classes raise.
enum MessageId : int {
  kMsgObjectCreateFailed = 102,   // "object %s create operation failed."
  kMsgCannotRemoveState = 104,
  kMsgArgumentTypeInvalid = 105,  // "argument type is invalid."
  kMsgDataSizeNotEqual = 106,
  kMsgQueryInterfaceFailed = 107, // "QueryInterface operation failed."
  kMsgNodeNameExists = 108,
  kMsgCannotWriteOutput = 109,    // "cannot write to output file."
  kMsgLinkExists = 110,
  kMsgNetworkHasCycle = 111,
  kMsgNotPositive = 112,          // "integer argument %s is need to be positive."
  kMsgNoSuchEnumValue = 113,      // "not existing value in enum type %s is specified."
  kMsgCannotOpenFile = 115,
  kMsgTargetColumnSize = 117,
  kMsgIndexOutOfBounds = 118,     // "index %s is out of bounds."
  kMsgDuplicateState = 119,
  kMsgNodeNotFound = 120,
  kMsgSaveFileNameEmpty = 121,
  kMsgNotProbability = 125,       // "value %s is not a probability."
};

// The raw text of id, or nullopt when the table has none.
std::optional<std::string> loadMessageText(int id);

// The text of id with its "%s" places filled by args in order; a place with
// no argument left is filled with nothing.  An id without text gives the id
// in decimal.  The result is built whole, however long the arguments.
std::string formatMessage(int id, std::initializer_list<std::string_view> args = {});
std::string formatMessage(int id, const std::vector<std::string>& args);

// The environment variable name with its %NAME% references expanded (an
// unset name in a reference stays as written); "" when name is unset.
std::string environmentValue(std::string_view name);

// The system's text for the last failure: a pending library-loading error
// when there is one, else the text of errno.
std::string systemErrorText();

}  // namespace cvapi
