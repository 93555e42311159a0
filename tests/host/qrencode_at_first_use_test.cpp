/*
 * Compares the QR code from the program's own QRcode_encodeData with the one from the qrencode
 * library, loaded by hand, for a short text and a long one.
 */
#include <qrencode.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

using Encode = QRcode* (*)(int, const unsigned char*, int, QRecLevel);
using Release = void (*)(QRcode*);

// The program's QRcode_encodeData (bound before the library's) draws the library's code.
TEST(QrCodeAtFirstUse, EncodesWhatTheLibraryEncodes) {
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so direct calls still reach
  // the program's function.
  void* library = dlopen(VEMBA_QRENCODE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto encode = reinterpret_cast<Encode>(dlsym(library, "QRcode_encodeData"));
  const auto release = reinterpret_cast<Release>(dlsym(library, "QRcode_free"));
  ASSERT_NE(encode, nullptr);
  ASSERT_NE(release, nullptr);
  // Were the two addresses equal, the library would be compared with itself.
  ASSERT_NE(reinterpret_cast<void*>(encode), reinterpret_cast<void*>(&QRcode_encodeData));
  for (const std::string& text : {std::string("upi://pay?pa=shop@bank&pn=Shop&am=120.00&cu=INR"), std::string(600, 'x')}) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    QRcode* ours = QRcode_encodeData(int(text.size()), bytes, 0, QR_ECLEVEL_M);
    QRcode* theirs = encode(int(text.size()), bytes, 0, QR_ECLEVEL_M);
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(ours->version, theirs->version);
    ASSERT_EQ(ours->width, theirs->width);
    // The data holds one byte per module, width times width in all.
    EXPECT_EQ(std::memcmp(ours->data, theirs->data, size_t(ours->width) * size_t(ours->width)), 0);
    QRcode_free(ours);
    release(theirs);
  }
  dlclose(library);
}

}  // namespace
