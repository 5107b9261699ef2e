#pragma once
// Workers change a page only through the UI thread: the call is queued to the
// page's thread and the worker waits for it. The UI thread itself calls
// straight through (a blocking queued call to one's own thread would hang).
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

template <typename F>
auto OnUiThread(QObject* context, F&& work) -> std::invoke_result_t<F&>
{
    using Result = std::invoke_result_t<F&>;
    if (QThread::currentThread() == context->thread())
        return work();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(context, [&work] { work(); }, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(context, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}
