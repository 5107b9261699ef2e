#pragma once
// A page that shows nothing: the view of a file saved beside others at the
// same time, whose own progress no control could show. It answers with the
// choices copied into it before the work starts.
#include "jobs/PageView.h"

#include <map>

class SilentPageView : public PageView {
public:
    void SetChecked(int id, bool checked) { m_checked[id] = checked; }

    void ShowControl(int, bool) override {}
    void EnableControl(int, bool) override {}
    void SetControlText(int id, const std::string& text) override { m_texts[id] = text; }
    std::string GetControlText(int id) override { return m_texts[id]; }
    bool IsChecked(int id) override { return m_checked[id]; }
    void SetProgressRange(int, int, int) override {}
    void SetProgressPos(int, int) override {}
    void DeleteAllListItems() override {}
    int GetListItemCount() override { return 0; }
    void InsertListItem(int, const std::string&, int) override {}
    void ClearImageList() override {}
    int GetImageCount() override { return 0; }
    void AddImage(const QImage&) override {}
    void AttachImageList() override {}
    bool AskYesNo(const std::string&) override { return false; }
    void ShowMessage(const std::string&) override {}
    void OpenWithViewer(const std::filesystem::path&) override {}

private:
    std::map<int, bool> m_checked;
    std::map<int, std::string> m_texts;
};
