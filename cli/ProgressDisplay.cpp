#include "cli/ProgressDisplay.h"

#include "jobs/QuotedName.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace {

int TerminalWidth(std::FILE* stream)
{
    struct winsize size {};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;
    return 80;
}

}  // namespace

ProgressDisplay::ProgressDisplay(std::FILE* stream, bool terminal) : m_stream(stream), m_terminal(terminal) {}

void ProgressDisplay::SetFile(const std::string& file)
{
    if (file == m_file)
        return;
    m_file = file;
    m_status.clear();   // the status of the previous file does not carry over
    Changed(true);
}

void ProgressDisplay::SetListPosition(int index, int total)
{
    m_listIndex = index;
    m_listTotal = total;
}

void ProgressDisplay::SetStatus(const std::string& status)
{
    if (status == m_status)
        return;
    m_status = status;
    Changed(true);
}

void ProgressDisplay::SetRange(int low, int high)
{
    m_low = low;
    m_high = high;
    Changed(false);
}

void ProgressDisplay::SetPosition(int position)
{
    m_position = position;
    Changed(false);
}

void ProgressDisplay::Clear()
{
    if (m_terminal && m_barDrawn) {
        std::fputs("\r\033[K", m_stream);
        std::fflush(m_stream);
    }
    m_barDrawn = false;
    m_shownPercent = -1;
}

std::string ProgressDisplay::Prefix() const
{
    std::string prefix;
    if (m_listTotal > 1)
        prefix = "[" + std::to_string(std::min(m_listIndex + 1, m_listTotal)) + "/" + std::to_string(m_listTotal) + "] ";
    if (!m_file.empty()) {
        // The bar has one terminal line: the file's name is enough there.
        const size_t slash = m_terminal ? m_file.rfind('/') : std::string::npos;
        prefix += QuotedName(slash == std::string::npos ? m_file : m_file.substr(slash + 1)) + ": ";
    }
    return prefix;
}

std::string ProgressDisplay::Described() const
{
    std::string line = Prefix() + m_status;
    if (m_status.empty() && line.size() >= 2 && line.ends_with(": "))
        line.resize(line.size() - 2);   // a file without a status yet: just its name
    return line;
}

int ProgressDisplay::Percent() const
{
    if (m_high <= m_low)
        return 0;
    const long long done = std::clamp(m_position, m_low, m_high) - m_low;
    return static_cast<int>(done * 100 / (m_high - m_low));
}

void ProgressDisplay::Changed(bool statusChanged)
{
    if (!m_terminal) {
        if (statusChanged) {
            const std::string line = Described();
            if (!line.empty())
                std::fprintf(m_stream, "%s\n", line.c_str());
            std::fflush(m_stream);
        }
        return;
    }
    const int percent = Percent();
    if (!statusChanged && percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    constexpr int kBarWidth = 24;
    const int filled = percent * kBarWidth / 100;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
    const std::string number = std::to_string(percent);
    line += std::string(3 - std::min<size_t>(3, number.size()), ' ') + number + "% " + Described();
    size_t width = static_cast<size_t>(TerminalWidth(m_stream)) - 1;
    if (line.size() > width) {
        while (width > 0 && (static_cast<unsigned char>(line[width]) & 0xC0) == 0x80)
            --width;   // never cut a UTF-8 character in half
        line.resize(width);
    }
    std::fprintf(m_stream, "\r\033[K%s", line.c_str());
    std::fflush(m_stream);
    m_barDrawn = true;
}
