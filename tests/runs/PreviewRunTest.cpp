#include "jobs/ScratchFolder.h"
#include "jobs/ControlIds.h"
#include "jobs/OutputNaming.h"
#include "jobs/PreviewRun.h"
#include "jobs/SaveRun.h"
#include "runstate/RecoveryJob.h"
#include "runstate/WorkerThread.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RecordingPageView.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
namespace id = PreviewControl;

namespace {

constexpr const char* kScanning = "Please wait while scanning....";
constexpr const char* kRepairing = "Please wait while pdf file is repairing....";
constexpr const char* kExtracting = "Please wait while images are extracting....";

// A preview page with a scratch folder of its own.
class PreviewRunTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        scratch = dir / "scratch";
        fs::create_directory(scratch);
        page.m_nRecoveryMode = GetParam();
        page.m_strScratchFolder = scratch.string() + "/";
    }

    void Run(const fs::path& source)
    {
        page.m_strSourcePath = source;
        PreviewWorkerProc(page, view);
    }

    std::vector<std::string> TempPdfs() const { return runtest::NamesMatching(scratch, "Tmp.{6}\\.pdf"); }

    // status: what the status line says at the end; empty when it is hidden.
    void ExpectFinished(int items, const std::string& status = {}) { ExpectFinishedOn(view, items, status); }

    void ExpectFinishedOn(const RecordingPageView& view, int items, const std::string& status)
    {
        EXPECT_EQ(ProcessRunningFlag().load(), 0);
        EXPECT_FALSE(view.Shown(id::kProgress));
        EXPECT_EQ(view.Shown(id::kStatus), !status.empty());
        if (!status.empty()) {
            EXPECT_EQ(view.Text(id::kStatus), status);
        }
        EXPECT_FALSE(view.Shown(id::kStop));
        EXPECT_TRUE(view.Shown(id::kNext));
        EXPECT_TRUE(view.Enabled(id::kShowPreview));
        EXPECT_EQ(view.Shown(id::kTotalLabel), items > 0);
        EXPECT_EQ(view.Shown(id::kCount), items > 0);
        if (items > 0) {
            EXPECT_EQ(view.Text(id::kCount), std::to_string(items));
        }
        EXPECT_FALSE(fs::exists(scratch / "tmp.png"));
    }

    fixture::TempDir dir;
    fs::path scratch;
    PreviewPageState page;
    RecordingPageView view;
};

std::vector<std::string> Labels(int count)
{
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i)
        labels.push_back("Image" + std::to_string(i));
    return labels;
}

}  // namespace

TEST_P(PreviewRunTest, PagesFirstThenImagesLabelledInOrder)
{
    Run(runtest::WriteThreePagesTwoImages(dir / "report.pdf"));

    EXPECT_EQ(view.ItemTexts(), Labels(5));
    EXPECT_EQ(view.ItemImages(), (std::vector<int>{0, 1, 2, 3, 4}));
    const std::vector<QImage> images = view.Images();
    ASSERT_EQ(images.size(), 5u);
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].size(), QSize(200, 200));
        // Page renderings are mostly white paper; the image objects have no
        // white at all and keep their shape: the 64 x 48 one leaves a quarter
        // of the frame white, the square one none.
        if (i < 3) {
            EXPECT_GT(runtest::TransparentShare(images[i]), 0.5) << "item " << i;
        } else {
            EXPECT_NEAR(runtest::TransparentShare(images[i]), i == 3 ? 0.25 : 0.0, 0.01) << "item " << i;
        }
    }
    ExpectFinished(5);
    EXPECT_EQ(page.m_strPreviewFile, scratch / kPreviewCopyName);
    EXPECT_TRUE(fs::is_regular_file(page.m_strPreviewFile));
    // The repair is written once: the Standard preview copy is the repaired
    // file that was listed, under a second name.
    if (GetParam() == 1) {
        ASSERT_EQ(TempPdfs().size(), 1u);
        EXPECT_TRUE(fs::equivalent(page.m_strPreviewFile, scratch / TempPdfs()[0]));
    }
}

TEST_P(PreviewRunTest, VisibleStepsComeInTheirOrder)
{
    Run(runtest::WriteThreePagesTwoImages(dir / "report.pdf"));
    const std::vector<std::string> steps = view.VisibleSteps();

    const std::vector<std::string> start =
        GetParam() == 1 ? std::vector<std::string>{"items-cleared", "images-cleared", "hide 1017", "hide 1036",
                                                   "show 1027", "show 1011", "hide 1008", "show 1033",
                                                   "range 1027 0 1000", std::string("text 1011 ") + kScanning}
                        : std::vector<std::string>{"items-cleared", "images-cleared", "hide 1017", "hide 1036",
                                                   "show 1027", "hide 1008", "show 1033", "show 1011",
                                                   "range 1027 0 1000", std::string("text 1011 ") + kRepairing};
    ASSERT_GE(steps.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + start.size()), start);

    const std::vector<std::string> end = {"hide 1027", "hide 1011", "hide 1033", "show 1008",
                                          "show 1017", "show 1036", "text 1036 5", "enable 1009"};
    EXPECT_EQ(std::vector<std::string>(steps.end() - end.size(), steps.end()), end);

    // The list is attached before the first thumbnail, and each thumbnail is
    // listed as soon as it is made, in order.
    const auto attach = std::find(steps.begin(), steps.end(), "attach");
    ASSERT_NE(attach, steps.end());
    std::vector<std::string> listing;
    std::copy_if(attach, steps.end(), std::back_inserter(listing),
                 [](const std::string& step) { return step == "image" || step.rfind("insert ", 0) == 0; });
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        expected.push_back("image");
        expected.push_back("insert " + std::to_string(i) + " Image" + std::to_string(i) + " " + std::to_string(i));
    }
    EXPECT_EQ(listing, expected);
    EXPECT_EQ(std::count(steps.begin(), attach, "image"), 0);

    const std::vector<std::string> statuses =
        GetParam() == 1 ? std::vector<std::string>{kScanning, kRepairing, kExtracting}
                        : std::vector<std::string>{kRepairing, kExtracting};
    EXPECT_EQ(view.TextsOf(id::kStatus), statuses);
}

TEST_P(PreviewRunTest, NothingListedRunsTheFallbackAndListsItsFile)
{
    // Pages, their content and page tree gone, no images: the repaired file
    // has nothing to show.
    fixture::PdfFile pdf = fixture::BuildPdf(fixture::PdfSpec{});
    fixture::BlankObject(pdf, pdf.pages.front());
    fixture::BlankObject(pdf, pdf.pages.front() + 1);
    fixture::BlankObject(pdf, pdf.rootNode);
    fixture::WriteFile(dir / "pageless.pdf", pdf.bytes);
    Run(dir / "pageless.pdf");

    // The fallback file was written beside the repaired one ...
    const std::vector<std::string> temporaries = TempPdfs();
    ASSERT_EQ(temporaries.size(), 2u);
    fs::path fallback;
    for (const std::string& name : temporaries)
        if (fixture::ReadFile(scratch / name).find("/Kids[ 1 0 R]") != std::string::npos)
            fallback = scratch / name;
    ASSERT_FALSE(fallback.empty()) << "no fallback file among the temporary files";
    if (GetParam() == 2) {
        EXPECT_EQ(view.TextsOf(id::kStatus), (std::vector<std::string>{kRepairing, kScanning, kExtracting}));
    }

    // ... and what the list shows is exactly the listing of that file.
    RecordingPageView alone;
    ProcessRunningFlag().store(1);
    ASSERT_TRUE(FillImageList(alone, fallback, dir / "alone.png"));
    ProcessRunningFlag().store(0);
    EXPECT_EQ(view.ItemTexts(), alone.ItemTexts());
    ExpectFinished(static_cast<int>(view.ItemTexts().size()));
}

TEST_P(PreviewRunTest, FallbackListsTheImagesThatTheRepairCouldNotPlace)
{
    // Two images, but the only page and the page tree are gone.
    fixture::PdfSpec spec;
    spec.images = {fixture::Image(fixture::ImageKind::Rgb, 16, 16), fixture::Image(fixture::ImageKind::Rgb, 24, 8)};
    fixture::PdfFile pdf = fixture::BuildPdf(spec);
    fixture::BlankObject(pdf, pdf.pages.front());
    fixture::BlankObject(pdf, pdf.rootNode);
    fixture::WriteFile(dir / "pageless.pdf", pdf.bytes);
    Run(dir / "pageless.pdf");

    // Whichever file listed them, both images are there, after any page.
    const std::vector<QImage> images = view.Images();
    ASSERT_GE(images.size(), 2u);
    // 16 x 16 fills the frame; 24 x 8 keeps its shape, a third of its height.
    EXPECT_EQ(runtest::TransparentShare(images[images.size() - 2]), 0.0);
    EXPECT_NEAR(runtest::TransparentShare(images.back()), 2.0 / 3, 0.01);
    EXPECT_EQ(view.ItemTexts(), Labels(static_cast<int>(images.size())));
    ExpectFinished(static_cast<int>(images.size()));
}

// Images are shown as a page shows them: a stencil mask in black on white,
// an image under a soft mask only where the mask lets it through.
TEST_P(PreviewRunTest, MaskedImagesLookAsOnThePage)
{
    fixture::PdfSpec spec;
    fixture::ImageSpec stencil;
    stencil.kind = fixture::ImageKind::Raw;
    stencil.rawDictionary = "/Width 8 /Height 8 /ImageMask true /BitsPerComponent 1";
    stencil.rawData = std::string(8, '\0');   // every sample paints
    spec.images.push_back(stencil);
    // The soft mask: the left half opaque, the right half clear.
    std::string mask;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            mask += static_cast<char>(x < 4 ? 255 : 0);
    spec.extraObjects.push_back("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                                "/BitsPerComponent 8 /Length 64 >>\nstream\n" + mask + "\nendstream");
    fixture::ImageSpec& masked = spec.images.emplace_back();
    masked.kind = fixture::ImageKind::Raw;
    for (int i = 0; i < 64; ++i)
        masked.rawData += std::string("\xff\x00\x00", 3);   // red
    // Its number does not depend on the dictionary that names it.
    const int maskNumber = fixture::BuildPdf(spec).extras.front();
    masked.rawDictionary = "/Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask " +
                           std::to_string(maskNumber) + " 0 R";
    fixture::WriteFile(dir / "masked.pdf", fixture::BuildPdf(spec).bytes);
    Run(dir / "masked.pdf");

    // The page, the stencil, the masked image, then the soft mask itself.
    const std::vector<QImage> images = view.Images();
    ASSERT_EQ(images.size(), 4u);
    const QRgb stencilMiddle = images[1].pixel(100, 100);
    EXPECT_EQ(stencilMiddle, 0xFF000000u) << std::hex << stencilMiddle;
    EXPECT_EQ(images[2].pixel(50, 100), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(images[2].pixel(150, 100)), 0);   // white, shown as transparent
    ExpectFinished(4);
}

TEST_P(PreviewRunTest, StopDuringRenderingKeepsWhatWasListedAndRunsNoFallback)
{
    view.onEvent = [](const std::string& event) {
        if (event == "image")
            ProcessRunningFlag().store(0);
    };
    Run(runtest::WriteThreePagesTwoImages(dir / "report.pdf"));

    EXPECT_EQ(view.Images().size(), 1u);        // no later page, no image object
    EXPECT_EQ(view.ItemTexts(), Labels(1));
    const std::vector<std::string> steps = view.VisibleSteps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "attach"), 1);
    const std::vector<std::string> statuses = view.TextsOf(id::kStatus);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[statuses.size() - 2], kExtracting);   // no fallback scan followed
    // Standard keeps its repaired file, Advanced deletes it; no second file either way.
    EXPECT_EQ(TempPdfs().size(), GetParam() == 1 ? 1u : 0u);
    ExpectFinished(1, "Stopped after 1 of 3 pages.");
}

TEST_P(PreviewRunTest, StopAmongTheImageObjectsSaysHowFarTheRunGot)
{
    bool stopped = false;
    view.onEvent = [&stopped](const std::string& event) {
        // The fifth thumbnail is the second image object.
        if (!stopped && event == "insert 3 Image3 3") {
            stopped = true;
            ProcessRunningFlag().store(0);
        }
    };
    Run(runtest::WriteThreePagesTwoImages(dir / "report.pdf"));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(view.ItemTexts(), Labels(4));
    const std::string status = view.Text(id::kStatus);
    EXPECT_TRUE(status.starts_with("Stopped after all 3 pages, at object ")) << status;
    ExpectFinished(4, status);
}

// A stop answered after the listing went through whole stopped nothing: the
// preview is shown finished.
TEST_P(PreviewRunTest, StopAnsweredAfterTheWholeListingShowsTheFinishedPreview)
{
    view.onEvent = [](const std::string& event) {
        if (event == "hide 1027")   // the first of the end steps
            ProcessRunningFlag().store(0);
    };
    Run(runtest::WriteThreePagesTwoImages(dir / "report.pdf"));
    ExpectFinished(5);
}

TEST_P(PreviewRunTest, StopDuringTheRepairSkipsEveryLaterStage)
{
    view.onEvent = [](const std::string& event) {
        if (event == std::string("text 1011 ") + kRepairing)
            ProcessRunningFlag().store(0);
    };
    Run(runtest::WriteThreePagesTwoImages(dir / "report.pdf"));
    EXPECT_TRUE(view.Images().empty());
    const std::vector<std::string> statuses = view.TextsOf(id::kStatus);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), kExtracting), 0);
    ExpectFinished(0, "Stopped while repairing; nothing listed.");
    EXPECT_TRUE(view.Messages().empty());
}

TEST_P(PreviewRunTest, SecondRunStartsFromAnEmptyList)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    Run(source);
    Run(source);
    EXPECT_EQ(view.ItemTexts(), Labels(5));
    EXPECT_EQ(view.Images().size(), 5u);
    const std::vector<std::string> steps = view.VisibleSteps();
    const auto second = std::find(steps.begin() + 1, steps.end(), "items-cleared");
    ASSERT_NE(second, steps.end());
    EXPECT_EQ(*(second + 1), "images-cleared");
    ExpectFinished(5);
}

// What the save of a source says about it, as its message.
std::string SaveMessageFor(const fs::path& source, int mode, const fs::path& destination)
{
    SavePageState save;
    save.m_nSourceKind = 1;
    save.m_nRecoveryMode = mode;
    save.m_strSourcePath = source;
    RecordingPageView saveView;
    saveView.SetText(SaveControl::kDestination, destination.string());
    SaveWorkerProc(save, saveView);
    const std::vector<std::string> messages = saveView.Messages();
    return messages.empty() ? std::string() : messages.back();
}

// A file that is no PDF, an empty one and a missing one: nothing is listed,
// and the preview says what the save says, before anything else.
TEST_P(PreviewRunTest, SourceTheSaveRefusesIsRefusedAlikeAndNothingIsListed)
{
    const struct {
        const char* name;
        const char* bytes;   // nullptr: no file at all
        const char* status;
    } cases[] = {
        {"notes.pdf", "Shopping list: milk, bread, eggs.\n", "Not repaired: not a PDF file"},
        {"empty.pdf", "", nullptr},
        {"missing.pdf", nullptr, nullptr},
    };
    const fs::path out = dir / "out";
    fs::create_directory(out);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPageView view;
        const fs::path source = dir / c.name;
        if (c.bytes != nullptr)
            fixture::WriteFile(source, c.bytes);
        page.m_strSourcePath = source;
        PreviewWorkerProc(page, view);
        EXPECT_TRUE(view.ItemTexts().empty());
        EXPECT_TRUE(view.Images().empty());
        EXPECT_TRUE(page.m_strPreviewFile.empty());
        EXPECT_FALSE(page.m_strFailure.empty());
        const std::vector<std::string> messages = view.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], SaveMessageFor(source, GetParam(), out));
        EXPECT_NE(messages[0].find(source.string() + ": not repaired: "), std::string::npos) << messages[0];
        const std::string status = view.Text(id::kStatus);
        if (c.status != nullptr) {
            EXPECT_EQ(status, c.status);
        }
        EXPECT_TRUE(status.starts_with("Not repaired: ")) << status;
        ExpectFinishedOn(view, 0, status);
        ProcessRunningFlag().store(0);
    }
}

// A source deleted once the run has started is named as gone, not as a
// file without pages.
TEST_P(PreviewRunTest, SourceDeletedDuringTheRunIsNamedAsGone)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    view.onEvent = [&source](const std::string& event) {
        if (event.starts_with("text 1011 "))
            fs::remove(source);
    };
    Run(source);
    EXPECT_TRUE(view.ItemTexts().empty());
    EXPECT_NE(page.m_strFailure.find("the file does not exist"), std::string::npos) << page.m_strFailure;
    ExpectFinished(0, view.Text(id::kStatus));
    EXPECT_TRUE(view.Text(id::kStatus).starts_with("Not repaired: ")) << view.Text(id::kStatus);
}

TEST_P(PreviewRunTest, FailureInTheRunStillRestoresThePage)
{
    bool thrown = false;
    view.onEvent = [&thrown](const std::string& event) {
        if (!thrown && event == std::string("text 1011 ") + kRepairing) {
            thrown = true;
            throw std::runtime_error("out of memory");
        }
    };
    Run(runtest::WriteThreePagesTwoImages(dir / "report.pdf"));
    ASSERT_TRUE(thrown);
    ExpectFinished(0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PreviewRunTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? "Standard" : "Advanced";
                         });

TEST(PreviewStart, EmptiesTheScratchFolderAndRunsOnAWorker)
{
    fixture::TempDir root;
    const char* oldTmp = getenv("TMPDIR");
    const std::string saved = oldTmp != nullptr ? oldTmp : "";
    setenv("TMPDIR", root.path().c_str(), 1);
    const fs::path folder = GetScratchFolder();
    fixture::WriteFile(folder / "left-over.pdf", "old");

    PreviewPageState page;
    page.m_nRecoveryMode = 1;
    page.m_strSourcePath = runtest::WriteThreePagesTwoImages(root / "report.pdf");
    RecordingPageView view;
    StartPreviewRun(page, view);
    WaitForWorkerThreads();

    EXPECT_EQ(page.m_strScratchFolder, folder);
    EXPECT_FALSE(fs::exists(folder / "left-over.pdf"));
    EXPECT_EQ(view.ItemTexts().size(), 5u);
    for (const std::thread::id thread : view.CallingThreads())
        EXPECT_NE(thread, std::this_thread::get_id());
    ClearScratchFolder();
    if (oldTmp != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
