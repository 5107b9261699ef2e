// The library's view of an open file: every read, after seeks forwards,
// backwards, into what was read last and past it, gives the file's bytes at
// the place sought, as the library's own file stream would.
#include "extract/FileStream.h"
#include "tests/extract/LibraryContext.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 200 KB that differ at every offset within a few bytes: the offset in hex
// every eight bytes.
std::string PatternedBytes()
{
    std::string bytes;
    char word[24];
    for (int64_t at = 0; bytes.size() < 200 * 1024; at += 8) {
        std::snprintf(word, sizeof word, "%07llx;", static_cast<unsigned long long>(at));
        bytes += word;
    }
    return bytes;
}

// `count` bytes read from `offset` after a seek there (whence from the
// start, from here or from the end, as fz_seek takes them).
std::string ReadAt(fz_context* ctx, fz_stream* stream, int64_t offset, int whence, size_t count)
{
    fz_seek(ctx, stream, offset, whence);
    std::string out(count, '\0');
    out.resize(fz_read(ctx, stream, reinterpret_cast<unsigned char*>(out.data()), count));
    return out;
}

TEST(FileStream, ReadsTheFileWhereverItSeeks)
{
    fixture::TempDir dir;
    const std::string bytes = PatternedBytes();
    const int64_t size = static_cast<int64_t>(bytes.size());
    const auto path = dir.path() / "patterned.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    RecordingContext context;
    fz_context* ctx = context.get();
    fz_stream* stream = extract::OpenFileStream(ctx, fd);

    struct Seek {
        int64_t offset;
        int whence;
        size_t count;
        int64_t expectedAt;   // where the bytes read come from
    };
    const std::vector<Seek> seeks = {
        {0, SEEK_SET, 10, 0},                  // the first block
        {100, SEEK_SET, 10, 100},              // forwards inside it
        {50, SEEK_SET, 20, 50},                // backwards inside it
        {4090, SEEK_SET, 20, 4090},            // across its end: the next block follows on
        {150000, SEEK_SET, 100000, 150000},    // far on, to the end of the file (cut short)
        {149000, SEEK_SET, 30, 149000},        // just before the block read last
        {148700, SEEK_SET, 30, 148700},        // further back, inside the block read backwards
        {10, SEEK_SET, 70000, 10},             // back to the start, past a whole buffer
        {-20, SEEK_CUR, 40, 70000 + 10 - 20},  // relative, backwards
        {-5, SEEK_END, 10, size - 5},          // from the end: five bytes are there
        {size, SEEK_SET, 10, size},            // at the end: nothing
        {size + 100, SEEK_SET, 10, size + 100},  // past it: nothing
        {3, SEEK_SET, 5, 3},                   // and back after that
    };
    for (const Seek& seek : seeks) {
        SCOPED_TRACE("seek to " + std::to_string(seek.offset) + " whence " + std::to_string(seek.whence));
        const std::string read = ReadAt(ctx, stream, seek.offset, seek.whence, seek.count);
        const std::string expected = bytes.substr(static_cast<size_t>(std::min(seek.expectedAt, size)), seek.count);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(fz_tell(ctx, stream), seek.expectedAt + static_cast<int64_t>(expected.size()));
    }

    // A seek before the start is refused, as the library's stream refuses it.
    int code = 0;
    fz_try(ctx)
        fz_seek(ctx, stream, -1, SEEK_SET);
    fz_catch(ctx)
        code = fz_caught(ctx);
    EXPECT_NE(code, 0);

    fz_drop_stream(ctx, stream);
    // The descriptor stays the caller's.
    EXPECT_EQ(::close(fd), 0);
}

}  // namespace
