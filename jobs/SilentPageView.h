#pragma once
// A page that shows nothing: the view of a file saved beside others at the
// same time, whose own progress no control could show.
#include "jobs/PageView.h"

class SilentPageView : public PageView {
public:
    void ShowControl(int, bool) override {}
    void EnableControl(int, bool) override {}
    void SetControlText(int, const std::string&) override {}
    std::string GetControlText(int) override { return {}; }
    bool IsChecked(int) override { return false; }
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
};
