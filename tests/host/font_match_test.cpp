/*
 * Checks that looking a font up by its file gives the same answer as fontconfig's full matching.
 * Queries shaped like Qt's are put to matchOfFontFile, to the FcFontMatch the program binds to,
 * and to the library's own, found through dlsym. With one known file the three must agree;
 * otherwise matchOfFontFile must return null and the bound function must still match the library.
 * Patterns are plain C objects, so the tests destroy them by hand.
 */
#include "font_match.h"

#include <QFile>
#include <QFontDatabase>

#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vemba {
namespace {

using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

// fontconfig's own FcFontMatch, behind the program's.
Match libraryMatch() { return reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch")); }

// The pattern Qt's font engines ask with: family, file, face index and pixel size, then the configuration's
// substitutions.
FcPattern* engineQuery(const std::string& family, const std::string& file, int index, double pixelSize) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // An empty name leaves out the file and its index, which gives a query by family alone.
  if (!file.empty()) {
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, index);
  }
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
  // The configuration's rules run before the defaults, which fill in what is still unset;
  // fontconfig expects both steps before a match.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

// Holds copies of the names, since the strings fontconfig returns belong to their pattern.
struct Face {
  std::string family, file;
  int index = 0;
};

// Takes every n-th font of a set, so 7 gives fonts 0, 7, 14 and so on, which keeps the slow full
// matching to a sample. Fonts without a family or file are skipped.
std::vector<Face> facesOf(FcSetName which, int every) {
  std::vector<Face> faces;
  // The set belongs to the configuration and is not destroyed here; it can be null, which gives an
  // empty list.
  const FcFontSet* set = FcConfigGetFonts(nullptr, which);
  for (int i = 0; set && i < set->nfont; i += every) {
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
      continue;
    // The result is not checked: a font without an index keeps 0.
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    faces.push_back({reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(file), index});
  }
  return faces;
}

TEST(FontOfFileMatch, GivesWhatMatchingOverEveryFontGives) {
  ASSERT_TRUE(FcInit());
  const Match library = libraryMatch();
  ASSERT_NE(library, nullptr);
  std::vector<Face> faces = facesOf(FcSetSystem, 7);
  ASSERT_FALSE(faces.empty()) << "no system fonts";
  // A face registered from memory, as the app registers its own: Qt names its file ":qmemoryfonts/<n>".
  QFile system(QString::fromStdString(faces.front().file));
  ASSERT_TRUE(system.open(QIODevice::ReadOnly));
  ASSERT_GE(QFontDatabase::addApplicationFontFromData(system.readAll()), 0);
  // Read after the registration above, or the new face would be absent.
  const std::vector<Face> registered = facesOf(FcSetApplication, 1);
  ASSERT_FALSE(registered.empty());
  faces.insert(faces.end(), registered.begin(), registered.end());

  for (const Face& face : faces) {
    for (const double size : {9.0, 16.0, 40.0}) {
      SCOPED_TRACE(face.file + " #" + std::to_string(face.index) + " at " + std::to_string(size));
      FcPattern* query = engineQuery(face.family, face.file, face.index, size);
      FcResult fastResult = FcResultNoMatch;
      FcResult fullResult = FcResultNoMatch;
      FcPattern* fast = matchOfFontFile(nullptr, query, &fastResult);
      FcPattern* full = library(nullptr, query, &fullResult);
      FcPattern* bound = FcFontMatch(nullptr, query, &fastResult);
      ASSERT_NE(fast, nullptr);
      ASSERT_NE(full, nullptr);
      EXPECT_TRUE(FcPatternEqual(fast, full));
      EXPECT_TRUE(FcPatternEqual(bound, full));
      EXPECT_EQ(fastResult, fullResult);
      FcPatternDestroy(fast);
      FcPatternDestroy(full);
      FcPatternDestroy(bound);
      FcPatternDestroy(query);
    }
  }
}

TEST(FontOfFileMatch, LeavesAPatternWithoutOneKnownFileToTheLibrary) {
  ASSERT_TRUE(FcInit());
  const std::vector<Face> faces = facesOf(FcSetSystem, 50);
  ASSERT_FALSE(faces.empty());
  // Three ways to lack one known file: none given, a path that no font has, and two in one
  // pattern.
  FcPattern* byFamily = engineQuery(faces.front().family, "", 0, 16);
  FcPattern* unknown = engineQuery(faces.front().family, "/no/such/font.ttf", 0, 16);
  FcPattern* twoFiles = engineQuery(faces.front().family, faces.front().file, 0, 16);
  // Adding appends and does not replace, so the pattern now holds two file values.
  FcPatternAddString(twoFiles, FC_FILE, reinterpret_cast<const FcChar8*>(faces.back().file.c_str()));
  for (FcPattern* query : {byFamily, unknown, twoFiles}) {
    FcResult result = FcResultNoMatch;
    EXPECT_EQ(matchOfFontFile(nullptr, query, &result), nullptr);
    // The program's FcFontMatch still answers, through the library.
    FcPattern* bound = FcFontMatch(nullptr, query, &result);
    FcPattern* full = libraryMatch()(nullptr, query, &result);
    ASSERT_NE(bound, nullptr);
    EXPECT_TRUE(FcPatternEqual(bound, full));
    FcPatternDestroy(bound);
    FcPatternDestroy(full);
    FcPatternDestroy(query);
  }
}

}  // namespace
}  // namespace vemba
