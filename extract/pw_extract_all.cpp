// Developer tool: opens every PDF file given (folders are searched), renders
// every page, extracts every image object and the text, and prints what
// worked. Used to run real-world files through the extraction, for example
// under AddressSanitizer (scripts/extract-corpus.sh).
//
//   pw-extract-all [--verbose] FILE_OR_FOLDER...
#include "extract/CPDFMgmtcls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sums over the whole run. `files` is raised before a file is opened, while the counts of pages,
// images and texts come only from files that did open.
struct Totals {
    int files = 0, opened = 0;
    long pages = 0, pagesRendered = 0;
    long images = 0, imagesExtracted = 0;
    int texts = 0;
};

// Only folder entries are filtered, by the exact extension ".pdf" in lower case. A path named as
// an argument is kept whatever its extension, and a file reached twice is listed twice.
std::vector<fs::path> CollectFiles(const std::vector<std::string>& arguments)
{
    std::vector<fs::path> files;
    for (const std::string& argument : arguments) {
        std::error_code error;
        // With an error_code a path that cannot be queried counts as no folder instead of
        // throwing, so it goes on as a file and RunOne reports on it.
        if (fs::is_directory(argument, error)) {
            for (const auto& entry : fs::recursive_directory_iterator(argument, error))
                if (entry.is_regular_file(error) && entry.path().extension() == ".pdf")
                    files.push_back(entry.path());
        } else {
            files.emplace_back(argument);
        }
    }
    // Folder iteration has no fixed order; sorting makes the output of two runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// Each file gets its own session, and its pages, images and text go to the same three names in
// `scratch`: the results are counted, not kept. The totals are raised only at the end, so a file
// that does not open adds to `files` alone.
void RunOne(const fs::path& file, const fs::path& scratch, bool verbose, Totals& totals)
{
    ++totals.files;
    CPDFMgmtcls session;
    session.SetLibraryMessages(verbose);
    if (!session.OpenDocument(file)) {
        std::printf("%s: not opened (error %d)\n", file.c_str(), session.m_nError);
        session.CloseDocument();
        return;
    }
    ++totals.opened;
    int rendered = 0, images = 0, extracted = 0;
    const int pages = session.GetPageCount();
    // Pages are numbered from 1 to the count, the objects below from 0 to one less than the count.
    for (int p = 1; p <= pages; ++p)
        rendered += session.RenderPage(p, scratch / "page.png") ? 1 : 0;
    const int objects = session.GetObjectCount();
    for (int n = 0; n < objects; ++n) {
        if (!session.IsImageObject(n))
            continue;
        ++images;
        extracted += session.ExtractImage(n, scratch / "image.png") ? 1 : 0;
    }
    const bool text = session.ExtractText(scratch / "text.txt");
    session.CloseDocument();
    std::printf("%s: %d objects, pages %d/%d rendered, images %d/%d extracted, text %s\n", file.c_str(), objects,
                rendered, pages, extracted, images, text ? "yes" : "no");
    totals.pages += pages;
    totals.pagesRendered += rendered;
    totals.images += images;
    totals.imagesExtracted += extracted;
    totals.texts += text ? 1 : 0;
}

}  // namespace

// Returns 2 without a path and 1 without a scratch folder, otherwise 0, even when some files did
// not open or render. "--verbose" may stand anywhere; any other argument is taken as a path.
int main(int argc, char** argv)
{
    bool verbose = false;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--verbose")
            verbose = true;
        else
            arguments.push_back(argument);
    }
    if (arguments.empty()) {
        std::fprintf(stderr, "usage: pw-extract-all [--verbose] FILE_OR_FOLDER...\n");
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "pw-extract-all-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's own writable characters, and
    // `pattern` holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) {
        std::perror("pw-extract-all: scratch folder");
        return 1;
    }
    const fs::path scratch = pattern;

    Totals totals;
    for (const fs::path& file : CollectFiles(arguments))
        RunOne(file, scratch, verbose, totals);
    // A failed clean-up is ignored so that the totals are still printed.
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    std::printf("documents: %d found, %d opened\n", totals.files, totals.opened);
    std::printf("pages: %ld found, %ld rendered\n", totals.pages, totals.pagesRendered);
    std::printf("images: %ld found, %ld extracted\n", totals.images, totals.imagesExtracted);
    std::printf("text: %d documents\n", totals.texts);
    return 0;
}
