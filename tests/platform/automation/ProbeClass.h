#pragma once
// The class the automation tests call in process and out of process.
#include <string>

#include "platform/automation/Dispatch.h"

namespace probe {

inline constexpr const char* kProgId = "KbxTest.Probe";
inline constexpr const char* kOtherProgId = "KbxTest.Counter";

// Members (names as declared; callers may use any case):
//   echo(x) -> x                kindOf(x) -> type name
//   Run() -> "ran"              Value (property get / let)
//   swap(a, b): a and b exchanged (by reference)
//   scale(arr, f): every element of arr multiplied by f in place; -> ubound
//   makeArray(lower, n) -> array lower..lower+n-1 of doubles i*0.5
//   sum3(a, b, c) -> a + b + c
//   options(path, debugMode): -> path & ":" & debugMode
//   fail(n): raises error n      pid() -> server process id
//   callBack(obj, member, arg) -> obj.member(arg)
//   hold(obj) / held() -> the stored object
//   newCounter() -> a new KbxTest.Counter object of this process
//   disconnection(): ends the server       spin(ms): busy for ms
// KbxTest.Counter: add(n) -> running total; total (property).
// Registers both classes in this process under the given ProgIDs.
void registerClasses(const std::string& probeId = kProgId,
                     const std::string& counterId = kOtherProgId);

}  // namespace probe
