// The mending worked out ahead of the write on other threads gives every
// object the bytes, and the report the counts, that mending the objects
// one after the other gives: also where the inflation allowance runs out
// part-way, where a source was sent as text, and when a stop comes.
#include "pdf/mending/MendingAhead.h"
#include "pdf/mending/ObjectMending.h"
#include "pdf/streams/FlateData.h"
#include "pdf/streams/InflationLedger.h"
#include "runstate/RecoveryJob.h"
#include "runstate/WorkerThread.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Pages whose Flate content inflates far (a long comment line) and holds a
// stray ")" the content mending blanks, with a stray token in every page
// dictionary: each object has something to mend, and the allowance (a
// multiple of the source's size) runs out part-way through the pages.
fixture::PdfFile FarInflatingPages(int pages)
{
    fixture::PdfSpec spec;
    spec.pages = pages;
    spec.flateContent = true;
    spec.pageContent = "\n%" + std::string(40000, '=') + "\n) 0 0 m\n";
    spec.pageExtra = " ) ";
    return fixture::BuildPdf(spec);
}

// Every object's text, in file order, where `bytes` holds `file` with each
// LF turned into CR LF when `crlf`.
std::vector<std::string_view> ObjectTexts(const fixture::PdfFile& file, std::string_view bytes, bool crlf)
{
    const auto moved = [&file, crlf](size_t offset) {
        return crlf ? offset + static_cast<size_t>(std::count(file.bytes.begin(),
                                                              file.bytes.begin() + static_cast<ptrdiff_t>(offset), '\n'))
                    : offset;
    };
    std::vector<std::pair<size_t, int>> order;
    for (const auto& [number, offset] : file.offsets)
        order.emplace_back(offset, number);
    std::sort(order.begin(), order.end());
    std::vector<std::string_view> texts;
    for (const auto& [offset, number] : order) {
        const auto [begin, end] = file.ObjectRange(number);
        texts.push_back(bytes.substr(moved(begin), moved(end) - moved(begin)));
    }
    return texts;
}

struct Mending {
    std::vector<std::optional<std::string>> objects;
    int64_t streams = 0;
    int64_t syntax = 0;
    int64_t content = 0;
    bool operator==(const Mending&) const = default;
};

template <typename ForecastOf>
Mending MendAll(std::string_view source, const std::vector<std::string_view>& texts, ForecastOf forecastOf)
{
    pdf::ObjectMending mending(source, pdf::ReadSourceFacts(source));
    Mending result;
    forecastOf(mending, [&](size_t index, pdf::MendingForecast* forecast) {
        result.objects.push_back(mending.Mended(texts[index], forecast));
    });
    result.streams = mending.StreamsMended();
    result.syntax = mending.SyntaxMendedCount();
    result.content = mending.ContentStreamsMended();
    return result;
}

Mending MendInOrder(std::string_view source, const std::vector<std::string_view>& texts)
{
    return MendAll(source, texts, [&texts](pdf::ObjectMending&, const auto& mend) {
        for (size_t i = 0; i < texts.size(); ++i)
            mend(i, nullptr);
    });
}

class MendingAheadTest : public ::testing::Test {
protected:
    void SetUp() override { ProcessRunningFlag().store(1); }
    void TearDown() override { ProcessRunningFlag().store(0); }
};

// A forecast of every object, made first and taken in order: the forecasts
// inflated without the allowance, and the write takes each only where the
// allowance left would have let it end the same way.
TEST_F(MendingAheadTest, ForecastsTakenInOrderMendAsTheOneThreadRunDoes)
{
    const fixture::PdfFile file = FarInflatingPages(120);
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "sent as text" : "as written");
        const std::string bytes = crlf ? fixture::ToCrlf(file.bytes) : file.bytes;
        const std::vector<std::string_view> texts = ObjectTexts(file, bytes, crlf);
        const Mending alone = MendInOrder(bytes, texts);
        // The allowance ran out part-way: some content was mended, not all.
        EXPECT_GT(alone.content, 0);
        EXPECT_LT(alone.content, 120);
        const Mending forecast = MendAll(bytes, texts, [&texts, &bytes](pdf::ObjectMending& mending, const auto& mend) {
            mending.PrepareForecasts();
            pdf::StreamBodies guess(bytes);
            std::vector<pdf::MendingForecast> forecasts;
            for (const std::string_view text : texts)
                forecasts.push_back(mending.Forecast(text, true, guess));
            for (size_t i = 0; i < texts.size(); ++i)
                mend(i, &forecasts[i]);
        });
        EXPECT_TRUE(forecast == alone);
    }
}

// The same through the workers, when the process may use two processors.
TEST_F(MendingAheadTest, WorkersAheadMendAsTheOneThreadRunDoes)
{
    if (UsableProcessors() < 2)
        GTEST_SKIP() << "one processor: no worker starts";
    const fixture::PdfFile file = FarInflatingPages(300);
    const std::vector<std::string_view> texts = ObjectTexts(file, file.bytes, false);
    ASSERT_GT(texts.size(), 512u);
    const Mending alone = MendInOrder(file.bytes, texts);
    const Mending ahead = MendAll(file.bytes, texts, [&texts](pdf::ObjectMending& mending, const auto& mend) {
        pdf::MendingAhead window(mending, texts.size(), [&texts](size_t index) { return texts[index]; });
        EXPECT_GT(window.Workers(), 0u);
        for (size_t i = 0; i < texts.size(); ++i) {
            auto forecast = window.Take(i);
            mend(i, forecast ? &*forecast : nullptr);
        }
    });
    EXPECT_TRUE(ahead == alone);
}

// A stop part-way: the write ends where it is, the workers end with it, and
// what was written before the stop is what the one-thread run wrote.
TEST_F(MendingAheadTest, StopPartWayEndsTheWorkers)
{
    const fixture::PdfFile file = FarInflatingPages(300);
    const std::vector<std::string_view> texts = ObjectTexts(file, file.bytes, false);
    const Mending alone = MendInOrder(file.bytes, texts);
    const size_t stopAt = texts.size() / 3;
    const Mending ahead = MendAll(file.bytes, texts, [&](pdf::ObjectMending& mending, const auto& mend) {
        pdf::MendingAhead window(mending, texts.size(), [&texts](size_t index) { return texts[index]; });
        for (size_t i = 0; i < texts.size() && IsProcessRunning(); ++i) {
            auto forecast = window.Take(i);
            mend(i, forecast ? &*forecast : nullptr);
            if (i + 1 == stopAt)
                ProcessRunningFlag().store(0);
        }
    });
    ASSERT_EQ(ahead.objects.size(), stopAt);
    EXPECT_TRUE(std::equal(ahead.objects.begin(), ahead.objects.end(), alone.objects.begin()));
}

// The ledger's verdict against inflating with the cap the allowance sets:
// where it takes an inflation, inflating there ends the same way, and it
// draws what that inflation would have.
TEST_F(MendingAheadTest, LedgerTakesOnlyWhatTheAllowanceWouldHaveEndedAlike)
{
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += std::to_string(i * 7919 % 100003) + " 0 m\n";
    const std::string whole = pdf::Deflate(text);
    const std::string broken = whole.substr(0, whole.size() / 2);
    const uint64_t bigCap = uint64_t{1} << 30;
    for (const std::string& data : {whole, broken}) {
        uint64_t produced = 0;
        const pdf::InflateEnd ahead = pdf::InflateInto(data, bigCap, [&produced](std::string_view piece) {
            produced += piece.size();
        });
        ASSERT_GT(produced, 0u);
        ASSERT_NE(ahead, pdf::InflateEnd::Unfinished);
        pdf::InflationLedger ledger;
        ledger.Note(ahead, produced);
        for (const uint64_t allowance : {uint64_t{0}, produced - 1, produced, produced + 1, produced * 2}) {
            for (const uint64_t cap : {produced - 1, produced, bigCap}) {
                SCOPED_TRACE(std::to_string(allowance) + " left, cap " + std::to_string(cap));
                uint64_t left = allowance;
                const bool taken = ledger.DrawFrom(left, cap);
                uint64_t direct = 0;
                const pdf::InflateEnd end =
                    allowance == 0 ? pdf::InflateEnd::Unfinished
                                   : pdf::InflateInto(data, std::min(cap, allowance),
                                                      [&direct](std::string_view piece) { direct += piece.size(); });
                if (taken) {
                    EXPECT_EQ(end, ahead);
                    EXPECT_EQ(left, allowance - direct);
                } else {
                    EXPECT_EQ(left, allowance);
                }
                // Wherever the direct inflation had room to end, the ledger takes it.
                EXPECT_EQ(taken, allowance > 0 && produced <= std::min(cap, allowance));
            }
        }
    }
    pdf::InflationLedger unfinished;
    unfinished.Note(pdf::InflateEnd::Unfinished, 10);
    uint64_t left = bigCap;
    EXPECT_FALSE(unfinished.DrawFrom(left, bigCap));
}

// Both engines, held to one processor and then to two: the same file and
// the same report.
TEST_F(MendingAheadTest, BothModesWriteTheSameOnOneProcessorAndOnTwo)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &before))
            allowed.push_back(cpu);
    if (allowed.size() < 2)
        GTEST_SKIP() << "one processor";
    const auto holdTo = [](const std::vector<int>& cpus) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : cpus)
            CPU_SET(cpu, &set);
        return sched_setaffinity(0, sizeof set, &set) == 0;
    };
    fixture::TempDir dir;
    fixture::PdfFile file = FarInflatingPages(300);
    fixture::BlankXref(file);
    fixture::WriteFile(dir / "source.pdf", file.bytes);
    fixture::WriteFile(dir / "text.pdf", fixture::ToCrlf(file.bytes));
    for (const char* source : {"source.pdf", "text.pdf"}) {
        for (int mode = 0; mode < 2; ++mode) {
            SCOPED_TRACE(std::string(source) + (mode == 0 ? " standard" : " advanced"));
            std::vector<std::string> outputs;
            std::vector<RepairFacts> facts;
            for (const std::vector<int>& cpus : {std::vector<int>{allowed[0]}, allowed}) {
                ASSERT_TRUE(holdTo(cpus));
                const auto output = dir / ("out-" + std::to_string(cpus.size()) + ".pdf");
                if (mode == 0) {
                    CVarkelAdvanceModeRecCls engine;
                    EXPECT_TRUE(engine.ScanPdfObjects(dir / source) && engine.WriteRepairedPdf(output, dir / source));
                    facts.push_back(engine.m_facts);
                } else {
                    CAdvancedRebuildCls engine;
                    EXPECT_EQ(engine.Run(dir / source, output), 1);
                    facts.push_back(engine.m_facts);
                }
                outputs.push_back(fixture::ReadFile(output));
            }
            ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
            EXPECT_TRUE(outputs[0] == outputs[1]);
            EXPECT_EQ(facts[0].contentStreamsMended, facts[1].contentStreamsMended);
            EXPECT_EQ(facts[0].streamsMended, facts[1].streamsMended);
            EXPECT_EQ(facts[0].objects, facts[1].objects);
            EXPECT_GT(facts[0].contentStreamsMended, 0);
            EXPECT_LT(facts[0].contentStreamsMended, 300);
        }
    }
}

}  // namespace
