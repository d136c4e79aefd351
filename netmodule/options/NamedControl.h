#pragma once
// Controls carry their form names as Qt object names, so that code and
// tests find them by name.
#include <QString>

namespace cvmodule {

template <class W>
W* named(W* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

}  // namespace cvmodule
