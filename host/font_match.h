#pragma once

#include <fontconfig/fontconfig.h>

namespace vemba {

// FcFontMatch for a pattern that names one font file: the best match among the configuration's fonts of that
// file, which is the best among all its fonts (the file is fontconfig's first matching criterion, and only an
// exact name scores best), with the same rendering options. Qt asks this for every font engine it makes, to
// read the engine's hinting and antialiasing; matching over every font of the system instead cost about
// 1.6M instructions an engine. Null when the pattern names no single file or no font has it (the caller
// matches over all fonts then).
FcPattern* matchOfFontFile(FcConfig* config, FcPattern* pattern, FcResult* result);

}  // namespace vemba
