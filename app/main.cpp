#include <windows.h>

#include "app/unit1.h"
#include "app/unit2.h"
#include "graphics/file_formats.h"
#include "win32/application.h"
#include "win32/ole_scope.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace pogoda;
    // The units' start-up, before the application object: OLE for the window thread, and the
    // picture formats (the JPEG defaults measure the screen here).
    const TOleScope ole;
    GetFileFormats();
    RegisterUnit1();
    RegisterUnit2();
    TApplication application;
    try {
        application.SetTitle("Погода в Тобольске");
        Form1 = application.CreateForm<TForm1>(L"TFORM1");
        Form2 = application.CreateForm<TForm2>(L"TFORM2");
    } catch (const std::exception& error) {
        application.ShowException(error);
        return 1;
    }
    application.Run();
    return 0;
}
