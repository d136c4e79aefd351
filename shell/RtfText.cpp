/*
 * Converts text to a one-font RTF document and back, in single passes over the characters. The
 * writer escapes what RTF treats as markup; the reader tracks brace depth to drop table groups and
 * formatting. After the round trip line ends are CRLF, whichever form went in.
 */
#include "shell/RtfText.h"

namespace shell {

QString plainToRtf(const QString& text) {
  QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0 MS PGothic;}}\\f0 ");
  QString t = text;
  // Folded first, so that a CRLF pair gives one \par, not two.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (QChar c : t) {
    ushort u = c.unicode();
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) out += QStringLiteral("\\par\n");
    else if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
      out += QLatin1Char('\\') + c;
    else if (c == QLatin1Char('\t')) out += QStringLiteral("\\tab ");
    else if (u > 127) out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
    else out += c;
  }
  out += QLatin1Char('}');
  return out;
}

QString rtfToPlain(const QString& rtf) {
  if (!rtf.startsWith(QStringLiteral("{\\rtf"))) return rtf;
  QString out;
  // skipDepth is the brace depth of the group being left out, -1 for none. It is not moved while
  // skipping, so nested groups end with the outermost.
  int depth = 0, skipDepth = -1;
  int ucSkip = 0;
  const int n = rtf.size();
  for (int i = 0; i < n; ++i) {
    QChar c = rtf[i];
    if (c == QLatin1Char('{')) {
      ++depth;
      continue;
    }
    if (c == QLatin1Char('}')) {
      if (depth == skipDepth) skipDepth = -1;
      --depth;
      continue;
    }
    bool skipping = skipDepth >= 0;
    if (c == QLatin1Char('\\') && i + 1 < n) {
      QChar d = rtf[i + 1];
      if (d == QLatin1Char('\\') || d == QLatin1Char('{') || d == QLatin1Char('}')) {
        if (!skipping) out += d;
        ++i;
        continue;
      }
      if (d == QLatin1Char('*')) {
        if (skipDepth < 0) skipDepth = depth;
        ++i;
        continue;
      }
      int j = i + 1;
      while (j < n && rtf[j].isLetter()) ++j;
      QString word = rtf.mid(i + 1, j - i - 1);
      int k = j;
      if (k < n && (rtf[k] == QLatin1Char('-') || rtf[k].isDigit())) {
        ++k;
        while (k < n && rtf[k].isDigit()) ++k;
      }
      QString num = rtf.mid(j, k - j);
      if (k < n && rtf[k] == QLatin1Char(' ')) ++k;
      // The loop's ++i then lands on k, past the word, its number and one delimiting space.
      i = k - 1;
      if (word == QLatin1String("fonttbl") || word == QLatin1String("colortbl") ||
          word == QLatin1String("stylesheet") || word == QLatin1String("info")) {
        if (skipDepth < 0) skipDepth = depth;
      } else if (!skipping) {
        if (word == QLatin1String("par") || word == QLatin1String("line"))
          out += QStringLiteral("\r\n");
        else if (word == QLatin1String("tab")) out += QLatin1Char('\t');
        else if (word == QLatin1String("u")) {
          out += QChar(static_cast<ushort>(static_cast<short>(num.toInt())));
          ucSkip = 1;
        }
      }
      continue;
    }
    if (skipping || c == QLatin1Char('\n') || c == QLatin1Char('\r')) continue;
    if (ucSkip > 0) {
      --ucSkip;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace shell
