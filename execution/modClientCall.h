#pragma once
// Shared by the files of the client module: one call of the SOAP client and
// the system-modal error box.
#include <string>

#include "platform/automation/Object.h"

namespace modClient::detail {

// Calls a server operation through the SOAP client; throws the call's error.
automation::Variant soapCall(const std::string& operation, automation::Args& args);
// The system-modal box; warning adds the warning icon (the transfers).
void errorBox(const std::string& text, bool warning);
std::string backslashForm(std::string path);
std::string slashForm(std::string path);

}  // namespace modClient::detail
