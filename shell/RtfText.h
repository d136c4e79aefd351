#pragma once
// Plain text to and from a minimal rich-text (RTF) document, as the message
// and report windows save and load their text.
#include <QString>

namespace shell {

// Lines become \par, other characters above 127 \uN escapes.
QString plainToRtf(const QString& text);
// The text of an RTF document: control words dropped except \par, \line,
// \tab and \uN; groups of destinations (\fonttbl, \colortbl, \*) skipped.
// A text that is not RTF is given back unchanged.
QString rtfToPlain(const QString& rtf);

}  // namespace shell
