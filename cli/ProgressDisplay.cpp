/*
 * Keeps the state of a run (file, list position, range, status) and turns its changes into output.
 * The setters store a value and call Changed, which draws nothing when quiet, redraws the one
 * progress line on a terminal, and otherwise prints a line per new status when verbose. Messages
 * go through Print, which takes the progress line away and puts it back below them. m_barDrawn and
 * m_shown record what is on the terminal, so Draw and Clear must keep them in step with it.
 */
#include "cli/ProgressDisplay.h"

#include "jobs/QuotedName.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Falls back to 80 columns when the stream has no window size or reports 20 columns or fewer.
int TerminalWidth(std::FILE* stream)
{
    struct winsize size {};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;
    return 80;
}

std::string Bar(long long done, long long all)
{
    constexpr int kBarWidth = 24;
    // The clamp keeps filled within 0 to 24, so neither string gets a negative length: 3 of 8
    // fills 9 cells. An empty total gives an empty bar instead of a division by zero.
    const int filled = all > 0 ? static_cast<int>(std::clamp(done, 0LL, all) * kBarWidth / all) : 0;
    return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
}

}  // namespace

ProgressDisplay::ProgressDisplay(std::FILE* stream, bool terminal, Chatter chatter)
    : m_stream(stream), m_terminal(terminal), m_chatter(chatter)
{
}

void ProgressDisplay::SetFile(const std::string& file)
{
    if (file == m_file)
        return;
    m_file = file;
    m_status.clear();   // the status of the previous file does not carry over
    // In a list this hides the percentage, which still stems from the previous file, until a
    // position other than m_low arrives.
    m_fileMoved = false;
    Changed(true);
}

void ProgressDisplay::SetListPosition(int done, int total)
{
    m_listDone = done;
    m_listTotal = total;
    Changed(false);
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
    // Once set, this holds until the next file, even if the position returns to m_low.
    m_fileMoved = m_fileMoved || position != m_low;
    Changed(false);
}

void ProgressDisplay::Say(const std::string& line)
{
    if (m_chatter != Chatter::Quiet)
        Print(line);
}

void ProgressDisplay::Warn(const std::string& line)
{
    Print(line);
}

void ProgressDisplay::Print(const std::string& line)
{
    // Clear resets m_barDrawn, so it has to be read first.
    const bool redraw = m_barDrawn;
    Clear();
    std::fprintf(m_stream, "%s\n", line.c_str());
    if (redraw)
        Draw();
    std::fflush(m_stream);
}

void ProgressDisplay::Clear()
{
    if (m_terminal && m_barDrawn) {
        // Carriage return, then the escape sequence that erases to the end of the line; the cursor
        // stays on that line.
        std::fputs("\r\033[K", m_stream);
        std::fflush(m_stream);
    }
    m_barDrawn = false;
    m_shown.clear();
}

std::string ProgressDisplay::ShownName() const
{
    // The progress line has one terminal line: the file's name is enough there.
    const size_t slash = m_terminal ? m_file.rfind('/') : std::string::npos;
    // For a/b.pdf a terminal shows b.pdf, while line output keeps the whole path.
    return QuotedName(slash == std::string::npos ? m_file : m_file.substr(slash + 1));
}

std::string ProgressDisplay::Prefix() const
{
    std::string prefix;
    // Numbers the file in progress, not those done: with 3 of 8 done it reads [4/8]. The minimum
    // keeps it at [8/8] once all are done.
    if (m_listTotal > 1)
        prefix = "[" + std::to_string(std::min(m_listDone + 1, m_listTotal)) + "/" + std::to_string(m_listTotal) + "] ";
    if (!m_file.empty())
        prefix += ShownName() + ": ";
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
    // An empty or reversed range counts as 0%, which also keeps the clamp's bounds in order and
    // the divisor positive.
    if (m_high <= m_low)
        return 0;
    const long long done = std::clamp(m_position, m_low, m_high) - m_low;
    return static_cast<int>(done * 100 / (m_high - m_low));
}

void ProgressDisplay::Changed(bool statusChanged)
{
    if (m_chatter == Chatter::Quiet)
        return;
    if (m_terminal) {
        Draw();
        return;
    }
    // Moves of position or range print nothing here, so redirected output grows only with a new
    // file or status.
    if (m_chatter == Chatter::Verbose && statusChanged) {
        const std::string line = Described();
        if (!line.empty())
            std::fprintf(m_stream, "%s\n", line.c_str());
        std::fflush(m_stream);
    }
}

void ProgressDisplay::Draw()
{
    if (m_file.empty() && m_listTotal <= 1)
        return;   // nothing is at work yet
    std::string line;
    const std::string percent = std::to_string(Percent()) + "%";
    if (m_listTotal > 1) {
        // A list: the bar counts files; the current file's own share follows
        // its name while one file at a time moves it.
        line = Bar(m_listDone, m_listTotal) + std::to_string(m_listDone) + "/" + std::to_string(m_listTotal) + " done";
        if (!m_file.empty())
            line += "  " + ShownName() + (m_fileMoved ? " " + percent : "");
    } else {
        // Pads the percentage to four characters so that the name after it does not shift between
        // 5% and 100%.
        line = Bar(Percent(), 100) + std::string(4 - std::min<size_t>(4, percent.size()), ' ') + percent;
        if (!m_file.empty())
            line += " " + ShownName();
    }
    if (m_chatter == Chatter::Verbose && !m_status.empty())
        line += ": " + m_status;
    // One column stays free so the line does not wrap; a carriage return could not get back to the
    // start of a wrapped line. The length is counted in bytes, so names with multi-byte characters
    // are cut earlier.
    size_t width = static_cast<size_t>(TerminalWidth(m_stream)) - 1;
    if (line.size() > width) {
        // line[width] is the first byte to be dropped. While it is a continuation byte (10xxxxxx),
        // the cut moves back to the start of its character.
        while (width > 0 && (static_cast<unsigned char>(line[width]) & 0xC0) == 0x80)
            --width;   // never cut a UTF-8 character in half
        line.resize(width);
    }
    if (m_barDrawn && line == m_shown)
        return;
    std::fprintf(m_stream, "\r\033[K%s", line.c_str());
    std::fflush(m_stream);
    m_shown = line;
    m_barDrawn = true;
}
