/*
 * Turns the bytes of a model file into UTF-8 text with plain line feeds and back, carrying
 * encoding and line-end form along in ModelText so that writing can undo what reading did.
 */
#include "system/ZeltoModelFile.h"

#include "platform/Encoding.h"
#include "platform/Paths.h"

namespace zeltomodel {
namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so turning "\n" into "\r\n" does not find the
  // same line feed again and loop forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::optional<ModelText> readModelFile(const std::string& path) {
  if (!platform::fileExists(path)) return std::nullopt;
  std::optional<std::string> bytes = platform::readFileBytes(path);
  if (!bytes) return std::nullopt;
  ModelText text;
  text.cp932 = !platform::isValidUtf8(*bytes);
  std::string body = text.cp932 ? platform::cp932ToUtf8(*bytes) : *bytes;
  if (body.find("\r\n") != std::string::npos) {
    text.lineEnd = "\r\n";
    body = replaceAll(body, "\r\n", "\n");
  }
  // the line end that writing added
  if (!body.empty() && body.back() == '\n') body.pop_back();
  text.body = std::move(body);
  return text;
}

bool writeModelFile(const std::string& path, const ModelText& text) {
  std::string bytes = text.body + "\n";
  // Line ends are put in while the text is still UTF-8, before the conversion to cp932.
  if (text.lineEnd != "\n") bytes = replaceAll(bytes, "\n", text.lineEnd);
  if (text.cp932) bytes = platform::utf8ToCp932(bytes);
  return platform::writeFileBytes(path, bytes);
}

}  // namespace zeltomodel
