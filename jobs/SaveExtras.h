#pragma once
// What a save writes beside the repaired file when asked: the image objects
// and the text of the repaired file. Each returns what it left out and why,
// or nothing when everything was written.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CPDFMgmtcls;

// The repaired file the extras come from, opened at the first extra and
// kept for the next: a file of millions of objects takes seconds to open,
// and its table is held once.
class ExtrasSource {
public:
    explicit ExtrasSource(std::filesystem::path repaired);
    ~ExtrasSource();
    ExtrasSource(const ExtrasSource&) = delete;
    ExtrasSource& operator=(const ExtrasSource&) = delete;

    // The open document, or nullptr and why it could not be opened.
    CPDFMgmtcls* Document(std::string& failure);

private:
    std::filesystem::path m_repaired;
    std::unique_ptr<CPDFMgmtcls> m_document;
    bool m_opened = false;
    std::string m_failure;
};

// How far the images are: objects looked at, of all.
using ExtrasProgress = std::function<void(int done, int total)>;

// Images as "img-%04d.png" (by object number) in the folder; polls the
// running flag before each object and tells `progress` after each.
std::optional<std::string> SaveExtractedImages(ExtrasSource& source, const std::filesystem::path& folder,
                                               const ExtrasProgress& progress = {});

// The text as one UTF-8 file, pages separated by a form feed.
std::optional<std::string> SaveExtractedText(ExtrasSource& source, const std::filesystem::path& textFile);
