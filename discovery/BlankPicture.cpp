/*
 * Scans a picture's alpha values row by row and stops at the first pixel that shows.
 */
#include "discovery/BlankPicture.h"

#include <QImage>

namespace moxen {

bool isBlankPicture(const QImage& picture) {
    if (picture.isNull())
        return true;
    if (!picture.hasAlphaChannel())
        return false;
    // Converting first lets every row be read as QRgb, whatever the source format.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return false;
        }
    }
    return true;
}

} // namespace moxen
