#pragma once
// The caption of every page and of every message box.
inline constexpr const char* kAppTitle = "Pagewright v3.0";
