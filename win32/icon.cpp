/*
 * Reads an .ico file from a stream into a shared icon handle, checking the header and first
 * directory entry before Windows decodes the image; Assign shares that handle between TIcon
 * objects.
 */
#include "win32/icon.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/exceptions.h"
#include "graphics/byte_order.h"

namespace pogoda {

namespace {

constexpr const char* kInvalidIcon = "Icon image is not valid";

}  // namespace

void TIcon::LoadFromStream(TStream& stream) {
    const int64_t size = stream.Size() - stream.Position();
    constexpr int64_t kDirectorySize = 6;
    constexpr int64_t kEntrySize = 16;
    // The bytes left in the stream must hold at least the header and one entry, and are capped at
    // 16 MiB so the buffer stays bounded.
    if (size < kDirectorySize + kEntrySize || size > (int64_t{1} << 24)) {
        throw EInvalidGraphic(kInvalidIcon);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.ReadBuffer(bytes.data(), size);
    // The reserved word must be zero, the type 1 for icons, and the image count non-zero.
    if (LittleEndian16(&bytes[0]) != 0 || LittleEndian16(&bytes[2]) != 1 ||
        LittleEndian16(&bytes[4]) == 0) {
        throw EInvalidGraphic(kInvalidIcon);
    }
    const uint8_t* entry = &bytes[kDirectorySize];
    const uint64_t imageSize = LittleEndian32(entry + 8);
    const uint64_t imageOffset = LittleEndian32(entry + 12);
    // Both fields are 32-bit, so their sum in 64 bits cannot wrap: offset 22 and size 744 fit a
    // 766-byte file, but one more byte of size would not.
    if (imageSize == 0 || imageOffset + imageSize > bytes.size()) {
        throw EInvalidGraphic(kInvalidIcon);
    }
    HICON icon = CreateIconFromResourceEx(&bytes[imageOffset], static_cast<DWORD>(imageSize), TRUE,
                                          0x00030000, 0, 0, LR_DEFAULTCOLOR);
    if (icon == nullptr) throw EInvalidGraphic(kInvalidIcon);
    // m_image changes only here, so any failure above leaves the previous icon in place.
    m_image = std::make_shared<TIconHandle>(icon);
}

void TIcon::Assign(const TPersistent* source) {
    if (source == nullptr) {
        m_image.reset();
        return;
    }
    if (const auto* icon = dynamic_cast<const TIcon*>(source)) {
        m_image = icon->m_image;
        return;
    }
    TPersistent::Assign(source);
}

}  // namespace pogoda
