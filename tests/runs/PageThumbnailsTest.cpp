#include "jobs/PageThumbnails.h"

#include "extract/CPDFMgmtcls.h"
#include "jobs/Thumbnail.h"
#include "runstate/RecoveryJob.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QThread>

#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 24;

class PageThumbnailsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = runtest::WritePages(dir / "pages.pdf", kPages);
        fs::create_directory(dir / "thumbnails");
        session.SetLibraryMessages(false);
        ASSERT_TRUE(session.OpenDocument(source));
        ASSERT_EQ(session.GetPageCount(), kPages);
        ProcessRunningFlag().store(1);
    }
    void TearDown() override { ProcessRunningFlag().store(0); }

    // Runs over every page, calling `onPage` after recording each one.
    void Make(const std::function<void(int page)>& onPage = {})
    {
        MakePageThumbnails(session, source, dir / "thumbnails", [&](const PageThumbnail& made) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            delivered.push_back(made);
            if (onPage)
                onPage(made.page);
        });
    }

    // Nothing of the workers is left in the scratch folder.
    void ExpectNoScratchRenderings() const
    {
        EXPECT_TRUE(runtest::NamesMatching(dir.path(), "render.*").empty());
    }

    fixture::TempDir dir;
    fs::path source;
    CPDFMgmtcls session;
    std::thread::id caller = std::this_thread::get_id();
    std::vector<PageThumbnail> delivered;
};

// The image-format plugins Qt can load, as files.
QStringList ImagePluginFiles()
{
    QStringList files;
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QDir folder(path + "/imageformats");
        for (const QString& name : folder.entryList({"*.so"}, QDir::Files))
            files << folder.filePath(name);
    }
    return files;
}

// True when every image-format plugin Qt made lives on the calling thread.
bool ImagePluginsOnThisThread(const QStringList& files)
{
    for (const QString& file : files) {
        QPluginLoader loader(file);
        const QObject* plugin = loader.instance();
        if (plugin && plugin->thread() != QThread::currentThread())
            return false;
    }
    return true;
}

}  // namespace

TEST_F(PageThumbnailsTest, EveryPageInOrderWithItsStoredCopy)
{
    Make();
    ASSERT_EQ(delivered.size(), static_cast<size_t>(kPages));
    for (int i = 0; i < kPages; ++i) {
        const PageThumbnail& made = delivered[static_cast<size_t>(i)];
        EXPECT_EQ(made.page, i + 1);
        ASSERT_EQ(made.image.size(), QSize(kThumbnailSize, kThumbnailSize)) << "page " << made.page;
        EXPECT_EQ(made.stored.parent_path(), dir / "thumbnails");
        EXPECT_EQ(LoadPicture(made.stored).convertToFormat(QImage::Format_ARGB32), made.image) << "page " << made.page;
    }
    // Each page says its number, so no two thumbnails are the same.
    EXPECT_NE(delivered[0].image, delivered[1].image);
    ExpectNoScratchRenderings();
    // The session is free again for the caller.
    EXPECT_TRUE(session.RenderPage(1, dir / "again.png"));
}

TEST_F(PageThumbnailsTest, StopOrFailureInTheCallerEndsEveryWorker)
{
    struct Case {
        const char* name;
        bool throws;
    };
    for (const Case c : {Case{"stop", false}, Case{"throw", true}}) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        ProcessRunningFlag().store(1);
        auto endAtThree = [&c](int page) {
            if (page < 3)
                return;
            if (c.throws)
                throw std::runtime_error("no room");
            ProcessRunningFlag().store(0);
        };
        if (c.throws) {
            EXPECT_THROW(Make(endAtThree), std::runtime_error);
        } else {
            Make(endAtThree);
        }
        EXPECT_EQ(delivered.size(), 3u);
        ExpectNoScratchRenderings();
    }
}

// Qt makes its image-format plugins once and hands them to the first thread
// that used Qt. When that was a drawing worker, the plugins stayed on the
// ended worker's freed thread data, and Qt's teardown at exit wrote into it
// (glibc aborted with "corrupted double-linked list" in about 1 run in 250).
// In a fresh process without an application object, as the tool and the
// tests run, the plugins must belong to the thread that ran the workers.
TEST_F(PageThumbnailsTest, ImagePluginsBelongToTheCallerNotToAnEndedWorker)
{
    const QStringList plugins = ImagePluginFiles();
    if (plugins.isEmpty())
        GTEST_SKIP() << "no image-format plugins installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Make();
            ::_exit(delivered.size() == static_cast<size_t>(kPages) && ImagePluginsOnThisThread(plugins) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Sessions beside the first read the whole table again and hold it again:
// no more than the pages pay for or the allowance leaves room for.
TEST(ThumbnailSessionsTest, AsManyAsThePagesPayForAndTheAllowanceHolds)
{
    constexpr size_t MB = size_t{1} << 20;
    struct Case {
        const char* what;
        unsigned processors;
        int pages;
        int objects;
        size_t perSession;
        size_t limit;
        unsigned sessions;
    };
    const Case cases[] = {
        {"an ordinary document: one a processor", 4, 100, 2000, 2 * MB, 6000 * MB, 4},
        {"at most eight", 32, 100, 2000, 2 * MB, 6000 * MB, 8},
        {"no more than pages", 8, 3, 50, MB, 6000 * MB, 3},
        {"one page", 8, 1, 50, MB, 6000 * MB, 1},
        {"no page", 8, 0, 50, MB, 6000 * MB, 0},
        {"no processor counted", 0, 10, 50, MB, 6000 * MB, 1},
        {"10 million objects on 100 pages", 8, 100, 10000000, 400 * MB, 6000 * MB, 1},
        {"a million objects on 1000 pages", 8, 1000, 1000000, 40 * MB, 6000 * MB, 5},
        {"most pages and objects there can be", 8, 2147483647, 2147483647, MB, 6000 * MB, 8},
        {"the allowance holds three", 8, 100, 2000, 100 * MB, 600 * MB, 3},
        {"the first already past half", 8, 100, 2000, 400 * MB, 600 * MB, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailSessions(c.processors, c.pages, c.objects, c.perSession, c.perSession, c.limit), c.sessions)
            << c.what;
}
