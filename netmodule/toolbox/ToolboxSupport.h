#pragma once
// Inner helpers of the toolbox: engine calls that throw on failure, and the
// text files the toolbox writes and reads.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bnengine/com/ComTypes.h"

namespace cvapi {
class AttributeOwner;
class CNetwork;
class CNode;
class CNodeCollection;
}  // namespace cvapi

namespace cvmodule::toolbox {

// A failed engine result becomes an automation::Error numbered with it and
// described by the engine's error information.
void checked(cvapi::HRESULT hr);

std::vector<std::shared_ptr<cvapi::CNode>> nodesOf(cvapi::CNetwork& network);
std::vector<std::shared_ptr<cvapi::CNode>> nodesOf(cvapi::CNodeCollection& nodes);
std::vector<std::shared_ptr<cvapi::CNode>> parentsOf(cvapi::CNode& node);
std::string nameOf(const cvapi::CNode& node);
int32_t stateCount(const cvapi::CNode& node);
std::string stateLabel(const cvapi::CNode& node, int32_t index);
// The owner's attributes in its order, key and value.
std::vector<std::pair<std::string, std::string>> attributesOf(cvapi::AttributeOwner& owner);

// Collects lines, each ended by CR LF.
class TextLines {
 public:
  // One print: the text and a line end.
  TextLines& print(const std::string& text) {
    text_ += text;
    text_ += "\r\n";
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Application error 3: "<name>には使用できない文字が含まれています".
[[noreturn]] void refuseName(const std::string& name);

// Replaces the file by the text; throws when it cannot be written.
void writeText(const std::string& path, const std::string& text);
// The file's lines (at most `most`) without their CR LF or LF; throws when
// it cannot be read.
std::vector<std::string> readLines(const std::string& path, size_t most = SIZE_MAX);
// Removes the file when it exists; errors ignored.
void removeFile(const std::string& path);

}  // namespace cvmodule::toolbox
