#pragma once

#include <QImage>
#include <QString>

namespace vemba::KeptPictures {

// Pictures drawn from their inputs alone (blurred shadows, rendered artwork), kept on disk between runs
// so that a start draws only what an earlier run of the same build did not: drawing them was a large
// part of the first frame's work. The key names every input of the drawing; a picture kept by another
// build of the drawing code is never found. Safe on any thread.

// Where they are kept; empty (the default) keeps nothing on disk, as in tests. Set once at start-up,
// before anything is drawn.
void keepIn(const QString& folder);
// From now on nothing new is kept (what is kept is still found): only what a start draws is worth a file,
// and a window resized later would keep a shadow for every width it passed. What one build keeps is held
// to a few megabytes, the oldest going first.
void stopKeeping();
// "vemba_pictures" in the user's cache folder.
QString defaultFolder();

// The picture kept for the key (its device pixel ratio and offset as kept), or a null image: never
// kept, kept by another build, or a file that does not read as one.
QImage find(const QString& key);
// Whether this build has kept any picture (an earlier start of it drew and kept what its first frame
// drew): false with no folder, on a new build's first start, and after the cache was emptied.
bool holdsAny();
// Keeps the picture for the key, replacing what was kept; a picture in a format with a colour table or
// of an unlikely size is not kept.
void keep(const QString& key, const QImage& image);
// The picture kept for the key, else the one `draw` makes now, kept.
template <typename Draw>
QImage findOrDraw(const QString& key, Draw&& draw) {
  QImage picture = find(key);
  if (!picture.isNull()) return picture;
  picture = draw();
  keep(key, picture);
  return picture;
}

}  // namespace vemba::KeptPictures
