# pw_install_compressed(SOURCE DESTINATION [RENAME NAME]): installs SOURCE
# compressed as Debian wants documentation (gzip -9n: best compression, no
# name or time stamp, so that the same text always gives the same bytes),
# made again whenever SOURCE changes.
function(pw_install_compressed source destination)
  cmake_parse_arguments(C "" "RENAME" "" ${ARGN})
  get_filename_component(_name ${source} NAME)
  if(C_RENAME)
    set(_name ${C_RENAME})
  endif()
  string(MAKE_C_IDENTIFIER "${destination}/${_name}" _id)
  set(_out ${CMAKE_BINARY_DIR}/compressed/${_id}/${_name}.gz)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed/${_id}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${_out}
    DEPENDS ${source} VERBATIM)
  add_custom_target(compressed_${_id} ALL DEPENDS ${_out})
  install(FILES ${_out} DESTINATION ${destination})
endfunction()
