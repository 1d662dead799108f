#pragma once

class QImage;

namespace moxen {

// A picture with nothing drawn in it: every pixel fully transparent. A capture can give one for a window
// that has not drawn yet; it says nothing about the item's look, so it is never kept as its picture.
bool isBlankPicture(const QImage& picture);

} // namespace moxen
