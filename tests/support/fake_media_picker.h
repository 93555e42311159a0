/*
 * Stands in for the camera and the file pickers: answers are cut from one queue that is read but
 * not consumed, so repeated calls give the same files until the test changes it.
 */
#pragma once

#include <exception>

#include "features/media/data/media_picker.h"

namespace vemba {

// Hands back the files the test queued and records the limits it was asked for.
class FakeMediaPicker : public MediaPicker {
public:
  QList<PickedImage> files;
  std::exception_ptr failure;
  QList<int> asked;
  bool camera = false;

  bool hasCamera() override { return camera; }
  QCoro::Task<std::optional<PickedImage>> takePhoto() override {
    if (failure) std::rethrow_exception(failure);
    if (files.isEmpty()) co_return std::nullopt;
    co_return std::optional<PickedImage>(files.first());
  }
  QCoro::Task<QList<PickedImage>> pickImages(int max) override {
    asked << max;
    if (failure) std::rethrow_exception(failure);
    co_return QList<PickedImage>(files.mid(0, max));
  }
  QCoro::Task<QList<PickedImage>> pickFiles(int max) override {
    asked << max;
    if (failure) std::rethrow_exception(failure);
    // Up to one file over the limit comes back: with `max` 2 and four queued files, three are
    // returned, so a caller can meet a result larger than it asked for.
    co_return QList<PickedImage>(files.mid(0, max + 1));
  }
};

}  // namespace vemba
