#include "jobs/SaveExtras.h"

#include "extract/CPDFMgmtcls.h"
#include "jobs/LibraryMessages.h"
#include "jobs/OutputNaming.h"
#include "jobs/SourceEncryption.h"
#include "runstate/RecoveryJob.h"

#include <cstring>

namespace fs = std::filesystem;

namespace {

bool Open(CPDFMgmtcls& document, const fs::path& pdf)
{
    document.SetLibraryMessages(RunLibraryMessages());
    // The repaired file keeps the source's encryption, and so its password.
    document.SetPassword(TheRecoveryJob().m_strPassword);
    return document.OpenDocument(pdf);
}

// Why the repaired file could not be opened: the password it keeps from
// the source, when that is the cause.
std::string OpenFailure(const fs::path& repaired)
{
    if (const auto locked = PasswordShortfall(repaired, TheRecoveryJob().m_strPassword))
        return *locked;
    return "the repaired file could not be opened";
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
        return "the images could not be extracted: " + OpenFailure(repaired);
    }
    int found = 0;
    int failed = 0;
    int writeError = 0;   // the first refused write: every later one has the same cause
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
            if (writeError == 0)
                writeError = document.WriteError();
        }
    }
    if (progress)
        progress(i, objects);
    document.CloseDocument();
    if (i < objects)
        return "stopped before every image was extracted";
    if (failed == 0)
        return std::nullopt;
    std::string why;
    if (writeError != 0)
        why = std::string("they could not be written: ") + std::strerror(writeError);
    if (const auto limits = leftOut.Message())
        why += (why.empty() ? "" : "; ") + *limits;
    return std::to_string(failed) + " of " + std::to_string(found) + " images could not be extracted" +
           (why.empty() ? "" : " (" + why + ")");
}

std::optional<std::string> SaveExtractedText(const fs::path& repaired, const fs::path& textFile)
{
    CPDFMgmtcls document;
    if (!Open(document, repaired)) {
        document.CloseDocument();
        return "the text could not be extracted: " + OpenFailure(repaired);
    }
    if (IsTaken(textFile)) {
        document.CloseDocument();
        return "the text could not be written: the repaired file is named " + textFile.filename().string();
    }
    const bool written = document.ExtractText(textFile);
    const int writeError = document.WriteError();
    const bool forMemory = document.FailedForMemory();
    document.CloseDocument();
    if (written)
        return std::nullopt;
    // Which stopped the text: the disk, or the library's memory allowance.
    if (writeError != 0)
        return std::string("the text could not be written: ") + std::strerror(writeError);
    if (forMemory)
        return "the text could not be extracted: " + MemoryLimitReason();
    return "the text could not be extracted from the repaired file";
}
