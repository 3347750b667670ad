#pragma once

// The list of the picture formats the program knows. The registry itself knows none: it asks
// this list once, when it is first used, which is at the program's start-up.

namespace pogoda {

class TFileFormatsList;

// The formats every list starts with: wmf, emf (metafiles), ico (icons) and bmp (bitmaps).
void RegisterBuiltInFormats(TFileFormatsList& formats);
// The format units' start-up, in the order the program runs it: jpeg and jpg, then png.
void RegisterStartUpFormats(TFileFormatsList& formats);

}  // namespace pogoda
