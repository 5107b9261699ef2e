#pragma once
// What a source's encryption means for a run: whether the wizard must ask
// for a password, and what the repair could not read without the right one.
#include <filesystem>
#include <optional>
#include <string>

// True when the source is encrypted with a user password that `password`
// (empty: none given) does not match.
bool SourceNeedsPassword(const std::filesystem::path& source, const std::string& password);

// Why the repaired file shows nothing without the password: it keeps the
// source's encryption, which the password at hand does not open. Nothing
// when it opens (not encrypted, or no user password).
std::optional<std::string> PasswordShortfall(const std::filesystem::path& source, const std::string& password);

// Why objects of the source stayed out of the repair because of its
// encryption; nothing when none did (not encrypted, opened, or nothing in
// compressed streams). `objectStreamsSeen`: a repair already saw that the
// source names object streams, so the file is not searched for them again.
std::optional<std::string> EncryptionShortfall(const std::filesystem::path& source, const std::string& password,
                                               bool objectStreamsSeen = false);
