#include <qrencode.h>

#include <dlfcn.h>

#include <cerrno>

// The programs' own QRcode_encodeData and QRcode_free, the two the app calls: defined here, they leave the
// program nothing to take from libqrencode, so the link (--as-needed) does not name it, and it loads, with the
// thread library it names, at the first QR code drawn instead of at every start. A call to another of its
// functions would make the program name it again (and load it at start, as before).
namespace {

void* library() {
  static void* const handle = dlopen(VEMBA_QRENCODE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <typename Function>
Function fromLibrary(const char* name) {
  void* handle = library();
  return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

}  // namespace

extern "C" QRcode* QRcode_encodeData(int size, const unsigned char* data, int version, QRecLevel level) {
  static const auto encode =
      fromLibrary<QRcode* (*)(int, const unsigned char*, int, QRecLevel)>("QRcode_encodeData");
  if (!encode) {
    errno = ENOSYS;
    return nullptr;
  }
  return encode(size, data, version, level);
}

extern "C" void QRcode_free(QRcode* code) {
  static const auto release = fromLibrary<void (*)(QRcode*)>("QRcode_free");
  if (release) release(code);
}
