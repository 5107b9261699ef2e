/*
 * Takes the images and the text out of a repaired file and puts into words whatever could not be
 * saved. Both functions get the document from an ExtrasSource, which tries to open it once and
 * keeps either the document or the reason for the failure. An empty optional means that nothing
 * was left out.
 */
#include "jobs/SaveExtras.h"

#include "extract/CPDFMgmtcls.h"
#include "jobs/LibraryMessages.h"
#include "jobs/OutputNaming.h"
#include "jobs/SourceEncryption.h"
#include "runstate/RecoveryJob.h"

#include <cstring>

namespace fs = std::filesystem;

namespace {

// Why the repaired file could not be opened: the password it keeps from
// the source, or the library's memory allowance, when that is the cause.
std::string OpenFailure(const fs::path& repaired, bool forMemory)
{
    // The password is checked first, so its message wins even when forMemory is set.
    if (const auto locked = PasswordShortfall(repaired, TheRecoveryJob().m_strPassword))
        return *locked;
    return forMemory ? "the repaired file could not be opened: " + MemoryLimitReason()
                     : "the repaired file could not be opened";
}

// The repaired file itself may carry an extra's name ("img-0004.png"); it is
// never written over.
bool IsTaken(const fs::path& file)
{
    // The link itself is looked at, so a dangling one counts as taken, and so does a path whose
    // status cannot be read.
    std::error_code error;
    return fs::symlink_status(file, error).type() != fs::file_type::not_found;
}

}  // namespace

ExtrasSource::ExtrasSource(fs::path repaired) : m_repaired(std::move(repaired)) {}

// Defined here, where CPDFMgmtcls is complete: the header only declares it, and unique_ptr needs
// the whole type to delete it.
ExtrasSource::~ExtrasSource() = default;

CPDFMgmtcls* ExtrasSource::Document(std::string& failure)
{
    if (!m_opened) {
        // Set before the attempt, so a failed opening is not repeated: the next extra gets the
        // same m_failure and a null pointer.
        m_opened = true;
        m_document = std::make_unique<CPDFMgmtcls>();
        m_document->SetLibraryMessages(RunLibraryMessages());
        // The repaired file keeps the source's encryption, and so its password.
        m_document->SetPassword(TheRecoveryJob().m_strPassword);
        if (!m_document->OpenDocument(m_repaired)) {
            // The cause has to be read before the reset below destroys the document.
            m_failure = OpenFailure(m_repaired, m_document->FailedForMemory());
            m_document.reset();
        }
    }
    failure = m_failure;
    // The source keeps ownership; the pointer is good only as long as the source lives.
    return m_document.get();
}

std::optional<std::string> SaveExtractedImages(ExtrasSource& source, const fs::path& folder,
                                               const ExtrasProgress& progress)
{
    std::string openFailure;
    CPDFMgmtcls* opened = source.Document(openFailure);
    if (!opened)
        return "the images could not be extracted: " + openFailure;
    CPDFMgmtcls& document = *opened;
    int found = 0;
    int failed = 0;
    int writeError = 0;   // the first refused write: every later one has the same cause
    LimitNotes leftOut;
    const int objects = document.GetObjectCount();
    // Declared outside the loop because its final value tells a stop (i < objects) from a full
    // pass.
    int i = 0;
    for (; i < objects && IsProcessRunning(); ++i) {
        if (progress)
            progress(i, objects);
        if (!document.IsImageObject(i))
            continue;
        ++found;
        const fs::path image = folder / ImageFileName(i);
        // A taken name is tested first, so ExtractImage is not called for it and the image counts
        // as failed.
        if (IsTaken(image) || !document.ExtractImage(i, image)) {
            ++failed;
            leftOut.NoteImage(document);
            if (writeError == 0)
                writeError = document.WriteError();
        }
    }
    if (progress)
        progress(i, objects);
    // A stop is reported ahead of any failures counted so far.
    if (i < objects)
        return "stopped before every image was extracted";
    // Also the way out for a file without images.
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

std::optional<std::string> SaveExtractedText(ExtrasSource& source, const fs::path& textFile)
{
    std::string openFailure;
    CPDFMgmtcls* document = source.Document(openFailure);
    if (!document)
        return "the text could not be extracted: " + openFailure;
    // Tested before ExtractText, so that a file already there is left as it is.
    if (IsTaken(textFile))
        return "the text could not be written: the repaired file is named " + textFile.filename().string();
    const bool written = document->ExtractText(textFile);
    const int writeError = document->WriteError();
    const bool forMemory = document->FailedForMemory();
    if (written)
        return std::nullopt;
    // Which stopped the text: the disk, or the library's memory allowance.
    if (writeError != 0)
        return std::string("the text could not be written: ") + std::strerror(writeError);
    if (forMemory)
        return "the text could not be extracted: " + MemoryLimitReason();
    return "the text could not be extracted from the repaired file";
}
