/*
 * Owns at most one graphic and replaces it only through Install. Install binds the graphic's
 * change and progress events back to the picture, then announces the change. Loading builds the
 * new graphic completely before Install, so an exception during creation or loading leaves the old
 * graphic in place. Stored data is a length byte, the class name and the graphic's own data; the
 * class is found by name in the file-format registry.
 */
#include "graphics/picture.h"

#include "core/checked_size.h"
#include "core/exceptions.h"
#include "core/streams.h"
#include "core/text.h"
#include "graphics/file_formats.h"

namespace pogoda {

namespace {

constexpr size_t kMaxStoredClassName = 63;

// The path's extension without its dot, as typed; empty when the file name has none.
std::string FileExtension(const std::string& path) {
    // Finds the last dot or path separator, so a dot in a directory name is not taken. For "a.b/c"
    // the match is '/', giving an empty result; "pic.JPG" gives "JPG".
    const size_t pos = path.find_last_of(".\\/:");
    if (pos == std::string::npos || path[pos] != '.') {
        return {};
    }
    return path.substr(pos + 1);
}

}  // namespace

void TPicture::SetGraphic(const TGraphic* graphic) {
    std::unique_ptr<TGraphic> copy;
    if (graphic != nullptr) {
        // The copy is made through the source's own graphic class, so it has the same class as the
        // source.
        copy = CreateGraphic(graphic->GraphicClass());
        copy->Assign(graphic);
    }
    Install(std::move(copy));
}

int TPicture::Width() const { return m_graphic ? m_graphic->Width() : 0; }

int TPicture::Height() const { return m_graphic ? m_graphic->Height() : 0; }

void TPicture::LoadPictureFile(const std::string& path) {
    const std::string extension = FileExtension(path);
    const TGraphicClass* graphicClass = GetFileFormats().FindClassForExtension(extension);
    if (graphicClass == nullptr) {
        // The message shows the extension as typed, without its dot.
        throw EInvalidGraphic(Format("Unknown picture file extension (.%s)", extension));
    }
    // Memory the system refuses fails the load like a refused file, whatever the format.
    std::unique_ptr<TGraphic> graphic = GuardAllocation([&] {
        std::unique_ptr<TGraphic> loaded = CreateGraphic(*graphicClass);
        // No change handler while loading: the container hears of the picture once, at the end.
        loaded->OnProgress = TProgressEvent::Bind(this, &TPicture::Progress);
        loaded->LoadFile(path);
        return loaded;
    });
    Install(std::move(graphic));
}

void TPicture::ReadStoredData(TStream& stream) {
    uint8_t length = 0;
    // A zero length byte gives an empty name, which is looked up like any other.
    stream.ReadBuffer(&length, 1);
    std::string name(length, '\0');
    stream.ReadBuffer(name.data(), length);
    std::unique_ptr<TGraphic> graphic;
    // An unknown class leaves the picture empty, without error: the rest is not read.
    if (const TGraphicClass* graphicClass = GetFileFormats().FindClassByName(name)) {
        // How much of the stream follows the name is decided only by the found class's
        // ReadStoredData.
        graphic = GuardAllocation([&] {
            std::unique_ptr<TGraphic> read = CreateGraphic(*graphicClass);
            read->ReadStoredData(stream);
            return read;
        });
    }
    Install(std::move(graphic));
}

void TPicture::WriteStoredData(TStream& stream) const {
    std::string name;
    if (m_graphic) {
        name = m_graphic->ClassName();
        // kMaxStoredClassName keeps the name's length within the single length byte written next.
        name.resize(std::min(name.size(), kMaxStoredClassName));
    }
    const auto length = static_cast<uint8_t>(name.size());
    stream.WriteBuffer(&length, 1);
    // An empty picture writes only a zero length byte.
    stream.WriteBuffer(name.data(), length);
    if (m_graphic) {
        m_graphic->WriteStoredData(stream);
    }
}

void TPicture::Assign(const TPersistent* source) {
    if (source == nullptr) {
        SetGraphic(nullptr);
    } else if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
        SetGraphic(picture->Graphic());
    } else if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        SetGraphic(graphic);
    } else {
        TPersistent::Assign(source);
    }
}

void TPicture::RegisterFileFormat(std::string_view extension, std::string_view description,
                                  const TGraphicClass& graphicClass) {
    GetFileFormats().RegisterFormat(extension, description, graphicClass);
}

void TPicture::Install(std::unique_ptr<TGraphic> graphic) {
    m_graphic = std::move(graphic);
    if (m_graphic) {
        // Events are rebound on every install, so a graphic loaded with only a progress handler
        // also reports its changes once installed.
        m_graphic->OnChange = TNotifyEvent::Bind(this, &TPicture::Changed);
        m_graphic->OnProgress = TProgressEvent::Bind(this, &TPicture::Progress);
    }
    // Fires even when the picture becomes empty, so listeners hear of a clear.
    Changed(this);
}

void TPicture::Changed(TObject*) {
    // OnChange is raised before the optional notifier.
    OnChange(this);
    if (m_notifier != nullptr) {
        m_notifier->Changed();
    }
}

void TPicture::Progress(TObject* sender, TProgressStage stage, uint8_t percentDone, bool redrawNow,
                        TRect& rect, const std::string& msg) {
    OnProgress(sender, stage, percentDone, redrawNow, rect, msg);
}

}  // namespace pogoda
