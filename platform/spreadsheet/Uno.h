#pragma once
// The UNO side of the spreadsheet library (internal: included by its .cpp
// files only).  The headers of the UNO types are made by cppumaker at build
// time.
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <string>
#include <string_view>

namespace spreadsheet::uno {

namespace css = com::sun::star;
using css::uno::Reference;

// The desktop of the user's Calc; connects (and starts Calc) on first use.
// Throws automation::Error when Calc cannot be reached.
Reference<css::frame::XDesktop2> desktop();
// The component context of the user's Calc; connects as desktop() does.
Reference<css::uno::XComponentContext> officeContext();

inline rtl::OUString str(std::string_view s) {
  return rtl::OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8);
}
inline std::string str(const rtl::OUString& s) {
  rtl::OString o = rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8);
  return std::string(o.getStr(), static_cast<size_t>(o.getLength()));
}

// file:// URL of a path.
rtl::OUString fileUrl(const std::string& path);
// The path of a file:// URL (empty for other URLs).
std::string urlPath(const rtl::OUString& url);

// The text of a UNO exception, for the automation error raised in its place.
std::string message(const css::uno::Exception& e);
// Throws the spreadsheet's automation error (kSpreadsheetError) with the text,
// or with the text of a UNO exception.
[[noreturn]] void fail(const std::string& text);
[[noreturn]] void fail(const css::uno::Exception& e);

}  // namespace spreadsheet::uno
