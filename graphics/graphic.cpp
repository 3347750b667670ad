/*
 * Implements the behaviour shared by all graphics. Class references form a chain through Base and
 * act as virtual constructors. NotifyChanged sets the modified flag before OnChange runs. Equals
 * compares two graphics through their stored data. Subclasses supply the abstract size and stream
 * methods that Equals and LoadFile call.
 */
#include "graphics/graphic.h"

#include "core/exceptions.h"
#include "core/streams.h"
#include "graphics/palette.h"

namespace pogoda {

bool TGraphicClass::InheritsFrom(const TGraphicClass& other) const {
    // The walk starts at this class, so every class inherits from itself; classes match by
    // address.
    for (const TGraphicClass* c = this; c != nullptr; c = c->Base) {
        if (c == &other) {
            return true;
        }
    }
    return false;
}

const TGraphicClass& TGraphic::ClassRef() {
    // The root has no constructor, so CreateGraphic raises for it.
    static const TGraphicClass ref{"TGraphic", nullptr, nullptr};
    return ref;
}

std::unique_ptr<TGraphic> CreateGraphic(const TGraphicClass& graphicClass) {
    if (graphicClass.Create == nullptr) {
        throw EInvalidGraphicOperation(std::string("Cannot create an instance of ") +
                                       graphicClass.Name);
    }
    return graphicClass.Create();
}

void TGraphic::NotifyChanged(TObject* sender) {
    m_modified = true;
    OnChange(sender);
}

bool TGraphic::Equals(const TGraphic& other) const {
    if (&GraphicClass() != &other.GraphicClass()) {
        return false;
    }
    // An empty graphic equals only another empty one, without writing any data.
    if (Empty() || other.Empty()) {
        return Empty() && other.Empty();
    }
    // Both graphics are written to memory and compared byte by byte; a size difference alone makes
    // them unequal.
    TMemoryStream mine;
    TMemoryStream theirs;
    WriteStoredData(mine);
    other.WriteStoredData(theirs);
    return mine.Size() == theirs.Size() &&
           std::equal(mine.Memory(), mine.Memory() + mine.Size(), theirs.Memory());
}

void TGraphic::SetPalette(const TPalette&) {}

void TGraphic::SetTransparent(bool value) {
    // Setting the same value again neither marks the graphic modified nor fires OnChange.
    if (value != m_transparent) {
        m_transparent = value;
        NotifyChanged(this);
    }
}

void TGraphic::LoadFile(const std::string& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    LoadStream(file);
}

void TGraphic::ReportProgress(TProgressStage stage, uint8_t percentDone, bool redrawNow,
                              TRect& rect, const std::string& msg) {
    OnProgress(this, stage, percentDone, redrawNow, rect, msg);
}

}  // namespace pogoda
