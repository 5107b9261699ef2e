#pragma once
// The preview list's thumbnails. A run hands over the file that holds each
// one; the list loads a thumbnail only when its item is drawn and keeps the
// few hundred drawn last, so a document of any length costs the same
// memory. Items ask for their icon as they are drawn. UI thread only.
#include <QCache>
#include <QIcon>
#include <QImage>
#include <QListWidgetItem>
#include <QPixmap>

#include <filesystem>
#include <memory>
#include <vector>

class ThumbnailList {
public:
    void Clear();
    int Count() const { return static_cast<int>(m_entries.size()); }
    // A thumbnail kept in its file, or, without a file, held in memory.
    void AddFile(const std::filesystem::path& file);
    void AddImage(const QImage& thumbnail);
    // A null icon when `index` is out of range or its file cannot be read.
    QIcon Icon(int index);

    // Thumbnails loaded from their files that stay loaded at once.
    static constexpr int kLoadedAtMost = 256;

private:
    struct Entry {
        std::filesystem::path file;
        QPixmap held;
    };
    std::vector<Entry> m_entries;
    QCache<int, QPixmap> m_loaded{kLoadedAtMost};
};

// A list item whose icon is thumbnail `index` of a list it shares.
class ThumbnailItem : public QListWidgetItem {
public:
    ThumbnailItem(const QString& text, std::shared_ptr<ThumbnailList> thumbnails, int index);
    QVariant data(int role) const override;

private:
    std::shared_ptr<ThumbnailList> m_thumbnails;
    int m_index;
};
