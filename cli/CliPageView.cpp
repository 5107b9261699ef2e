#include "cli/CliPageView.h"

#include "cli/StopSignal.h"
#include "jobs/ControlIds.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>

void CliPageView::ShowControl(int id, bool show)
{
    // The bar's line is cleared when a run hides its progress bar.
    if (id == kMainProgressBar && !show)
        m_display.Clear();
}

// A run sets the running flag when it starts; a stop that came before
// that must still hold, so the flag is cleared again at the run's next step.
void CliPageView::KeepStopped()
{
    if (StopWasRequested())
        ProcessRunningFlag().store(0);
}

void CliPageView::SetControlText(int id, const std::string& text)
{
    KeepStopped();
    m_texts[id] = text;
    if (id == PreviewControl::kStatus || id == SaveControl::kStatus)
        m_display.SetStatus(text);
    else if (id == SaveControl::kCurrentFile)
        m_display.SetFile(text);
}

std::string CliPageView::GetControlText(int id)
{
    const auto found = m_texts.find(id);
    return found == m_texts.end() ? std::string() : found->second;
}

bool CliPageView::IsChecked(int id)
{
    const auto found = m_checked.find(id);
    return found != m_checked.end() && found->second;
}

void CliPageView::SetProgressRange(int id, int low, int high)
{
    KeepStopped();
    if (id == kMainProgressBar)
        m_display.SetRange(low, high);
    else if (id == SaveControl::kListProgress) {
        m_listTotal = high;
        m_display.SetListPosition(low, high);
    }
}

void CliPageView::SetProgressPos(int id, int pos)
{
    KeepStopped();
    if (id == kMainProgressBar)
        m_display.SetPosition(pos);
    else if (id == SaveControl::kListProgress)
        m_display.SetListPosition(pos, m_listTotal);
}

void CliPageView::AddStoredImage(const QImage& thumbnail, const std::filesystem::path& stored)
{
    m_images.push_back(stored.empty() ? Thumbnail{thumbnail, {}} : Thumbnail{QImage(), stored});
}

void CliPageView::InsertListItem(int index, const std::string& text, int image)
{
    index = std::clamp(index, 0, static_cast<int>(m_items.size()));
    m_items.insert(m_items.begin() + index, Item{text, image});
}
