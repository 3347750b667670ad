/*
 * Converts between Windows-1251 and UTF-16 in two passes: the first call measures the output, and
 * the second fills a buffer of exactly that size.
 */
#include "win32/wide_text.h"

#include <windows.h>

namespace pogoda {

namespace {
constexpr UINT kCodePage = 1251;
}

std::wstring Wide(std::string_view text) {
    // An empty input returns at once, since a zero length makes the conversion calls fail.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    std::wstring result(static_cast<size_t>(MultiByteToWideChar(kCodePage, 0, text.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(kCodePage, 0, text.data(), size, result.data(), static_cast<int>(result.size()));
    return result;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // Characters with no Windows-1251 form become the system's default character.
    std::string result(static_cast<size_t>(WideCharToMultiByte(kCodePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(kCodePage, 0, text.data(), size, result.data(), static_cast<int>(result.size()), nullptr, nullptr);
    return result;
}

}  // namespace pogoda
