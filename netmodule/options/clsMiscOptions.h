#pragma once
// The option page of the numeric precision (section `misc`).
#include <string>

#include "netmodule/options/OptionPage.h"

class QLineEdit;

namespace cvmodule {

class clsMiscOptions : public OptionPage {
  Q_OBJECT
 public:
  explicit clsMiscOptions(QObject* parent = nullptr);

  void Init(QLineEdit* txtPrec);
  bool Apply();
  // False with the failure's message stored for showErrInfo.
  bool IsInputValid();
  void SaveDefaultProp(const std::string& path);

 private:
  QLineEdit* txtPrec_ = nullptr;
};

}  // namespace cvmodule
