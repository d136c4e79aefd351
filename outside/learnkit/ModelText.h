#pragma once
// The text model files of the kit: a first line naming the model kind, the
// target (with its classes) and the design's columns, then the method's own
// lines.  Numbers are written as the shortest text that reads back as the
// same double, so a model read back scores exactly as the one written.
#include <iosfwd>
#include <string>
#include <vector>

#include "outside/learnkit/LearnData.h"

namespace learnkit {

struct ModelHeader {
  std::string kind;  // the first line
  TargetInfo target;
  Encoder encoder;
};

void writeHeader(std::ostream& out, const ModelHeader& header);
// False when the text is not a model header.
bool readHeader(std::istream& in, ModelHeader& header);

// One line without its line end; false at the end of the input.
bool readLine(std::istream& in, std::string& line);
// "name<TAB>count" and then count numbers, one a line (and back).
void writeNumbers(std::ostream& out, const std::string& name, const std::vector<double>& values);
bool readNumbers(std::istream& in, const std::string& name, std::vector<double>& values);
std::string number(double v);
// The text after "name<TAB>" on the next line; false when the line is another.
bool readField(std::istream& in, const std::string& name, std::string& value);

}  // namespace learnkit
