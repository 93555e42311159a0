/*
 * Answers a font match from the fonts of a single file when the pattern names one, and leaves
 * every other request to the library. The exported function at the end tries that narrow match
 * first; on null it calls the next definition of the same name, which it looks up once and keeps.
 */
#include "font_match.h"

#include <dlfcn.h>

#include <cstring>
#include <initializer_list>

namespace vemba {

FcPattern* matchOfFontFile(FcConfig* config, FcPattern* pattern, FcResult* result) {
  FcChar8* file = nullptr;
  FcChar8* another = nullptr;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch ||
      FcPatternGetString(pattern, FC_FILE, 1, &another) == FcResultMatch)
    return nullptr;
  FcFontSet* ofFile = FcFontSetCreate();
  if (!ofFile) return nullptr;
  // In the order FcFontMatch reads them, so that a tie goes the same way.
  for (const FcSetName which : {FcSetSystem, FcSetApplication}) {
    const FcFontSet* set = FcConfigGetFonts(config, which);
    if (!set) continue;
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* its = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &its) != FcResultMatch ||
          std::strcmp(reinterpret_cast<const char*>(its), reinterpret_cast<const char*>(file)) != 0)
        continue;
      // FcFontSetAdd takes over a reference without adding one, and FcFontSetDestroy below drops
      // it. Without this extra reference the configuration's own font would be released. A failed
      // add takes nothing, so the reference is given back at once.
      FcPatternReference(set->fonts[i]);
      if (!FcFontSetAdd(ofFile, set->fonts[i])) FcPatternDestroy(set->fonts[i]);
    }
  }
  FcPattern* match = nullptr;
  if (ofFile->nfont > 0) {
    FcFontSet* sets[] = {ofFile};
    match = FcFontSetMatch(config, sets, 1, pattern, result);
  }
  FcFontSetDestroy(ofFile);
  return match;
}

}  // namespace vemba

// The programs' own FcFontMatch: the loader binds Qt's calls to the program's definition before the library's.
extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
  using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
  // RTLD_NEXT skips this definition; a lookup that found it again would recurse without end.
  static const auto library = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
  if (FcPattern* match = vemba::matchOfFontFile(config, pattern, result)) return match;
  if (!library) {
    *result = FcResultNoMatch;
    return nullptr;
  }
  return library(config, pattern, result);
}
