#include "graphics/file_formats.h"

#include <algorithm>

#include "core/text.h"
#include "graphics/graphic.h"
#include "graphics/picture_formats.h"

namespace pogoda {

TFileFormatsList::TFileFormatsList() {
    RegisterBuiltInFormats(*this);
}

void TFileFormatsList::RegisterFormat(std::string_view extension, std::string_view description,
                                      const TGraphicClass& graphicClass) {
    m_formats.push_back({&graphicClass, AnsiLowerCase(extension), std::string(description), 0});
}

const TGraphicClass* TFileFormatsList::FindClassForExtension(std::string_view extension) const {
    const std::string wanted = AnsiLowerCase(extension);
    for (auto it = m_formats.rbegin(); it != m_formats.rend(); ++it) {
        if (it->Extension == wanted) {
            return it->GraphicClass;
        }
    }
    return nullptr;
}

const TGraphicClass* TFileFormatsList::FindClassByName(std::string_view className) const {
    for (auto it = m_formats.rbegin(); it != m_formats.rend(); ++it) {
        if (className == it->GraphicClass->Name) {
            return it->GraphicClass;
        }
    }
    return nullptr;
}

void TFileFormatsList::RemoveFormatsOfClass(const TGraphicClass& graphicClass) {
    std::erase_if(m_formats, [&](const TFileFormat& format) {
        return format.GraphicClass->InheritsFrom(graphicClass);
    });
}

TFileFormatsList& GetFileFormats() {
    // Made on first use, which is the program's start-up, so the format units' registrations
    // run once and in a known order, not in the order static objects happen to be made.
    static TFileFormatsList formats = [] {
        TFileFormatsList list;
        RegisterStartUpFormats(list);
        return list;
    }();
    return formats;
}

}  // namespace pogoda
