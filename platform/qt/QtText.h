#pragma once
// The forms' short conversions between standard strings and Qt's (UTF-8 on
// the standard side).  A file takes the ones it uses with using-declarations,
// which files compiled together in one unit may repeat.
#include <QString>
#include <string>

namespace platform::qtext {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& t) { return t.toStdString(); }
inline std::string ss(const QString& t) { return t.toStdString(); }
inline std::u16string u16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

}  // namespace platform::qtext
