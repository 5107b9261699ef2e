#pragma once
// What a run says on standard error. Errors always; a line per file as it
// ends and the summary unless quiet; on a terminal, one line that rewrites
// itself (a bar, files done of all, the current file), and with --verbose
// the runs' own status texts: in that line on a terminal, one line per new
// status otherwise.
#include <cstdio>
#include <string>

enum class Chatter { Quiet, Normal, Verbose };

class ProgressDisplay {
public:
    ProgressDisplay(std::FILE* stream, bool terminal, Chatter chatter);

    void SetFile(const std::string& file);          // the source being worked on
    void SetListPosition(int done, int total);      // files of a list done, of all
    void SetStatus(const std::string& status);
    void SetRange(int low, int high);
    void SetPosition(int position);
    // A line of its own above the progress line: Say for results (left out
    // when quiet), Warn for errors.
    void Say(const std::string& line);
    void Warn(const std::string& line);
    // Ends the progress line so that the next output starts on a clean line.
    void Clear();

private:
    void Changed(bool statusChanged);
    void Draw();
    void Print(const std::string& line);
    std::string Prefix() const;
    std::string Described() const;   // prefix and status as one text
    std::string ShownName() const;
    int Percent() const;

    std::FILE* m_stream;
    bool m_terminal;
    Chatter m_chatter;
    std::string m_file;
    std::string m_status;
    int m_listDone = 0;
    int m_listTotal = 0;
    int m_low = 0;
    int m_high = 1000;
    int m_position = 0;
    bool m_fileMoved = false;        // the current file's own bar has moved
    std::string m_shown;             // the progress line as last drawn
    bool m_barDrawn = false;
};
