#pragma once
// Control ids of the preview page (dialog 162) and the save page (dialog 163)
// that the runs drive. A control's objectName is its id in decimal.

namespace PreviewControl {
inline constexpr int kShowPreview = 1009;     // "Show preview in PDF viewer"
inline constexpr int kList = 1015;            // icon view of the thumbnails
inline constexpr int kTotalLabel = 1017;      // "Total images found:"
inline constexpr int kProgress = 1027;
inline constexpr int kStatus = 1011;
inline constexpr int kCount = 1036;           // number of thumbnails
inline constexpr int kNext = 1008;
inline constexpr int kStop = 1033;
}  // namespace PreviewControl

namespace SaveControl {
inline constexpr int kImages = 1000;          // "Save Extracted Images"
inline constexpr int kText = 1001;            // "Save Extracted Text"
inline constexpr int kStop = 1009;
inline constexpr int kBrowse = 1011;          // "...."
inline constexpr int kBesideSource = 1012;    // "Save output files in original PDF files folder"
inline constexpr int kStatus = 1013;
inline constexpr int kListProgress = 1014;    // progress over a list of files
inline constexpr int kCurrentFile = 1015;     // the file of the list being saved
inline constexpr int kDestination = 1016;
inline constexpr int kProgress = 1027;
inline constexpr int kSave = 1034;
}  // namespace SaveControl
