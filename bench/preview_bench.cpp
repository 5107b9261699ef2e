// The preview beside the reference renderer, in one run: the whole preview
// of a generated text document (repair, every page drawn at the thumbnail's
// size and listed) against "mutool draw -r 72" of every page of the
// same file, with the peak memory of each (the tool's preview in a process
// of its own, as the reference) and the time until the first thumbnail is
// listed. Arguments: page count and repair mode (1 Standard,
// 2 Advanced). The list is held as the wizard holds it: files, not images.
#include "bench/BenchSupport.h"
#include "jobs/LibraryMessages.h"
#include "jobs/PreviewRun.h"
#include "jobs/ScratchFolder.h"
#include "runstate/RecoveryJob.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A page that keeps only what the wizard keeps: the thumbnails' files and
// the list's labels. It notes when the first item was listed.
class ListingView : public PageView {
public:
    void ShowControl(int, bool) override {}
    void EnableControl(int, bool) override {}
    void SetControlText(int, const std::string&) override {}
    std::string GetControlText(int) override { return {}; }
    bool IsChecked(int) override { return false; }
    void SetProgressRange(int, int, int) override {}
    void SetProgressPos(int, int) override {}
    void DeleteAllListItems() override { m_items.clear(); }
    int GetListItemCount() override { return static_cast<int>(m_items.size()); }
    void InsertListItem(int, const std::string& text, int) override
    {
        if (m_items.empty())
            m_firstListed = Clock::now();
        m_items.push_back(text);
    }
    void ClearImageList() override { m_files.clear(); }
    int GetImageCount() override { return static_cast<int>(m_files.size()); }
    void AddImage(const QImage&) override { m_files.emplace_back(); }
    void AddStoredImage(const QImage&, const fs::path& stored) override { m_files.push_back(stored); }
    void AttachImageList() override {}
    bool AskYesNo(const std::string&) override { return false; }
    void ShowMessage(const std::string&) override {}
    void OpenWithViewer(const fs::path&) override {}

    int Items() const { return static_cast<int>(m_items.size()); }
    Clock::time_point FirstListed() const { return m_firstListed; }

private:
    std::vector<std::string> m_items;
    std::vector<fs::path> m_files;
    Clock::time_point m_firstListed;
};

struct PreviewResult {
    int items = 0;
    double firstSeconds = 0;
};

PreviewResult Preview(const fs::path& source, int mode)
{
    const fs::path scratch = bench::OutputPath("preview-scratch");
    fs::create_directories(scratch);
    EmptyFolder(scratch);
    PreviewPageState page;
    page.m_strSourcePath = source;
    page.m_nRecoveryMode = mode;
    page.m_strScratchFolder = scratch.string() + "/";
    ListingView view;
    const Clock::time_point start = Clock::now();
    ProcessRunningFlag().store(1);
    PreviewWorkerProc(page, view);
    const double first = std::chrono::duration<double>(view.FirstListed() - start).count();
    return PreviewResult{view.Items(), view.Items() > 0 ? first : -1};
}

struct ToolRun {
    double seconds = -1;
    double peakMB = -1;
};

// One run of a program, its output thrown away: wall time and the peak
// resident size the kernel reports for it.
ToolRun RunTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return ToolRun{std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss * 1024 / 1e6};
}

// "mutool draw -r 72" of every page to PNG files, once per source.
const ToolRun& ReferenceDraw(const fs::path& source)
{
    static std::map<fs::path, ToolRun> measured;
    const auto found = measured.find(source);
    if (found != measured.end())
        return found->second;
    const fs::path out = bench::OutputPath("reference-draw");
    fs::remove_all(out);
    fs::create_directories(out);
    const ToolRun run = RunTool({"mutool", "draw", "-q", "-r", "72", "-o", (out / "page%d.png").string(), source.string()});
    fs::remove_all(out);
    return measured[source] = run;
}

// "pagewright-cli preview" of the same file in a process of its own, once
// per source and mode: the same run, its thumbnails held as files.
const ToolRun& ToolPreview(const fs::path& source, int mode)
{
    static std::map<std::pair<fs::path, int>, ToolRun> measured;
    const auto found = measured.find({source, mode});
    if (found != measured.end())
        return found->second;
    const fs::path out = bench::OutputPath("tool-preview");
    fs::remove_all(out);
    const ToolRun run =
        RunTool({PW_CLI, "preview", "--mode", mode == 1 ? "standard" : "advanced", source.string(), out.string()});
    fs::remove_all(out);
    return measured[{source, mode}] = run;
}

void BM_Preview(benchmark::State& state)
{
    SetRunLibraryMessages(false);
    const int pages = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const fs::path& source = bench::PagesPdf(pages, 16, false);
    const ToolRun& tool = ToolPreview(source, mode);
    const ToolRun& reference = ReferenceDraw(source);
    PreviewResult result;
    double seconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        result = Preview(source, mode);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (result.items != pages)
        state.SkipWithError("not every page was listed");
    state.counters["pages"] = pages;
    state.counters["first_s"] = result.firstSeconds;
    state.counters["peak_MB"] = tool.peakMB;
    state.counters["tool_s"] = tool.seconds;
    state.counters["mutool_s"] = reference.seconds;
    state.counters["mutool_peak_MB"] = reference.peakMB;
    state.counters["x_mutool"] = reference.seconds > 0 ? seconds / reference.seconds : 0;
}

}  // namespace

// Text pages under nodes of 16 kids, undamaged, so that both tools draw the
// same pages; one run each, as the larger case takes minutes.
BENCHMARK(BM_Preview)
    ->ArgsProduct({{400, 10000}, {1, 2}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
