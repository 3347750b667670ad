/*
 * Builds the fuzzers' main window from the program's own stored form text. Register teaches the
 * class registry how to create and fill TMainWindow, a windowless "TImage" backed by TMemoryImage,
 * and "TPicture". MainWindowDefinition cuts the four needed objects out of the embedded text with
 * ObjectText and wraps them in a "TMainWindow" root. RegisterMainWindowClasses must run before
 * that text is read with ReadDefinition. It runs Register once per process, however many fuzz runs
 * call it.
 */
#include "fuzz/main_window.h"

#include <mutex>
#include <string_view>

#include "core/definitions.h"
#include "http/net_classes.h"

namespace pogoda {

namespace {

// resources/form1.def, as CMake embedded it.
constexpr std::string_view kStoredForm1 =
#include "form1_definition.inc"
    ;

// The lines of the object named name, from its "object" line to the "end" at its indent.
std::string ObjectText(std::string_view text, std::string_view name) {
    const std::string header = "object " + std::string(name) + ":";
    const size_t at = text.find(header);
    if (at == std::string_view::npos)
        throw Exception("The main window has no " + std::string(name));
    // When the object line is the text's first line, rfind returns npos and npos + 1 wraps to 0.
    // The text between lineStart and the header is the object's indent.
    const size_t lineStart = text.rfind('\n', at) + 1;
    // The matching end line repeats that indent. For example, an object indented two spaces ends
    // at "\n  end\n". Nested objects indented further end with more spaces and do not match.
    const std::string end = "\n" + std::string(text.substr(lineStart, at - lineStart)) + "end\n";
    const size_t endAt = text.find(end, at);
    if (endAt == std::string_view::npos)
        throw Exception("Unterminated object " + std::string(name));
    // The cut runs from the start of the "object" line through the newline after its "end".
    return std::string(text.substr(lineStart, endAt + end.size() - lineStart));
}

void Register() {
    RegisterNetClasses();
    TClassRegistry& registry = ClassRegistry();
    // Stored "Data" values of a picture are handed to TPicture::ReadStoredData.
    TClassInfo& picture = registry.Register("TPicture", nullptr);
    picture.Property("Data", &TPicture::ReadStoredData);
    registry
        .Register(
            "TImage", nullptr,
            [](TComponent* owner, TComponent*) -> TComponent* { return new TMemoryImage(owner); })
        .Property("Left",
                  [](TMemoryImage& i, int v) {
                      // Each bound setter reads the current bounds and replaces one number, so
                      // Left, Top, Width and Height may arrive in any order. Example: Width 200 on
                      // the default (0, 0, 105, 105) gives left 0, top 0, width 200, height 105.
                      const TRect r = i.BoundsRect();
                      i.SetBounds(v, r.Top, r.Width(), r.Height());
                  })
        .Property("Top",
                  [](TMemoryImage& i, int v) {
                      const TRect r = i.BoundsRect();
                      i.SetBounds(r.Left, v, r.Width(), r.Height());
                  })
        .Property("Width",
                  [](TMemoryImage& i, int v) {
                      const TRect r = i.BoundsRect();
                      i.SetBounds(r.Left, r.Top, v, r.Height());
                  })
        .Property("Height",
                  [](TMemoryImage& i, int v) {
                      const TRect r = i.BoundsRect();
                      i.SetBounds(r.Left, r.Top, r.Width(), v);
                  })
        .Property("Hint", [](TMemoryImage& i, std::string v) { i.Hint = std::move(v); })
        .Property("ShowHint", [](TMemoryImage& i, bool v) { i.ShowHint = v; })
        .Property("ParentShowHint", [](TMemoryImage& i, bool v) { i.ParentShowHint = v; })
        .Property("OnDblClick", [](TMemoryImage& i, TNotifyEvent e) { i.OnDblClick = e; })
        .Property("AutoSize", [](TMemoryImage& i, bool v) { i.View().SetAutoSize(v); })
        .Property("Center", [](TMemoryImage& i, bool v) { i.View().SetCenter(v); })
        .Property("Proportional", [](TMemoryImage& i, bool v) { i.View().SetProportional(v); })
        .Property("Stretch", [](TMemoryImage& i, bool v) { i.View().SetStretch(v); })
        .Property("Transparent", [](TMemoryImage& i, bool v) { i.View().SetTransparent(v); })
        .Object(
            "Picture", [](TMemoryImage& i) { return i.Picture(); }, picture);
    // Child objects named Image1, NetHTTP1, NetAntiFreeze1 and NetCookieManager1 are stored into
    // the window's pointers. Handler values naming these three methods are bound to them.
    registry.Register<TMainWindow>(nullptr)
        .Field("Image1", &TMainWindow::Image1)
        .Field("NetHTTP1", &TMainWindow::NetHTTP1)
        .Field("NetAntiFreeze1", &TMainWindow::NetAntiFreeze1)
        .Field("NetCookieManager1", &TMainWindow::NetCookieManager1)
        .Handler("NetHTTP1Work", &TMainWindow::NetHTTP1Work)
        .Handler("NetHTTP1WorkBegin", &TMainWindow::NetHTTP1WorkBegin)
        .Handler("Image1DblClick", &TMainWindow::Image1DblClick);
}

}  // namespace

void RegisterMainWindowClasses() {
    // Every fuzz run calls this; call_once keeps a second registration of the same names from
    // happening, even across threads.
    static std::once_flag once;
    std::call_once(once, Register);
}

const std::string& MainWindowDefinition() {
    // Built on the first call and kept. If ObjectText throws, the static is left uninitialised and
    // the next call tries again.
    static const std::string text = [] {
        std::string out = "object Form1: TMainWindow\n";
        for (const char* name : {"Image1", "NetHTTP1", "NetAntiFreeze1", "NetCookieManager1"}) {
            out += ObjectText(kStoredForm1, name);
        }
        return out + "end\n";
    }();
    return text;
}

}  // namespace pogoda
