/*
 * Queues items meant for the end of a QListWidget and appends them together when a single-shot
 * timer fires. Waiting items belong to this object and are deleted by it; once flushed they belong
 * to the list.
 */
#include "pages/BatchedListFill.h"

#include <QListWidget>

BatchedListFill::BatchedListFill(QListWidget* list) : m_list(list)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Flush(); });
}

BatchedListFill::~BatchedListFill()
{
    for (QListWidgetItem* item : m_waiting)
        delete item;
}

void BatchedListFill::Insert(int index, QListWidgetItem* item)
{
    // Count includes the waiting items, so they must go in first for `index` to mean the right
    // place.
    if (index != Count()) {
        Flush();
        m_list->insertItem(index, item);
        return;
    }
    m_waiting.push_back(item);
    // A running timer is not restarted, so a steady stream of items cannot put the batch off. With
    // 25,400 items listed the wait is 100 + 10 * 25 = 350 ms.
    if (!m_timer.isActive())
        m_timer.start(kFirstWaitMs + kWaitPerThousandMs * (m_list->count() / 1000));
}

int BatchedListFill::Count() const
{
    return m_list->count() + static_cast<int>(m_waiting.size());
}

void BatchedListFill::Flush()
{
    m_timer.stop();
    for (QListWidgetItem* item : m_waiting)
        m_list->addItem(item);
    m_waiting.clear();
}

void BatchedListFill::Clear()
{
    m_timer.stop();
    for (QListWidgetItem* item : m_waiting)
        delete item;
    m_waiting.clear();
    m_list->clear();
}
