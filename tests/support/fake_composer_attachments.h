/*
 * Keeps drafts as a plain list the test fills: picking and adding only log the call and answer
 * `pickError`, while set(), remove() and take() change the list and then emit changed().
 */
#pragma once

#include "features/composer/presentation/composer_attachments.h"

namespace vemba {

// Drafts the test sets by hand; records what was picked, removed, retried and taken.
class FakeComposerAttachments : public ComposerAttachments {
public:
  QList<DraftAttachment> items;
  QList<AttachSource> picked;
  std::optional<QString> pickError;
  QList<PickedImage> added;
  QStringList retried;
  bool camera = false;

  void set(QList<DraftAttachment> drafts) {
    items = std::move(drafts);
    emit changed();
  }
  QList<DraftAttachment> drafts() const override { return items; }
  QCoro::Task<std::optional<QString>> pick(AttachSource source) override {
    picked << source;
    co_return std::optional<QString>(pickError);
  }
  std::optional<QString> add(QList<PickedImage> files) override {
    added << files;
    return pickError;
  }
  void remove(const QString& id) override {
    // An unknown id removes nothing, yet changed() still goes out.
    items.removeIf([&](const DraftAttachment& d) { return d.localId == id; });
    emit changed();
  }
  bool canTakePhoto() const override { return camera; }
  void retry(const QString& id) override { retried << id; }
  QList<MediaRef> take() override {
    QList<MediaRef> out;
    // Drafts without media are dropped, not kept: three drafts, one of them lacking media, give
    // two refs and leave the list empty.
    for (const DraftAttachment& d : items)
      if (d.media) out << *d.media;
    items.clear();
    emit changed();
    return out;
  }
};

}  // namespace vemba
