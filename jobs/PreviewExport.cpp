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

}  // namespace

std::optional<fs::path> ExportPreviewCopy(PreviewPageState& page, PageView& view, const FolderChooser& chooseFolder,
                                          const SaveClock& clock)
{
    const std::optional<fs::path> chosen = chooseFolder(kFolderChooserTitle);
    if (!chosen)
        return std::nullopt;
    const std::string folder = Trimmed(chosen->native());
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return std::nullopt;

    const std::string name = FileNameOf(page.m_strSourcePath);
    std::optional<fs::path> exported;
    if (!page.m_strPreviewFile.empty() && fs::exists(page.m_strPreviewFile, error)) {
        const fs::path target = ExportNameFor(WithTrailingSeparator(folder), FormatTimeStamp(clock()), name);
        // Copied into a part file of its own first, which then takes the name
        // or its first free numbered copy.
        const fs::path part = MakePartFile(target);
        Placement placed;
        if (!part.empty() && fs::copy_file(page.m_strPreviewFile, part, fs::copy_options::overwrite_existing, error))
            placed = PlaceWithoutReplacing(part, target);
        if (!placed.path.empty()) {
            view.OpenWithViewer(placed.path);
            exported = placed.path;
        } else if (!part.empty()) {
            fs::remove(part, error);
        }
    }
    if (!page.m_strPreviewFile.empty())
        fs::remove(page.m_strPreviewFile, error);
    return exported;
}
