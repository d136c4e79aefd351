#pragma once
// The decimals shown for probabilities: the setting "num_prec" of section
// "misc", 4 when it is empty or not a whole number from 0 to 15.
namespace cvmodule {

int readNumPrecision();

}  // namespace cvmodule
