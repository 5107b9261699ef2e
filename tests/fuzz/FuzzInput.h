#pragma once
// The engines and the document session read and write files by path, so
// each fuzz input lives in a memory file (memfd) named by its /proc/self/fd
// path, and so does every output. A file on disk cost more than the work on
// the input: each rewrite of a truncated file is flushed when it is closed.
// The memory files are made once per process; each input only rewrites them.
//
// The object-stream expansion and the streams' inflation get a budget of
// 64 KiB instead of the product's 1 MiB and more: a quarter of the grown
// corpora descends from the object-stream bombs, and each of those inputs
// inflated its whole budget in the scan and again in each write, most of
// the targets' time. The budget still runs out, as it does on a bomb in the
// product, only sooner.
#include "pdf/streams/ObjectStreams.h"
#include "runstate/RecoveryJob.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
    {
        static const bool limited = (LimitExpansionBudget(uint64_t{64} << 10), true);
        (void)limited;
        const int source = MemoryFile("source.pdf");
        if (ftruncate(source, 0) != 0)
            std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t put = pwrite(source, data + done, size - done, static_cast<off_t>(done));
            if (put <= 0)
                std::abort();
            done += static_cast<size_t>(put);
        }
        ProcessRunningFlag() = 1;
    }

    std::filesystem::path Source() const { return PathOf(MemoryFile("source.pdf")); }
    std::filesystem::path Output(const char* name) const { return PathOf(MemoryFile(name)); }

private:
    static int MemoryFile(const std::string& name)
    {
        static std::map<std::string, int> files;
        auto [file, added] = files.try_emplace(name, -1);
        if (added && (file->second = memfd_create(name.c_str(), MFD_CLOEXEC)) < 0)
            std::abort();
        return file->second;
    }
    static std::filesystem::path PathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
};
