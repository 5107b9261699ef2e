#pragma once
// Names of what the runs write: the time stamp, the output folder and file of
// a save, the exported preview copy, the extracted images and text, and the
// temporary names in the scratch folder. Folder paths end in '/' (or are empty).
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

// The clock that stamps the names; the runs take one so that tests can pin
// the stamp instead of racing the second.
using StampClock = std::function<std::time_t()>;
std::time_t SystemClock();

// "%b-%d-%Y(%I-%M-%S-%p)" in local time with English month names and AM/PM,
// whatever the user's locale: Dec-14-2026(01-27-02-PM). Empty on failure.
std::string FormatTimeStamp(std::time_t time);

// The part of a path after its last '/' (all of it when it has none).
std::string FileNameOf(const std::filesystem::path& source);

// Appends '/' unless the text is empty or already ends in one.
std::string WithTrailingSeparator(const std::string& folder);

// Destination D of a save: beside the source (up to and including its last
// '/', empty when it has none) or the typed destination with a trailing '/'.
std::string SaveDestination(bool besideSource, const std::string& typedDestination,
                            const std::filesystem::path& source);

// The longest name a folder entry may have, in bytes.
inline constexpr size_t kLongestFileName = 255;

// The name with its stem shortened (never inside a UTF-8 character) so that
// it takes at most `room` bytes; its extension is kept where it fits.
std::string FittedName(const std::string& name, size_t room);

// Output folder O: D followed by stamp + name in upper case, then '/'. Only
// the new folder's name is upper-cased, never the destination. Copy 2 and up
// is the name a save takes when the plain one is taken: "...REPORT.PDF(2)/".
// A long name's stem is shortened so that the folder's name fits in
// kLongestFileName bytes.
std::string OutputFolderFor(const std::string& destination, const std::string& stamp, const std::string& name,
                            int copy = 1);

// Output file: O followed by the source's name, letters unchanged.
std::string OutputFileFor(const std::string& outputFolder, const std::string& name);

// A file's name for copy 2 and up, numbered before its extension so that it
// keeps its type: "report(2).pdf", "notes(3)", ".hidden(2)". Copy 1 is the name.
std::string NumberedFileName(const std::string& name, int copy);

// Exported preview copy: folder (with '/') + stamp + "VRKREP_" + name.
std::string ExportNameFor(const std::string& folder, const std::string& stamp, const std::string& name);

// Extracted image of object number i: "img-%04d.png".
std::string ImageFileName(int objectNumber);

// Extracted text: the source's name with ".txt" in place of its extension
// (".txt" appended when it has none, or when it already is ".txt").
std::string TextFileName(const std::string& name);

// The preview copy's fixed name V in the scratch folder.
inline constexpr const char* kPreviewCopyName = "PreviewCopy.pdf";

// The image file every thumbnail passes through.
inline constexpr const char* kThumbnailSourceName = "tmp.png";

// A new unique, empty file "TmpXXXXXX.pdf" in the folder, created atomically
// so that no other process can take the name. Empty path on failure.
std::filesystem::path MakeTempPdfName(const std::filesystem::path& folder);
