#pragma once
// Reals as text for another program to read back: every finite double comes
// back bit for bit.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The shortest decimal text that reads back as the value ("0.1",
// "0.30000000000000004", "1.7976931348623157e+308"); "inf", "-inf", "nan"
// for the others.
std::string realText(double value);
// The same text appended to `out`, without a string of its own (writers of
// large tables).
void appendRealText(std::string& out, double value);

// The shortest text in fixed-point form that reads back as the value
// ("100000000000000000000", "0.0001", "-0"): a whole number as its digits.
void appendFixedRealText(std::string& out, double value);

// The shortest decimal text that reads back as the same 32-bit real ("12",
// "45.5", "0.1").
std::string singleText(float value);

// The text printf's "%.<precision><conversion>" writes in the C locale, for
// conversion 'f', 'e', 'g', or 'E', 'G' (the exponent, "INF" and "NAN" in
// capitals) and a precision of 0 or more: reals written with a set number of
// digits ("%.15g" for the text of a real in a message or a report, "%.4f"
// for the measures of a rules file).
std::string printfRealText(double value, char conversion, int precision);
void appendPrintfRealText(std::string& out, double value, char conversion, int precision);

// The value in C's hexadecimal form ("0x1.8p+1", "-0x1p-1074"), for a reader
// whose decimal conversion is not correctly rounded; "inf", "-inf", "nan" for
// the others.
std::string realHexText(double value);

// A number format of the workbench's text writers: "" the shortest text
// (realText), "%a" the hexadecimal form (realHexText), or printf's "%.<p>f",
// "%.<p>e", "%.<p>g" with p from 0 to 17 (a format a user chose, for people
// to read).
class RealFormat {
 public:
  // The format, or nothing when the text is none of the above.
  static std::optional<RealFormat> parse(std::string_view format);
  void append(std::string& out, double value) const;

 private:
  enum class Form { Shortest, Hex, Printf };
  Form form_ = Form::Shortest;
  char conversion_ = 'g';
  int precision_ = 0;
};

// The value of a plain decimal text ("-12", "0.25", "30864.5": an optional
// minus, digits, and a point followed by digits or nothing else) of at most
// 19 digits whose integer is at most 2^53: that integer divided by a power
// of ten, both exact, is the correctly rounded value, as std::from_chars
// gives it.  False for any other text (the caller's full conversion takes
// it), `value` then unchanged.
bool plainDecimal(std::string_view text, double& value);

}  // namespace platform
