#include "extract/FileStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace extract {
namespace {

// A read after a seek elsewhere takes one block; reads that follow each
// other double, up to the buffer (the library's repair walks the whole file).
constexpr size_t kFirstRead = 4096;
constexpr size_t kBufferSize = size_t{64} << 10;
// A seek to before the buffer reads the block that ends this far past the
// place sought, so that a walk backwards over small objects (the library's
// repair looks for the trailer's entries from the last object down) finds
// the next one in it too.
constexpr int64_t kPastSeekBack = 512;

struct FileState {
    int fd = -1;
    int64_t start = 0;      // the file offset of buffer[0]
    size_t filled = 0;      // bytes of the buffer that hold the file from `start`
    size_t lastRead = 0;    // 0 after a seek elsewhere
    unsigned char buffer[kBufferSize];
};

// Reads `size` bytes from `at` into the buffer, which then ends the stream's
// data; the read position is left to the caller.
void Fill(fz_context* ctx, fz_stream* stm, FileState* state, int64_t at, size_t size)
{
    ssize_t got;
    do
        got = ::pread(state->fd, state->buffer, size, at);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(errno));
    state->start = at;
    state->filled = static_cast<size_t>(got);
    state->lastRead = size;
    stm->wp = state->buffer + got;
    stm->pos = at + got;
}

int NextBlock(fz_context* ctx, fz_stream* stm, size_t)
{
    auto* state = static_cast<FileState*>(stm->state);
    const size_t size = state->lastRead == 0 ? kFirstRead : std::min(state->lastRead * 2, kBufferSize);
    Fill(ctx, stm, state, stm->pos, size);
    stm->rp = state->buffer;
    return stm->rp == stm->wp ? EOF : *stm->rp++;
}

void SeekInFile(fz_context* ctx, fz_stream* stm, int64_t offset, int whence)
{
    auto* state = static_cast<FileState*>(stm->state);
    // fz_seek has made a seek from here absolute already.
    if (whence == SEEK_END) {
        struct stat info {};
        if (::fstat(state->fd, &info) != 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(errno));
        offset += info.st_size;
    }
    if (offset < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(EINVAL));
    const bool buffered = state->filled > 0 && offset >= state->start;
    if (buffered && offset - state->start <= static_cast<int64_t>(state->filled)) {
        stm->rp = state->buffer + (offset - state->start);
        return;
    }
    if (state->filled > 0 && offset < state->start) {
        const int64_t at = std::max<int64_t>(0, offset + kPastSeekBack - static_cast<int64_t>(kFirstRead));
        Fill(ctx, stm, state, at, kFirstRead);
        if (offset - at <= static_cast<int64_t>(state->filled)) {
            stm->rp = state->buffer + (offset - at);
            state->lastRead = 0;
            return;
        }
    }
    state->filled = 0;
    state->lastRead = 0;
    stm->rp = stm->wp = state->buffer;
    stm->pos = offset;
}

void DropState(fz_context* ctx, void* state)
{
    fz_free(ctx, state);
}

}  // namespace

fz_stream* OpenFileStream(fz_context* ctx, int fd)
{
    auto* state = static_cast<FileState*>(fz_calloc(ctx, 1, sizeof(FileState)));
    state->fd = fd;
    fz_stream* stream = fz_new_stream(ctx, state, NextBlock, DropState);
    stream->seek = SeekInFile;
    return stream;
}

}  // namespace extract
