#pragma once
// One key/value text attribute (coclass Attribute).  Both texts are empty
// from creation on.  Text is UTF-8, the ANSI code page of this platform, so
// every character is kept as given.
#include <string>
#include <string_view>

#include "bnengine/com/ComObject.h"

namespace cvapi {

class CAttribute : public ComObject {
 public:
  CAttribute();

  HRESULT get_Key(std::string* key) const;
  HRESULT put_Key(std::string_view key);
  HRESULT get_Value(std::string* value) const;
  HRESULT put_Value(std::string_view value);
  HRESULT Init(std::string_view key, std::string_view value);

  // The stored texts, for the library's own readers.
  const std::string& key() const { return key_; }
  const std::string& value() const { return value_; }

 private:
  std::string value_;
  std::string key_;
};

}  // namespace cvapi
