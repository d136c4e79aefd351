#pragma once
// Rich-text (RTF) documents, as the message and report windows and the memos
// save and load their text: plain text both ways, and formatted text (face,
// size, bold, italic, underline, strike-through, colour) both ways.
#include <QString>

class QTextDocument;

namespace shell {

// Lines become \par, other characters above 127 \uN escapes.
QString plainToRtf(const QString& text);
// The text of an RTF document, lines ended by CR LF (see rtfToDocument).
// A text that is not RTF is given back unchanged.
QString rtfToPlain(const QString& rtf);

// The document's text with the character formats of its runs.
QString documentToRtf(const QTextDocument& doc);
// Replaces the document's content with the RTF document's text and formats;
// a text that is not RTF becomes plain text.  Characters written as \'hh
// bytes are taken as CP932, the code page of the files of the Windows
// system.
void rtfToDocument(const QString& rtf, QTextDocument& doc);

}  // namespace shell
