/*
 * Stands in for a page in the run tests by keeping state in containers and turning calls into text
 * events. A call that changes state does so under m_mutex, releases it, then passes its line to
 * Record, which stores it and runs onEvent. The getters lock the same mutex and return copies, so
 * a test can read while a worker is still calling. The mutex is not recursive, so no method may
 * call Record or another locking method while holding it.
 */
#include "tests/runs/RecordingPageView.h"

#include <algorithm>

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // Searching backwards from position 0 can only match at the start, so a long event is not
    // scanned through.
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

// Callers must have released m_mutex, because Record takes it again. A state change made before
// this call is already visible to the callback.
void RecordingPageView::Record(const std::string& event)
{
    {
        // One lock covers both appends, so entry i of m_threads is the thread that produced entry
        // i of m_events, even with several callers.
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        m_threads.push_back(std::this_thread::get_id());
    }
    // Runs on the calling thread, so a slow callback holds up the run. With the lock released it
    // may use the getters, but a recorded call made from it enters Record again. The callback
    // itself is read without the lock, so set it before a worker starts.
    if (onEvent)
        onEvent(event);
}

std::vector<std::string> RecordingPageView::Events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

// Leaves state changes and prompts, so a test can compare steps without depending on how often
// progress was reported or a control was read.
std::vector<std::string> RecordingPageView::VisibleSteps() const
{
    std::vector<std::string> steps;
    // Works on the copy from Events(), so the lock is not held while filtering. The space in each
    // prefix limits the match to the whole first word.
    for (const std::string& event : Events())
        if (!StartsWith(event, "pos ") && !StartsWith(event, "progress ") && !StartsWith(event, "get ") &&
            !StartsWith(event, "checked "))
            steps.push_back(event);
    return steps;
}

// Rebuilt from the events rather than m_texts, which holds just the latest text. Text given
// through SetText is not included, since that records nothing.
std::vector<std::string> RecordingPageView::TextsOf(int id) const
{
    // The trailing space keeps ids apart: "text 1 " does not match "text 12 done". An empty text
    // gives an empty entry, since the event then equals the prefix.
    const std::string prefix = "text " + std::to_string(id) + " ";
    std::vector<std::string> texts;
    for (const std::string& event : Events())
        if (StartsWith(event, prefix))
            texts.push_back(event.substr(prefix.size()));
    return texts;
}

// A control that was never shown or hidden counts as not shown.
bool RecordingPageView::Shown(int id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_shown.find(id);
    return found != m_shown.end() && found->second;
}

// Unlike Shown, a control without an entry counts as enabled, so false means EnableControl turned
// it off.
bool RecordingPageView::Enabled(int id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_enabled.find(id);
    return found == m_enabled.end() || found->second;
}

// Returns the latest text from either SetText or SetControlText, which share m_texts, or an empty
// string for an unknown id.
std::string RecordingPageView::Text(int id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_texts.find(id);
    return found == m_texts.end() ? std::string() : found->second;
}

std::vector<std::string> RecordingPageView::ItemTexts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (const Item& item : m_items)
        texts.push_back(item.text);
    return texts;
}

std::vector<int> RecordingPageView::ItemImages() const
{
    std::lock_guard lock(m_mutex);
    std::vector<int> images;
    for (const Item& item : m_items)
        images.push_back(item.image);
    return images;
}

std::vector<QImage> RecordingPageView::Images() const
{
    std::lock_guard lock(m_mutex);
    return m_images;
}

std::vector<std::string> RecordingPageView::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::filesystem::path> RecordingPageView::Opened() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}

std::vector<std::thread::id> RecordingPageView::CallingThreads() const
{
    std::lock_guard lock(m_mutex);
    return m_threads;
}

void RecordingPageView::SetChecked(int id, bool checked)
{
    std::lock_guard lock(m_mutex);
    m_checked[id] = checked;
}

void RecordingPageView::SetText(int id, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_texts[id] = text;
}

void RecordingPageView::ShowControl(int id, bool show)
{
    {
        std::lock_guard lock(m_mutex);
        m_shown[id] = show;
    }
    Record((show ? "show " : "hide ") + std::to_string(id));
}

void RecordingPageView::EnableControl(int id, bool enable)
{
    {
        std::lock_guard lock(m_mutex);
        m_enabled[id] = enable;
    }
    Record((enable ? "enable " : "disable ") + std::to_string(id));
}

void RecordingPageView::SetControlText(int id, const std::string& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_texts[id] = text;
    }
    Record("text " + std::to_string(id) + " " + text);
}

// Records before reading, so a callback on "get N" can still change the text that is returned.
// Text() takes the lock itself, so none may be held here.
std::string RecordingPageView::GetControlText(int id)
{
    Record("get " + std::to_string(id));
    return Text(id);
}

// An id never passed to SetChecked reads as unchecked. As in GetControlText, the event comes
// before the read.
bool RecordingPageView::IsChecked(int id)
{
    Record("checked " + std::to_string(id));
    std::lock_guard lock(m_mutex);
    const auto found = m_checked.find(id);
    return found != m_checked.end() && found->second;
}

void RecordingPageView::SetProgressRange(int id, int low, int high)
{
    Record("range " + std::to_string(id) + " " + std::to_string(low) + " " + std::to_string(high));
}

void RecordingPageView::SetProgressPos(int id, int pos)
{
    Record("pos " + std::to_string(id) + " " + std::to_string(pos));
}

void RecordingPageView::DeleteAllListItems()
{
    {
        std::lock_guard lock(m_mutex);
        m_items.clear();
    }
    Record("items-cleared");
}

// Not recorded, so asking for the count adds no event and does not run onEvent.
int RecordingPageView::GetListItemCount()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_items.size());
}

void RecordingPageView::InsertListItem(int index, const std::string& text, int image)
{
    {
        std::lock_guard lock(m_mutex);
        // Limits the index to a valid insert position: with two items, 9 becomes 2 and -1 becomes
        // 0. The event below reports this adjusted index, not the one passed in.
        index = std::clamp(index, 0, static_cast<int>(m_items.size()));
        m_items.insert(m_items.begin() + index, Item{text, image});
    }
    Record("insert " + std::to_string(index) + " " + text + " " + std::to_string(image));
}

void RecordingPageView::ClearImageList()
{
    {
        std::lock_guard lock(m_mutex);
        m_images.clear();
    }
    Record("images-cleared");
}

// Leaves no event, like GetListItemCount.
int RecordingPageView::GetImageCount()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_images.size());
}

void RecordingPageView::AddImage(const QImage& thumbnail)
{
    {
        std::lock_guard lock(m_mutex);
        m_images.push_back(thumbnail);
    }
    Record("image");
}

void RecordingPageView::AttachImageList()
{
    Record("attach");
}

// Answers no to every question without waiting, and records the question as an "ask" line.
bool RecordingPageView::AskYesNo(const std::string& text)
{
    Record("ask " + text);
    return false;
}

void RecordingPageView::ShowMessage(const std::string& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(text);
    }
    Record("message " + text);
}

void RecordingPageView::OpenWithViewer(const std::filesystem::path& file)
{
    {
        std::lock_guard lock(m_mutex);
        m_opened.push_back(file);
    }
    Record("viewer " + file.string());
}

// Only the progress message leaves an event, holding wParam but not lParam. Every message still
// goes on to the base class, after onEvent has run for the recorded one.
void RecordingPageView::SendMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message == WM_RECOVERY_PROGRESS)
        Record("progress " + std::to_string(wParam));
    PageView::SendMessage(message, wParam, lParam);
}
