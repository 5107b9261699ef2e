#pragma once
// Whether the document sessions that the runs open print the PDF library's
// warnings on standard error (shown by default; the command-line tool shows
// them only with --verbose).
void SetRunLibraryMessages(bool shown);
bool RunLibraryMessages();
