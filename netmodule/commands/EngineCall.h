#pragma once
// Calls into the engine's automation classes.  Their typed members return a
// result code and leave error information on the thread; the module turns a
// failed result into EngineError (modCVError.h) carrying that code, the
// engine's description and its source, as a client of the engine sees it.
#include <string>
#include <vector>

#include "bnengine/com/ComTypes.h"

namespace cvmodule {

// Nothing for S_OK (any error information left by the call is dropped, so
// it never describes a later failure).  S_FALSE with a description is the
// engine's notice on a result it still gave (heavy evidence, a chain that
// may not mix): its Japanese text is logged as a warning and kept until
// takeEngineNotices.  For a failure,
// throws EngineError with hr, and the description and source of the
// thread's error information, which is taken ("Automation error" and an
// empty source when the engine set none).
// The refusals of the learning library's data are given in the module's own
// words (its string table, the workbench's CSV texts), the engine's text
// going to the log.
void checkHr(cvapi::HRESULT hr);

// The notices checkHr kept since the last call, oldest first.
std::vector<std::string> takeEngineNotices();

// The module's text for an engine description: the Japanese text of a
// refusal of the learning library, else the description as it is.
std::string moduleTextOfEngine(const std::string& text);

}  // namespace cvmodule
