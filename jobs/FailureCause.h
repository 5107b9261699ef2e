#pragma once
// Why a readable source gave no repaired file, named from what its bytes
// hold: no PDF at all, a file cut off before its first object, objects but
// no page, or an encrypted file.
#include <filesystem>
#include <string>

std::string FailureCause(const std::filesystem::path& source);
