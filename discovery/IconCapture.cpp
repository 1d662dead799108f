#include "app/AppModel.h"

#include "discovery/IconCache.h"

namespace moxen {

void AppModel::rememberImage(const QImage& image, const QString& id) {
    // 1. Memory first: from here on the refresh shows it, whatever becomes of the file.
    m_storedImages.insert(id, image);
    emit storedImagesChanged();

    // 2.-4. The PNG form; without one the picture lives for this process only.
    const auto png = IconCache::pngData(image);
    if (!png)
        return;

    // 5.-6. The folder on demand, the file atomically; a failure changes nothing the user sees.
    IconCache::write(m_iconCacheURL, id, *png);
}

} // namespace moxen
