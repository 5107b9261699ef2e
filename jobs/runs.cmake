# The preview and save runs, output naming and thumbnails. Qt Gui only (QImage).
find_package(Qt6 REQUIRED COMPONENTS Gui GLOBAL)

add_library(pw_jobs STATIC
  OutputNaming.cpp
  SourceCheck.cpp
  Thumbnail.cpp)
target_link_libraries(pw_jobs PUBLIC pw_jobstate pw_services Qt6::Gui)
