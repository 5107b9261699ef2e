#include "jobs/PreviewExport.h"

#include "jobs/OutputNaming.h"
#include "jobs/OutputPlacement.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The copy goes into a part file beside the target first, so that a failed
// copy never leaves a piece under the name and an existing file is kept.
std::optional<fs::path> CopyWithoutReplacing(const fs::path& from, const fs::path& target)
{
    const WorkInProgress partFile = MakePartFile(target);
    const fs::path& part = partFile.path;
    if (part.empty())
        return std::nullopt;
    std::error_code error;
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, error);
    const Placement placed = error ? Placement{} : PlaceWithoutReplacing(part, target);
    if (placed.path.empty()) {
        fs::remove(part, error);
        return std::nullopt;
    }
    return placed.path;
}

}  // namespace

std::optional<fs::path> ExportPreviewCopy(PreviewPageState& page, PageView& view, const FolderChooser& chooseFolder,
                                          const StampClock& clock)
{
    const std::optional<fs::path> chosen = chooseFolder(kFolderChooserTitle);
    if (!chosen)
        return std::nullopt;
    const std::string folder = Trimmed(chosen->native());
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return std::nullopt;

    const std::string name = FileNameOf(page.m_strSourcePath);
    if (page.m_strPreviewFile.empty() || !fs::exists(page.m_strPreviewFile, error)) {
        view.ShowMessage(kNoPreviewCopy);
        return std::nullopt;
    }
    // The preview copy stays for the next export; it goes with the scratch folder.
    const std::optional<fs::path> exported = CopyWithoutReplacing(
        page.m_strPreviewFile, ExportNameFor(WithTrailingSeparator(folder), FormatTimeStamp(clock()), name));
    if (exported)
        view.OpenWithViewer(*exported);
    else
        view.ShowMessage("The preview could not be copied into " + folder + ".");
    return exported;
}
