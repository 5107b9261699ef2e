#pragma once
// Runs the Advanced engine on bytes written to a temporary file and returns
// what it produced, so that tests can compare whole outputs.
#include "runstate/RecoveryProgress.h"

#include <optional>
#include <string>

namespace advanced_test {

struct Rebuilt {
    int result = 0;
    std::optional<std::string> output;   // nullopt when no destination was created
};

// The running flag is 1 for the run unless the notify window clears it.
Rebuilt RebuildBytes(const std::string& source, NotifyWindow* notify = nullptr);

// The 20-byte table line of object n (n >= 0), or "" when the output has no table.
std::string EntryLineOf(const std::string& output, int n);

// The trailer section, from "trailer\r" to the end.
std::string TrailerOf(const std::string& output);

// A minimal page naming parent as its /Parent, numbered n.
std::string PageObject(int n, int parent);
// A minimal ordinary object numbered n.
std::string PlainObject(int n);

}  // namespace advanced_test
