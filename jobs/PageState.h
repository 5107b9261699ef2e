#pragma once
// The copies of the job that the preview and save pages take when they are
// initialised; the runs work only on these. A page keeps its state object
// alive for as long as a run it started may use it.
#include <cstdint>
#include <filesystem>
#include <string>

struct PreviewPageState {
    std::filesystem::path m_strSourcePath;
    int32_t m_nRecoveryMode = 0;                 // 1 Standard, 2 Advanced
    std::filesystem::path m_strScratchFolder;    // with a trailing '/'
    // The preview copy of the last successful repair; written by the run on
    // its worker thread, read by the page only while no run works.
    std::filesystem::path m_strPreviewFile;
    // Why the source gave nothing to preview, when the run found that it
    // holds no PDF objects at all; empty otherwise.
    std::string m_strFailure;
};

struct SavePageState {
    std::filesystem::path m_strSourcePath;       // the single source (kind 1)
    int32_t m_nRecoveryMode = 0;                 // 1 Standard, 2 Advanced
    int32_t m_nSourceKind = 0;                   // 1 single file, 2 the job's file list
    std::filesystem::path m_strScratchFolder;
};
