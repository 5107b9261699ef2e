#include "jobs/SaveExtras.h"

#include "extract/CPDFMgmtcls.h"
#include "jobs/LibraryMessages.h"
#include "jobs/OutputNaming.h"
#include "runstate/RecoveryJob.h"

namespace fs = std::filesystem;

namespace {

bool Open(CPDFMgmtcls& document, const fs::path& pdf)
{
    document.SetLibraryMessages(RunLibraryMessages());
    // The repaired file keeps the source's encryption, and so its password.
    document.SetPassword(TheRecoveryJob().m_strPassword);
    return document.OpenDocument(pdf);
}

// The repaired file itself may carry an extra's name ("img-0004.png"); it is
// never written over.
bool IsTaken(const fs::path& file)
{
    std::error_code error;
    return fs::symlink_status(file, error).type() != fs::file_type::not_found;
}

}  // namespace

std::optional<std::string> SaveExtractedImages(const fs::path& repaired, const fs::path& folder,
                                               const ExtrasProgress& progress)
{
    CPDFMgmtcls document;
    if (!Open(document, repaired)) {
        document.CloseDocument();
        return "the images could not be extracted: the repaired file could not be opened";
    }
    int found = 0;
    int failed = 0;
    LimitNotes leftOut;
    const int objects = document.GetObjectCount();
    int i = 0;
    for (; i < objects && IsProcessRunning(); ++i) {
        if (progress)
            progress(i, objects);
        if (!document.IsImageObject(i))
            continue;
        ++found;
        const fs::path image = folder / ImageFileName(i);
        if (IsTaken(image) || !document.ExtractImage(i, image)) {
            ++failed;
            leftOut.NoteImage(document);
        }
    }
    if (progress)
        progress(i, objects);
    document.CloseDocument();
    if (i < objects)
        return "stopped before every image was extracted";
    if (failed > 0)
        return std::to_string(failed) + " of " + std::to_string(found) + " images could not be extracted" +
               (leftOut.Message() ? " (" + *leftOut.Message() + ")" : "");
    return std::nullopt;
}

std::optional<std::string> SaveExtractedText(const fs::path& repaired, const fs::path& textFile)
{
    CPDFMgmtcls document;
    if (!Open(document, repaired)) {
        document.CloseDocument();
        return "the text could not be extracted: the repaired file could not be opened";
    }
    const bool written = !IsTaken(textFile) && document.ExtractText(textFile);
    document.CloseDocument();
    if (!written)
        return "the text could not be written to " + textFile.string();
    return std::nullopt;
}
