/*
 * Converts between RTF and plain text or a QTextDocument, for the part of RTF that carries
 * characters, fonts, sizes, basic styles and colours. Writing builds the string directly:
 * plainToRtf uses one fixed font, while documentToRtf gathers font and colour tables from the
 * document's fragments. Reading goes through RtfReader, which walks the characters once, keeps the
 * formatting state on a stack of groups and inserts finished runs into the document. rtfToPlain
 * reads through a temporary document, so controls are interpreted the same way on both reading
 * paths.
 */
#include "commonui/RtfText.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/Encoding.h"

namespace shell {

namespace {

QString escapeText(const QString& text) {
  QString out;
  for (QChar c : text) {
    const ushort u = c.unicode();
    if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) out += QLatin1Char('\\') + c;
    else if (c == QLatin1Char('\t')) out += QStringLiteral("\\tab ");
    else if (c == QChar::LineSeparator) out += QStringLiteral("\\line ");
    else if (u > 127) out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
    else out += c;
  }
  return out;
}

// The state a group carries in the reader.
struct CharState {
  int font = 0;
  // Sizes are in half points, so 24 is 12 points.
  int halfPoints = 24;
  bool bold = false, italic = false, underline = false, strike = false;
  int color = 0;
  int ucSkip = 1;
  // Where the group's characters go: into the document, into one of the tables, or nowhere.
  enum Dest { text, fontTable, colorTable, skip } dest = text;
};

// A single-use reader that refers to the caller's string without copying it, so the string has to
// live until run returns. Characters pass through up to two buffers: bytes_ for undecoded bytes,
// then pending_ for decoded text awaiting insertion. They must be flushed in that order before the
// state changes, or text would take on the formatting that follows it.
class RtfReader {
 public:
  RtfReader(const QString& rtf, QTextDocument& doc) : rtf_(rtf), cursor_(&doc) {}

  void run() {
    const int n = rtf_.size();
    for (int i = 0; i < n; ++i) {
      const QChar c = rtf_[i];
      if (c == QLatin1Char('{')) {
        flushBytes();
        flushText();
        // The inner group starts with a copy of the current state; the closing brace brings the
        // saved one back.
        stack_.push_back(st_);
        continue;
      }
      if (c == QLatin1Char('}')) {
        flushBytes();
        flushText();
        endGroup();
        continue;
      }
      if (c == QLatin1Char('\\') && i + 1 < n) {
        // controlWord returns the last character it used, and the loop's increment then steps past
        // it.
        i = controlWord(i);
        continue;
      }
      // Raw line breaks in RTF are layout of the source, not text, and they do not count as
      // fallback characters either.
      if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) continue;
      if (skipChars_ > 0) {
        --skipChars_;
        continue;
      }
      // Bytes collected earlier come before this character, so they are decoded first to keep the
      // order.
      flushBytes();
      put(QString(c));
    }
    flushBytes();
    flushText();
  }

 private:
  // Reads the control at i; gives the index of its last character.
  int controlWord(int i) {
    const int n = rtf_.size();
    const QChar d = rtf_[i + 1];
    if (d == QLatin1Char('\\') || d == QLatin1Char('{') || d == QLatin1Char('}')) {
      flushBytes();
      put(QString(d));
      return i + 1;
    }
    if (d == QLatin1Char('*')) {
      st_.dest = CharState::skip;
      return i + 1;
    }
    if (d == QLatin1Char('\'')) {
      // The bytes are collected rather than decoded singly, because a CP932 character can take
      // two: \'82\'a0 together is one character.
      const int byte = rtf_.mid(i + 2, 2).toInt(nullptr, 16);
      if (skipChars_ > 0) --skipChars_;
      else bytes_.push_back(static_cast<char>(byte));
      return std::min(i + 3, n - 1);
    }
    if (!d.isLetter()) return i + 1;  // \~, \-, \_ and the like: dropped
    int j = i + 1;
    while (j < n && rtf_[j].isLetter()) ++j;
    const QString word = rtf_.mid(i + 1, j - i - 1);
    int k = j;
    if (k < n && (rtf_[k] == QLatin1Char('-') || rtf_[k].isDigit())) {
      ++k;
      while (k < n && rtf_[k].isDigit()) ++k;
    }
    const bool hasNum = k > j;
    // Without a number the value is 1, and hasNum lets the style controls treat a bare \b as on
    // and \b0 as off.
    const int num = hasNum ? rtf_.mid(j, k - j).toInt() : 1;
    // One space after a control word ends the word and is not part of the text; a second space
    // would be.
    if (k < n && rtf_[k] == QLatin1Char(' ')) ++k;
    if (word != QLatin1String("u")) {
      flushBytes();
      flushText();
    }
    apply(word, num, hasNum);
    return k - 1;
  }

  void apply(const QString& w, int num, bool hasNum) {
    if (w == QLatin1String("fonttbl")) st_.dest = CharState::fontTable;
    else if (w == QLatin1String("colortbl")) {
      st_.dest = CharState::colorTable;
      colors_.clear();
      colorPart_ = QColor(0, 0, 0);
    } else if (w == QLatin1String("stylesheet") || w == QLatin1String("info") || w == QLatin1String("pict") ||
               w == QLatin1String("header") || w == QLatin1String("footer"))
      st_.dest = CharState::skip;
    else if (st_.dest == CharState::fontTable) {
      if (w == QLatin1String("f")) {
        fontIndex_ = num;
        fontName_.clear();
      }
    } else if (st_.dest == CharState::colorTable) {
      if (w == QLatin1String("red")) colorPart_.setRed(num);
      else if (w == QLatin1String("green")) colorPart_.setGreen(num);
      else if (w == QLatin1String("blue")) colorPart_.setBlue(num);
    } else if (w == QLatin1String("par") || w == QLatin1String("line")) {
      put(QStringLiteral("\n"));
    }
    else if (w == QLatin1String("tab")) put(QStringLiteral("\t"));
    else if (w == QLatin1String("u")) {
      flushBytes();
      // Going through short turns negative numbers back into their code unit: -223 becomes 65313,
      // which is U+FF21.
      put(QString(QChar(static_cast<ushort>(static_cast<short>(num)))));
      skipChars_ = st_.ucSkip;
    } else if (w == QLatin1String("uc")) st_.ucSkip = num;
    else if (w == QLatin1String("plain")) {
      // \plain resets the character formatting only; the fallback count and the destination belong
      // to the group and are carried over.
      const int uc = st_.ucSkip;
      const auto dest = st_.dest;
      st_ = CharState();
      st_.ucSkip = uc;
      st_.dest = dest;
    } else if (w == QLatin1String("f")) st_.font = num;
    else if (w == QLatin1String("fs")) st_.halfPoints = num;
    else if (w == QLatin1String("b")) st_.bold = !hasNum || num != 0;
    else if (w == QLatin1String("i")) st_.italic = !hasNum || num != 0;
    else if (w == QLatin1String("ul")) st_.underline = !hasNum || num != 0;
    else if (w == QLatin1String("ulnone")) st_.underline = false;
    else if (w == QLatin1String("strike")) st_.strike = !hasNum || num != 0;
    else if (w == QLatin1String("cf")) st_.color = num;
  }

  void endGroup() {
    // Stores a font name that the group closes without a semicolon.
    if (st_.dest == CharState::fontTable && fontIndex_ >= 0 && !fontName_.isEmpty()) finishFontName();
    // A surplus closing brace is ignored.
    if (stack_.empty()) return;
    // This also restores the destination, so text following a table or a skipped group goes into
    // the document again.
    st_ = stack_.back();
    stack_.pop_back();
  }

  void finishFontName() {
    QString name = fontName_.trimmed();
    // A name decoded from bytes can arrive in one piece with its semicolon still attached.
    if (name.endsWith(QLatin1Char(';'))) name.chop(1);
    fonts_[fontIndex_] = name.trimmed();
    fontName_.clear();
  }

  void put(const QString& s) {
    switch (st_.dest) {
      case CharState::skip:
        return;
      case CharState::fontTable:
        fontName_ += s;
        if (s == QLatin1String(";")) {
          finishFontName();
          fontIndex_ = -1;
        }
        return;
      case CharState::colorTable:
        // Each semicolon ends an entry. In "{\colortbl ;\red255\green0\blue0;}" the empty first
        // entry takes index 0 and red takes index 1, which is what \cf1 refers to.
        if (s == QLatin1String(";")) {
          colors_.push_back(colorPart_);
          colorPart_ = QColor(0, 0, 0);
        }
        return;
      case CharState::text:
        break;
    }
    if (s == QLatin1String("\n")) {
      // The text before the break has to be inserted first, or it would land in the new paragraph.
      flushText();
      cursor_.insertBlock(QTextBlockFormat(), format());
      return;
    }
    pending_ += s;
  }

  // Text between two controls has one state: it goes in as one run.
  void flushText() {
    if (pending_.isEmpty()) return;
    cursor_.insertText(pending_, format());
    pending_.clear();
  }

  QTextCharFormat format() const {
    QTextCharFormat f;
    if (auto it = fonts_.find(st_.font); it != fonts_.end()) f.setFontFamilies({it->second});
    f.setFontPointSize(st_.halfPoints / 2.0);
    f.setFontWeight(st_.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(st_.italic);
    f.setFontUnderline(st_.underline);
    f.setFontStrikeOut(st_.strike);
    // Colour 0 stands for the default, so no foreground is set for it; numbers beyond the table
    // are ignored.
    if (st_.color > 0 && st_.color < static_cast<int>(colors_.size())) f.setForeground(colors_[st_.color]);
    return f;
  }

  // Bytes written as \'hh are CP932 (or plain ASCII).
  void flushBytes() {
    if (bytes_.empty()) return;
    const std::string bytes(bytes_.begin(), bytes_.end());
    bytes_.clear();
    // Pure ASCII is already valid UTF-8 and skips the conversion.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; });
    put(QString::fromStdString(ascii ? bytes : platform::cp932ToUtf8(bytes)));
  }

  const QString& rtf_;
  QTextCursor cursor_;
  CharState st_;
  std::vector<CharState> stack_;
  std::map<int, QString> fonts_;
  int fontIndex_ = -1;
  QString fontName_;
  std::vector<QColor> colors_;
  QColor colorPart_;
  QString pending_;
  std::vector<char> bytes_;
  int skipChars_ = 0;
};

}  // namespace

QString plainToRtf(const QString& text) {
  QString t = text;
  // Pairs are reduced first so that CR LF gives one \par and not two. The text is then split,
  // since escapeText leaves line feeds as they are.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0 MS PGothic;}}\\f0 ");
  const QStringList lines = t.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    if (i > 0) out += QStringLiteral("\\par\n");
    out += escapeText(lines[i]);
  }
  return out + QLatin1Char('}');
}

// Walks the document once, building the body while the font and colour lists fill up. The tables
// are written afterwards but placed in front, because the body's numbers refer to entries known
// only after the walk.
QString documentToRtf(const QTextDocument& doc) {
  std::vector<QString> fonts;
  std::vector<QColor> colors;
  auto fontIndex = [&](const QString& family) {
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i] == family) return static_cast<int>(i);
    fonts.push_back(family);
    return static_cast<int>(fonts.size() - 1);
  };
  auto colorIndex = [&](const QColor& c) {
    for (size_t i = 0; i < colors.size(); ++i)
      if (colors[i] == c) return static_cast<int>(i + 1);
    // Colour numbers start at 1, because the table begins with an empty entry for the default; the
    // size after adding is therefore the new number.
    colors.push_back(c);
    return static_cast<int>(colors.size());
  };
  const QFont base = doc.defaultFont();
  // Registered first so that the document's default font gets number 0, the one \deff0 names.
  fontIndex(base.family());
  QString body;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (block != doc.begin()) body += QStringLiteral("\\par\n");
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat f = frag.charFormat();
      const QFont font = f.font();
      const QStringList families = f.fontFamilies().toStringList();
      const QString family = families.isEmpty() ? font.family() : families.first();
      double points = f.fontPointSize() > 0 ? f.fontPointSize() : font.pointSizeF();
      // A font sized in pixels reports no point size, so the document's default size is used, or
      // 12 if that has none either.
      if (points <= 0) points = base.pointSizeF() > 0 ? base.pointSizeF() : 12;
      // Each fragment gets a group of its own, so its formatting ends with the closing brace. \fs
      // takes half points: 10.5 points is written as \fs21.
      QString w = QStringLiteral("{\\f%1\\fs%2").arg(fontIndex(family)).arg(qRound(points * 2));
      if (font.bold() || f.fontWeight() >= QFont::Bold) w += QStringLiteral("\\b");
      if (f.fontItalic()) w += QStringLiteral("\\i");
      if (f.fontUnderline()) w += QStringLiteral("\\ul");
      if (f.fontStrikeOut()) w += QStringLiteral("\\strike");
      if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        w += QStringLiteral("\\cf%1").arg(colorIndex(f.foreground().color()));
      body += w + QLatin1Char(' ') + escapeText(frag.text()) + QLatin1Char('}');
    }
  }
  QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl");
  for (size_t i = 0; i < fonts.size(); ++i)
    out += QStringLiteral("{\\f%1 %2;}").arg(i).arg(escapeText(fonts[i]));
  out += QLatin1Char('}');
  if (!colors.empty()) {
    out += QStringLiteral("{\\colortbl ;");
    for (const QColor& c : colors)
      out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    out += QLatin1Char('}');
  }
  out += QLatin1Char('\n') + body + QStringLiteral("}");
  return out;
}

QString rtfToPlain(const QString& rtf) {
  // Other text is returned unchanged, including its line breaks; only text read from RTF gets CR
  // LF.
  if (!rtf.startsWith(QStringLiteral("{\\rtf"))) return rtf;
  QTextDocument doc;
  rtfToDocument(rtf, doc);
  return doc.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void rtfToDocument(const QString& rtf, QTextDocument& doc) {
  doc.clear();
  if (!rtf.startsWith(QStringLiteral("{\\rtf"))) {
    QString t = rtf;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    doc.setPlainText(t);
    return;
  }
  RtfReader(rtf, doc).run();
}

}  // namespace shell
