#pragma once
// The engines and the document session read files, so each fuzz input is
// written to a private scratch folder first; outputs go beside it.
#include "runstate/RecoveryJob.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
    {
        static const std::filesystem::path folder = [] {
            auto path = std::filesystem::temp_directory_path() / ("pw-fuzz-" + std::to_string(getpid()));
            std::filesystem::create_directories(path);
            return path;
        }();
        m_folder = folder;
        std::ofstream(Source(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        ProcessRunningFlag() = 1;
    }

    std::filesystem::path Source() const { return m_folder / "source.pdf"; }
    std::filesystem::path Output(const char* name) const { return m_folder / name; }

private:
    std::filesystem::path m_folder;
};
