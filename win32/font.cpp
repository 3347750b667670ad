/*
 * Holds a font description and the GDI font made from it. Each setter and Assign drops the cached
 * handle through Changed and then fires OnChange; Handle rebuilds the font at its next call. Also
 * turns stored colours into RGB.
 */
#include "win32/font.h"

#include <cwchar>

#include "win32/dpi.h"
#include "win32/wide_text.h"

namespace pogoda {

COLORREF ColorToRGB(TColor color) {
    // A system colour has the marker in its top byte, and its low byte is the COLOR_ index, so
    // clBtnFace gives the current button face colour. Any other colour keeps its low 24 bits.
    if ((color & kSystemColor) == kSystemColor) return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

void TFont::SetName(std::string value) {
    m_name = std::move(value);
    Changed();
}

void TFont::SetHeight(int value) {
    m_height = value;
    Changed();
}

void TFont::SetStyle(unsigned value) {
    m_style = value;
    Changed();
}

void TFont::SetColor(TColor value) {
    m_color = value;
    Changed();
}

void TFont::SetCharset(int value) {
    m_charset = value;
    Changed();
}

void TFont::SetPixelsPerInch(int value) {
    m_pixelsPerInch = value;
    Changed();
}

void TFont::Assign(const TPersistent* source) {
    if (const auto* font = dynamic_cast<const TFont*>(source)) {
        m_name = font->m_name;
        m_height = font->m_height;
        m_style = font->m_style;
        m_color = font->m_color;
        m_charset = font->m_charset;
        m_pixelsPerInch = font->m_pixelsPerInch;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

HFONT TFont::Handle() {
    if (!m_handle) {
        LOGFONTW log{};
        // Example: -11 at 96 DPI becomes -17 on a 144 DPI screen; a negative height asks for the
        // character height.
        log.lfHeight = ScaleToScreen(m_height, m_pixelsPerInch);
        log.lfWeight = (m_style & fsBold) != 0 ? FW_BOLD : FW_NORMAL;
        log.lfItalic = (m_style & fsItalic) != 0;
        log.lfUnderline = (m_style & fsUnderline) != 0;
        log.lfStrikeOut = (m_style & fsStrikeOut) != 0;
        log.lfCharSet = static_cast<BYTE>(m_charset);
        log.lfQuality = DEFAULT_QUALITY;
        const std::wstring face = Wide(m_name);
        // At most LF_FACESIZE-1 characters are copied, and the zeroed struct keeps the terminator.
        wcsncpy(log.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        // If creation fails, the handle stays empty and the next call tries again.
        m_handle.Reset(CreateFontIndirectW(&log));
    }
    return m_handle.Get();
}

void TFont::Changed() {
    // The handle is reset before OnChange, so a listener that asks for Handle gets a font built
    // from the new values.
    m_handle.Reset();
    if (OnChange) OnChange();
}

}  // namespace pogoda
