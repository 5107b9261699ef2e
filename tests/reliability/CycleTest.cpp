// Files whose page tree or outline loops back on itself: every engine, the
// document session and the preview finish them in bounded time.
#include "engine_advanced/CAdvancedRebuildCls.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "extract/CPDFMgmtcls.h"
#include "jobs/PreviewRun.h"
#include "runstate/RecoveryJob.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/reliability/CyclicPdf.h"
#include "tests/reliability/Watchdog.h"
#include "tests/runs/RecordingPageView.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The limit applies to each WithinSeconds call, not to a whole test: the standard engine test
// makes three such calls, one engine run and two walks, so it may take up to 3 * 60 = 180 seconds.
constexpr int kSeconds = 60;

class CycleTest : public ::testing::TestWithParam<cyclic::Shape> {
protected:
    void SetUp() override
    {
        source = dir / "looped.pdf";
        fixture::WriteFile(source, cyclic::Build(GetParam().objects));
    }

    // Puts the shape's name in front, since the same test body runs for every shape.
    std::string Label(const std::string& what) const { return std::string(GetParam().name) + ": " + what; }

    // Opens a file in the session and walks all of it: pages, text, objects.
    void WalkDocument(const fs::path& pdf)
    {
        CPDFMgmtcls document;
        document.SetLibraryMessages(false);
        reliability::WithinSeconds(kSeconds, Label("session on " + pdf.filename().string()), [&] {
            if (!document.OpenDocument(pdf))
                return;
            // Pages count from 1 up to and including the page count, while objects below count
            // from 0. Every page goes to the same page.png, as the walk only has to come to an end
            // and nothing reads the pictures.
            for (int page = 1; page <= document.GetPageCount(); ++page)
                document.RenderPage(page, dir / "page.png");
            document.ExtractText(dir / "text.txt");
            for (int i = 0; i < document.GetObjectCount(); ++i) {
                if (document.IsImageObject(i))
                    document.ExtractImage(i, dir / "image.png");
            }
            document.CloseDocument();
        });
    }

    fixture::TempDir dir;
    fs::path source;
};

}  // namespace

TEST_P(CycleTest, SessionWalksTheLoopedFile)
{
    // WalkDocument returns quietly when a file does not open, so opening is asserted here first;
    // otherwise the test could pass without visiting a page.
    CPDFMgmtcls document;
    document.SetLibraryMessages(false);
    ASSERT_TRUE(document.OpenDocument(source));
    document.CloseDocument();
    WalkDocument(source);
}

TEST_P(CycleTest, StandardEngineFinishesAndItsOutputsOpen)
{
    fixture::RunningScope running;
    CVarkelAdvanceModeRecCls engine;
    reliability::WithinSeconds(kSeconds, Label("standard engine"), [&] {
        // A failed ASSERT leaves only this lambda: both writes are skipped, but the walks after it
        // still run.
        ASSERT_TRUE(engine.ScanPdfObjects(source));
        EXPECT_TRUE(engine.WriteRepairedPdf(dir / "repaired.pdf", source));
        EXPECT_TRUE(engine.WriteFallbackPdf(dir / "fallback.pdf", source));
    });
    WalkDocument(dir / "repaired.pdf");
    WalkDocument(dir / "fallback.pdf");
}

TEST_P(CycleTest, AdvancedEngineFinishesAndItsOutputOpens)
{
    fixture::RunningScope running;
    CAdvancedRebuildCls engine;
    reliability::WithinSeconds(kSeconds, Label("advanced engine"),
                               [&] { engine.Run(source, dir / "rebuilt.pdf"); });
    // Having no output is accepted here; the file is walked only if the engine wrote one.
    if (fs::exists(dir / "rebuilt.pdf"))
        WalkDocument(dir / "rebuilt.pdf");
}

TEST_P(CycleTest, PreviewFinishesInBothModes)
{
    for (const int mode : {1, 2}) {
        // A scratch folder per mode keeps the second round from meeting files of the first.
        const fs::path scratch = dir / ("scratch" + std::to_string(mode));
        fs::create_directory(scratch);
        PreviewPageState page;
        page.m_nRecoveryMode = mode;
        page.m_strSourcePath = source;
        page.m_strScratchFolder = scratch.string() + "/";
        RecordingPageView view;
        reliability::WithinSeconds(kSeconds, Label("preview in mode " + std::to_string(mode)),
                                   [&] { PreviewWorkerProc(page, view); });
        EXPECT_EQ(ProcessRunningFlag().load(), 0);
        // Ending in time is not enough: a preview that gave up without listing an item fails here.
        EXPECT_FALSE(view.ItemTexts().empty()) << "mode " << mode;
    }
}

// The shape's name becomes the end of the test name, so GoogleTest needs it unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, CycleTest, ::testing::ValuesIn(cyclic::Shapes()),
                         [](const ::testing::TestParamInfo<cyclic::Shape>& info) { return info.param.name; });
