/*
 * Decides from the file system alone whether a source is worth a run, going from the cheapest
 * question to an actual open, and words the first obstacle found as a short reason.
 * ScanFailureReason puts the same questions to a source that gave no result and turns to
 * FailureCause only when they find nothing.
 */
#include "jobs/SourceCheck.h"

#include "jobs/FailureCause.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

std::optional<std::string> SourceProblem(const std::filesystem::path& source)
{
    namespace fs = std::filesystem;
    if (source.empty())
        return "no file was named";
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    // Tested before the error code, which can be set for a missing file too and would then give
    // the vaguer message.
    if (status.type() == fs::file_type::not_found)
        return "the file does not exist";
    if (error)
        return "the file cannot be examined: " + error.message();
    if (status.type() == fs::file_type::directory)
        return "it is a folder, not a file";
    if (status.type() != fs::file_type::regular)
        return "it is not a regular file";
    const auto size = fs::file_size(source, error);
    if (error)
        return "the file cannot be examined: " + error.message();
    if (size == 0)
        return "the file is empty";
    // Both engines keep 32-bit offsets and refuse such a file unread.
    if (size >= (uint64_t{1} << 32))
        return "files of 4 GiB or more cannot be repaired";
    // Opened only to learn whether reading is allowed. The type check above has ruled out a FIFO,
    // on which this open would wait for a writer.
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("the file cannot be read: ") + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
}

std::string ScanFailureReason(const std::filesystem::path& source)
{
    if (auto problem = SourceProblem(source))
        return *problem;
    return FailureCause(source);
}
