/*
 * Reads the "num_prec" setting as a whole number from 0 to 15, falling back to 4.
 */
#include "netmodule/windows/NumPrecision.h"

#include <string>

#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {

int readNumPrecision() {
  constexpr int kDefault = 4;
  const std::string text = modSingleton::getProperty().GetValue("num_prec", "misc");
  double value = 0;
  if (text.empty() || !modUtility::parseNumber(text, value)) return kDefault;
  const int prec = static_cast<int>(value);
  // The cast truncates, so "2.5" becomes 2, differs from value and gives 4.
  return prec == value && prec >= 0 && prec <= 15 ? prec : kDefault;
}

}  // namespace cvmodule
