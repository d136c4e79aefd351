#pragma once
// Result codes and identifiers of the engine's automation classes.  Every
// typed member returns a result code; the late-bound face turns a failure
// into an automation error whose number is that code.
#include <cstdint>
#include <string_view>

namespace cvapi {

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

constexpr bool failed(HRESULT hr) { return hr < 0; }
constexpr bool succeeded(HRESULT hr) { return hr >= 0; }

// A class or interface identifier in its registry form.
struct Guid {
  std::string_view text;
  friend constexpr bool operator==(Guid a, Guid b) { return a.text == b.text; }
};

// The standard interfaces every automation object has.
inline constexpr Guid IID_IUnknown{"{00000000-0000-0000-C000-000000000046}"};
inline constexpr Guid IID_IDispatch{"{00020400-0000-0000-C000-000000000046}"};

// One class of the library: its coclass name (the ProgID is "CVAPI." + the
// name + ".1"), its class identifier and the identifier of its own interface.
struct ComClass {
  std::string_view coclass;
  Guid clsid;
  Guid iid;
};

inline constexpr ComClass kAttributeClass{
    "Attribute", {"{292580C8-B849-4A85-B254-DBC8B0961355}"}, {"{51C14700-2579-4AF8-931E-9B2474C63C2F}"}};
inline constexpr ComClass kAttributeCollectionClass{
    "AttributeCollection", {"{E08E88E9-EB4A-4B52-B719-E418A99A45A2}"},
    {"{FDD2520C-63DE-42F1-9B25-F7C117B0D9BF}"}};
inline constexpr ComClass kNodeCollectionClass{
    "NodeCollection", {"{7556466D-F008-407B-99EA-2C4A6ED093CC}"},
    {"{AE8B855A-8ACD-41AE-82D6-3EC7F449A64A}"}};
inline constexpr ComClass kParamSmpMClass{
    "ParamSmpM", {"{A2082DFD-61A8-48B3-B03A-E4A5CDAC5BA6}"}, {"{9EE17275-9890-44BD-B1EA-32431FF15FB9}"}};
inline constexpr ComClass kParamLoopyBPClass{
    "ParamLoopyBP", {"{411E84D0-6A59-45F6-A879-1D652479114C}"},
    {"{FC4D33C1-DC7F-46A4-A2BB-8FBF9210D5AB}"}};
inline constexpr ComClass kParamLearningClass{
    "ParamLearning", {"{D3FE8BF5-F4DF-4E7A-BB0A-54AAA2023276}"},
    {"{B86BB653-2026-47FA-8499-F755EEB9FBEB}"}};
inline constexpr ComClass kSystemClass{
    "System", {"{B5BCDDFA-57A3-4EF3-968C-57C681E84E14}"}, {"{3BDAB059-74CE-49E5-97E4-78A042585C2B}"}};
inline constexpr ComClass kNetworkClass{
    "Network", {"{EA808669-A9AF-4D14-831C-51FC6DE2E44B}"}, {"{63D941C8-91A1-4131-9844-B2C199AB6EF6}"}};
inline constexpr ComClass kNodeClass{
    "Node", {"{DA386F2B-D8C8-4222-9707-FC6E70A6B9B9}"}, {"{D7CEED70-BCB7-4F0F-AB59-CED25174416C}"}};
inline constexpr ComClass kCPTableClass{
    "CPTable", {"{871E481B-0570-4C2D-8F38-48CC10F05985}"}, {"{003CE1EF-0C17-48A9-BC8C-9F6FF00FB640}"}};

// Every class of the library, for finding a class by its identifier.
inline constexpr const ComClass* kAllClasses[] = {
    &kAttributeClass, &kAttributeCollectionClass, &kNodeCollectionClass, &kParamSmpMClass,
    &kParamLoopyBPClass, &kParamLearningClass, &kSystemClass, &kNetworkClass,
    &kNodeClass, &kCPTableClass};

}  // namespace cvapi
