# The preview and save runs, output naming and thumbnails. Qt Gui only (QImage).
find_package(Qt6 REQUIRED COMPONENTS Gui GLOBAL)

add_library(pw_jobs STATIC
  LibraryMessages.cpp
  OutputNaming.cpp
  PreviewExport.cpp
  PreviewRun.cpp
  SaveExtras.cpp
  SaveReport.cpp
  SaveRun.cpp
  SourceCheck.cpp
  Thumbnail.cpp)
target_link_libraries(pw_jobs PUBLIC pw_jobstate pw_services pw_standard pw_advanced pw_extract Qt6::Gui)
