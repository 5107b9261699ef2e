#pragma once
// Items added to a list widget in batches. The list lays out every item
// again whenever items arrive, which costs about a millisecond per thousand
// items; added one by one, a hundred thousand thumbnails would cost hours of
// the UI thread. Items wait here instead and go in together, the first
// batch soon after the first item, later ones less often the longer the
// list grows. UI thread only.
#include <QTimer>

#include <vector>

class QListWidget;
class QListWidgetItem;

class BatchedListFill {
public:
    explicit BatchedListFill(QListWidget* list);
    ~BatchedListFill();
    BatchedListFill(const BatchedListFill&) = delete;
    BatchedListFill& operator=(const BatchedListFill&) = delete;

    // Takes the item. An item for the end of the list waits for its batch;
    // one for anywhere else goes in at once, after the waiting ones.
    void Insert(int index, QListWidgetItem* item);
    // Items in the list and waiting.
    int Count() const;
    // The waiting items go in now.
    void Flush();
    // Empties the list and drops the waiting items.
    void Clear();

    // The wait before a batch goes in: kFirstWait, plus kWaitPerThousand for
    // each thousand items already in the list.
    static constexpr int kFirstWaitMs = 100;
    static constexpr int kWaitPerThousandMs = 10;

private:
    QListWidget* m_list;
    std::vector<QListWidgetItem*> m_waiting;
    QTimer m_timer;
};
