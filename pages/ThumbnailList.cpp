/*
 * Hands out preview icons by index, from memory or from a file read on first drawing and then
 * cached.
 */
#include "pages/ThumbnailList.h"

#include "jobs/Thumbnail.h"

// Both go together: the cache is keyed by index, so a leftover pixmap would appear for a new entry
// with that number.
void ThumbnailList::Clear()
{
    m_entries.clear();
    m_loaded.clear();
}

void ThumbnailList::AddFile(const std::filesystem::path& file)
{
    m_entries.push_back(Entry{file, QPixmap()});
}

void ThumbnailList::AddImage(const QImage& thumbnail)
{
    m_entries.push_back(Entry{{}, QPixmap::fromImage(thumbnail)});
}

QIcon ThumbnailList::Icon(int index)
{
    if (index < 0 || index >= Count())
        return {};
    const Entry& entry = m_entries[static_cast<size_t>(index)];
    if (entry.file.empty())
        return entry.held.isNull() ? QIcon() : QIcon(entry.held);
    if (const QPixmap* loaded = m_loaded.object(index))
        return QIcon(*loaded);
    const QImage image = LoadPicture(entry.file);
    // A failed load is not cached, so the next drawing tries the file again.
    if (image.isNull())
        return {};
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    // Made before the insert, which takes ownership of the pixmap and may delete it.
    const QIcon icon(*pixmap);
    m_loaded.insert(index, pixmap);
    return icon;
}

ThumbnailItem::ThumbnailItem(const QString& text, std::shared_ptr<ThumbnailList> thumbnails, int index)
    : QListWidgetItem(text), m_thumbnails(std::move(thumbnails)), m_index(index)
{
}

QVariant ThumbnailItem::data(int role) const
{
    if (role == Qt::DecorationRole)
        return m_thumbnails->Icon(m_index);
    return QListWidgetItem::data(role);
}
