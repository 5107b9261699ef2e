#pragma once
// The PDF files of a folder tree, found as the list page's Search files finds
// them: every file whose extension (the text after the last ".") is "pdf" in
// any case, in the folder and in every folder below it, depth first, each
// folder's entries in sorted order so that a search always lists the same
// files the same way. A link to a file counts as the file; a link to a
// folder is not entered, since it may lead out of the tree or back into it.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct PdfFileSearch {
    std::vector<std::filesystem::path> files;
    // Folders that could not be read, with the system's reason; the search
    // goes on without them.
    std::vector<std::pair<std::filesystem::path, std::string>> unreadable;
};

// keepGoing is asked before each entry; the search ends, with what it found
// so far, as soon as it says no.
PdfFileSearch FindPdfFiles(const std::filesystem::path& folder, const std::function<bool()>& keepGoing);
