#pragma once
// How the network window reads its look settings: colours stored as
// blue-green-red integers, and node fonts whose Japanese default face may
// not be installed.
#include <QColor>
#include <QFont>
#include <optional>
#include <string>

namespace cvmodule {

// The colour of a settings value holding a blue-green-red integer (red in
// the low byte); none for an empty or non-numeric value.
std::optional<QColor> colorFromSetting(const std::string& value);
// The font of a "bold,italic,name,size" value; a face that is not installed
// and names a Japanese face ("ＭＳ ..." / "MS ...") becomes the installed
// Japanese face.
QFont fontFromSetting(const std::string& value);
// A whole number of a settings value; none for an empty or non-numeric one.
std::optional<int> intFromSetting(const std::string& value);

}  // namespace cvmodule
