// Arbitrary bytes as a stored window definition, read into the main window's native
// components: the lexer, every kind of value, dotted names, references and handlers
// resolved after the text, and stored picture data (decoded by the class it names).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/definitions.h"
#include "core/exceptions.h"
#include "fuzz/main_window.h"

using namespace pogoda;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterMainWindowClasses();
    TMainWindow window(nullptr);
    try {
        ReadDefinition(window, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
        // A clear error (with its line) is a valid outcome; the window is then discarded.
    }
    return 0;
}
