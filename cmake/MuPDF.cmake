# Debian ships MuPDF as static archives whose pkg-config file names neither
# its true version nor HarfBuzz, so the link line is spelled out here.
find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
find_library(MUPDF_LIB NAMES libmupdf.a mupdf REQUIRED)
find_library(MUPDF_THIRD_LIB NAMES libmupdf-third.a mupdf-third REQUIRED)
set(_mupdf_deps mujs gumbo openjp2 jbig2dec jpeg z m freetype png16 brotlidec brotlicommon harfbuzz)
set(_mupdf_dep_paths)
foreach(dep ${_mupdf_deps})
  find_library(MUPDF_DEP_${dep} NAMES ${dep} REQUIRED)
  list(APPEND _mupdf_dep_paths ${MUPDF_DEP_${dep}})
endforeach()
add_library(mupdf::mupdf INTERFACE IMPORTED)
target_include_directories(mupdf::mupdf INTERFACE ${MUPDF_INCLUDE_DIR})
target_link_libraries(mupdf::mupdf INTERFACE ${MUPDF_LIB} ${MUPDF_THIRD_LIB} ${_mupdf_dep_paths} Threads::Threads)
