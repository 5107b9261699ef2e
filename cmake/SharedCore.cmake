# The code both programs run, the PDF library with it, as one shared library
# in the package's private folder, so that the package holds one copy of the
# library and its built-in fonts. Each floor keeps building its static
# library; this one bundles them whole. The two programs link it in place of
# those parts, found through their run path; the tests, benchmarks and
# developer tools keep linking the static parts, each a copy of its own.
set(PAGEWRIGHT_CORE_PARTS pw_runstate pw_pdf pw_standard pw_advanced pw_extract pw_jobs)
set(PAGEWRIGHT_PRIVATE_LIBDIR lib/pagewright)

set_target_properties(${PAGEWRIGHT_CORE_PARTS} PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The parts' objects make the library; their archives, linked after them,
# add no object (each symbol is defined already) but bring what the parts
# link in turn: the PDF library, Qt Gui, zlib, libcrypto.
set(_core_objects)
foreach(part ${PAGEWRIGHT_CORE_PARTS})
  list(APPEND _core_objects $<TARGET_OBJECTS:${part}>)
endforeach()
add_library(pagewright-core SHARED ${_core_objects})
target_link_libraries(pagewright-core PRIVATE ${PAGEWRIGHT_CORE_PARTS})
# What the parts' headers need of others.
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(pagewright-core PUBLIC Qt6::Gui Threads::Threads)
target_include_directories(pagewright-core INTERFACE ${MUPDF_INCLUDE_DIR})
# The PDF library's symbols stay inside: nothing else calls it, and its
# archives were compiled for programs, code that may only go into a library
# whose symbols no other library can take over.
target_link_options(pagewright-core PRIVATE "LINKER:--exclude-libs,libmupdf.a:libmupdf-third.a")

include(GNUInstallDirs)
install(TARGETS pagewright-core LIBRARY DESTINATION ${PAGEWRIGHT_PRIVATE_LIBDIR})

# pw_link_shared_core(TARGET INSTALL_DIR): the program TARGET, installed into
# INSTALL_DIR, links the shared library wherever it or a library it links
# names a part, and finds it installed through its run path.
function(pw_link_shared_core target install_dir)
  set_target_properties(${target} PROPERTIES PAGEWRIGHT_SHARED_CORE ON)
  file(RELATIVE_PATH _private /prefix/${install_dir} /prefix/${PAGEWRIGHT_PRIVATE_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${_private}")
endfunction()

# A part named by a library or program of the floors above stands for the
# shared library when a program links it, and for itself anywhere else.
function(pw_swap_core_parts directory)
  set(_shared "$<BOOL:$<TARGET_PROPERTY:PAGEWRIGHT_SHARED_CORE>>")
  get_property(_targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${_targets})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_links ${target} ${property})
      if(NOT _links)
        continue()
      endif()
      set(_swapped)
      foreach(item IN LISTS _links)
        if(item IN_LIST PAGEWRIGHT_CORE_PARTS)
          set(item "$<IF:${_shared},pagewright-core,${item}>")
        elseif(item MATCHES "^\\$<LINK_ONLY:(.+)>$" AND CMAKE_MATCH_1 IN_LIST PAGEWRIGHT_CORE_PARTS)
          set(item "$<LINK_ONLY:$<IF:${_shared},pagewright-core,${CMAKE_MATCH_1}>>")
        endif()
        list(APPEND _swapped "${item}")
      endforeach()
      set_target_properties(${target} PROPERTIES ${property} "${_swapped}")
    endforeach()
  endforeach()
endfunction()

foreach(dir ui pages app cli)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    pw_swap_core_parts(${CMAKE_SOURCE_DIR}/${dir})
  endif()
endforeach()
pw_link_shared_core(pagewright-cli ${CMAKE_INSTALL_BINDIR})
if(TARGET pagewright)
  pw_link_shared_core(pagewright ${CMAKE_INSTALL_LIBEXECDIR}/pagewright)
endif()
