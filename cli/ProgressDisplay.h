#pragma once
// Progress of a run on standard error: a redrawn bar when it is a terminal,
// plain lines (one per new status) otherwise.
#include <cstdio>
#include <string>

class ProgressDisplay {
public:
    ProgressDisplay(std::FILE* stream, bool terminal);

    void SetFile(const std::string& file);          // the source being worked on
    void SetListPosition(int index, int total);     // file index of a list, from 0
    void SetStatus(const std::string& status);
    void SetRange(int low, int high);
    void SetPosition(int position);
    // Ends the bar's line so that the next output starts on a clean line.
    void Clear();

private:
    void Changed(bool statusChanged);
    std::string Prefix() const;
    std::string Described() const;   // prefix and status as one text
    int Percent() const;

    std::FILE* m_stream;
    bool m_terminal;
    std::string m_file;
    std::string m_status;
    int m_listIndex = 0;
    int m_listTotal = 0;
    int m_low = 0;
    int m_high = 1000;
    int m_position = 0;
    int m_shownPercent = -1;
    bool m_barDrawn = false;
};
