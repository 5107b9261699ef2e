/*
 * Turns the result of one source into a line of JSON and appends it to a stream. Open or OpenNew
 * must succeed before Write has an effect. The stream is either the standard output handed in,
 * which stays open, or a file opened here, which the destructor closes; m_ownsStream tells them
 * apart.
 */
#include "jobs/RecoveryReport.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using Json = nlohmann::ordered_json;

bool IsUtf8(const std::string& text)
{
    // A strict dump throws type_error on a malformed sequence, so the library that writes the line
    // also decides what counts as UTF-8.
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // The bytes are read as unsigned: a negative char would index outside kDigits. Byte 0xE9 gives
    // "e9".
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

void PutName(Json& object, const char* key, const std::filesystem::path& name)
{
    if (name.empty()) {
        object[key] = nullptr;
        return;
    }
    // Malformed bytes stay in the object as they are; the dump in ReportLineJson replaces them,
    // which is why the exact bytes go under the second key.
    object[key] = name.native();
    if (!IsUtf8(name.native()))
        object[std::string(key) + "_hex"] = Hex(name.native());
}

}  // namespace

std::string ReportLineJson(const ReportLine& line)
{
    Json object;
    PutName(object, "source", line.source);
    PutName(object, "output", line.output);
    object["outcome"] = line.outcome;
    object["reason"] = line.reason.empty() ? Json(nullptr) : Json(line.reason);
    object["mode"] = line.mode == 2 ? "advanced" : "standard";
    object["pages"] = line.facts.pages;
    object["pages_declared"] = line.facts.pagesDeclared ? Json(*line.facts.pagesDeclared) : Json(nullptr);
    object["objects"] = line.facts.objects;
    object["missing_objects"] = line.facts.missingObjects;
    object["streams_mended"] = line.facts.streamsMended;
    object["content_streams_mended"] = line.facts.contentStreamsMended;
    object["fonts_substituted"] = line.facts.fontsSubstituted;
    object["resources_rebuilt"] = line.facts.resourcesRebuilt;
    object["pages_from_orphaned_content"] = line.facts.pagesFromOrphanedContent;
    object["orphaned_content_pages"] = line.facts.orphanedContentPages;
    object["fonts_not_recovered"] = line.facts.fontsNotRecovered;
    object["encrypted"] = line.facts.encrypted;
    // Rounded to whole milliseconds: 1.23456 becomes 1235.06, is cut to 1235 and written as 1.235.
    object["seconds"] = static_cast<double>(static_cast<int64_t>(line.seconds * 1000 + 0.5)) / 1000;
    // Indent -1 keeps the object on one line, and the replace handler keeps a malformed name or
    // reason from throwing.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> RecoveryReport::Open(const std::filesystem::path& file, std::FILE* standardOutput)
{
    if (file == "-") {
        m_stream = standardOutput;
        return std::nullopt;
    }
    m_stream = std::fopen(file.c_str(), "we");
    if (m_stream == nullptr)
        return std::string("cannot be written: ") + std::strerror(errno);
    m_ownsStream = true;
    return std::nullopt;
}

std::optional<std::string> RecoveryReport::OpenNew(const std::filesystem::path& file)
{
    // O_EXCL makes the call fail when the name exists, even as a dangling link, so nothing is
    // emptied.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::string("cannot be written: ") + std::strerror(errno);
    m_stream = ::fdopen(fd, "w");
    if (m_stream == nullptr) {
        ::close(fd);
        return std::string("cannot be written: ") + std::strerror(errno);
    }
    m_ownsStream = true;
    return std::nullopt;
}

RecoveryReport::~RecoveryReport()
{
    if (m_ownsStream)
        std::fclose(m_stream);
}

void RecoveryReport::Write(const ReportLine& line)
{
    // The text is built before the lock, so threads wait for each other only while writing.
    const std::string text = ReportLineJson(line) + "\n";
    const std::lock_guard lock(m_mutex);
    if (m_stream == nullptr)
        return;
    std::fwrite(text.data(), 1, text.size(), m_stream);
    std::fflush(m_stream);
}
