/*
 * Builds the paths and file names of the runs by plain string work; only MakeTempPdfName creates
 * something on disk. A folder string carries its own trailing '/', so SaveDestination's result,
 * the stamp and the name can simply be joined. OutputFolderFor and NumberedFileName take a copy
 * number, which lets a caller try 1, 2, 3 and so on until a name is free; they do not look for
 * taken names themselves.
 */
#include "jobs/OutputNaming.h"

#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace {

// Upper case for the letters a to z only, so that a UTF-8 name keeps its bytes.
std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The longest start of `text` within `bytes` bytes that cuts no UTF-8
// character in two.
std::string CutAtCharacter(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    // text[end] is the first byte to be cut off. While it is a continuation byte (binary 10xxxxxx)
    // the cut would split a character, so it moves back to the lead byte. "aé" is 61 C3 A9: a
    // limit of 2 finds A9, steps back to C3 and leaves "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// "(n)" for the second copy of a name and up; nothing for the first.
std::string CopyNumber(int copy)
{
    return copy > 1 ? "(" + std::to_string(copy) + ")" : std::string();
}

}  // namespace

std::time_t SystemClock()
{
    return std::time(nullptr);
}

std::string FormatTimeStamp(std::time_t time)
{
    struct tm local {};
    if (localtime_r(&time, &local) == nullptr)
        return {};
    // The C locale gives the English month names and AM/PM that the names
    // need, also in a process whose locale was set from the environment.
    const locale_t english = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (english == locale_t{})
        return {};
    std::array<char, 128> buffer{};
    const size_t length = strftime_l(buffer.data(), buffer.size(), "%b-%d-%Y(%I-%M-%S-%p)", &local, english);
    freelocale(english);
    return std::string(buffer.data(), length);
}

std::string FileNameOf(const std::filesystem::path& source)
{
    const std::string& text = source.native();
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string WithTrailingSeparator(const std::string& folder)
{
    // An empty folder stays empty: a '/' added to it would turn a relative path into one at the
    // root.
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + '/';
}

std::string SaveDestination(bool besideSource, const std::string& typedDestination,
                            const std::filesystem::path& source)
{
    if (!besideSource)
        return WithTrailingSeparator(typedDestination);
    const std::string& text = source.native();
    const size_t slash = text.rfind('/');
    // The slash is kept, so "/a/b.pdf" gives "/a/" and "/b.pdf" gives "/".
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

std::string FittedName(const std::string& name, size_t room)
{
    if (name.size() <= room)
        return name;
    const size_t dot = name.rfind('.');
    // A leading dot starts no extension, and the extension must be shorter than `room` so that at
    // least one byte is left for the stem. With room 10, "quarterly.pdf" keeps ".pdf" and 6 bytes
    // of stem: "quarte.pdf". Otherwise the name is cut as a whole.
    const bool keepsExtension = dot != std::string::npos && dot > 0 && name.size() - dot < room;
    const std::string extension = keepsExtension ? name.substr(dot) : std::string();
    return CutAtCharacter(name.substr(0, name.size() - extension.size()), room - extension.size()) + extension;
}

std::string OutputFolderFor(const std::string& destination, const std::string& stamp, const std::string& name,
                            int copy)
{
    const std::string number = CopyNumber(copy);
    // The stamp and the copy number are never shortened, only the name. A stamp of 24 bytes and
    // "(2)" use 27 and leave 228 for it. The test below keeps the unsigned subtraction from
    // wrapping; with no room left the name drops out.
    const size_t used = stamp.size() + number.size();
    const size_t room = used < kLongestFileName ? kLongestFileName - used : 0;
    return destination + AsciiUpper(stamp + FittedName(name, room)) + number + '/';
}

std::string OutputFileFor(const std::string& outputFolder, const std::string& name)
{
    return outputFolder + name;
}

std::string NumberedFileName(const std::string& name, int copy)
{
    // The number goes before the last dot only: copy 2 of "archive.tar.gz" is "archive.tar(2).gz".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name + CopyNumber(copy);
    return name.substr(0, dot) + CopyNumber(copy) + name.substr(dot);
}

std::string ExportNameFor(const std::string& folder, const std::string& stamp, const std::string& name)
{
    return folder + stamp + "VRKREP_" + name;
}

std::string ImageFileName(int objectNumber)
{
    std::array<char, 32> buffer{};
    // Four digits are the least, not the most: 7 gives "img-0007.png" and 12345 gives
    // "img-12345.png".
    std::snprintf(buffer.data(), buffer.size(), "img-%04d.png", objectNumber);
    return buffer.data();
}

std::string TextFileName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name + ".txt";
    // Compared in upper case so that "notes.TXT" also counts as text. Appending then gives
    // "notes.TXT.txt", which cannot be the source's own name.
    const std::string extension = AsciiUpper(name.substr(dot));
    if (extension == ".TXT")
        return name + ".txt";
    return name.substr(0, dot) + ".txt";
}

std::filesystem::path MakeTempPdfName(const std::filesystem::path& folder)
{
    // Without this an empty folder would put the file in the current directory.
    if (folder.empty())
        return {};
    std::string pattern = (folder / "TmpXXXXXX.pdf").native();
    // The 4 is the length of ".pdf", which mkstemps leaves alone; the six X's it replaces must
    // stand right before that suffix.
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0)
        return {};
    // Only the descriptor is closed. The empty file stays to hold the name, and removing it is
    // left to the caller.
    close(fd);
    return pattern;
}
