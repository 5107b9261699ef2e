# The wizard: the application and the frame that orders the pages.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(CMAKE_AUTOMOC ON)

add_library(pw_wizard STATIC
  CVarkelPDFRecDlgProjApp.cpp
  HelpCommand.cpp
  WizardFrame.cpp)
target_link_libraries(pw_wizard PUBLIC pw_pages pw_ui pw_services)

add_executable(pagewright main.cpp)
target_link_libraries(pagewright PRIVATE pw_wizard)

# The help file lies beside the executable.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/help/Pagewright.html
               ${CMAKE_CURRENT_BINARY_DIR}/Pagewright.html COPYONLY)

include(GNUInstallDirs)
# The help file stays beside the executable, so the wizard lives in its own
# folder and the bin folder holds a relative link to it.
install(TARGETS pagewright RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pagewright)
install(FILES help/Pagewright.html DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pagewright)
# The prefix is read when installing: cpack installs under its own.
file(RELATIVE_PATH _wizard_link /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBEXECDIR}/pagewright/pagewright)
install(CODE "set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \${_bin})
  file(CREATE_LINK ${_wizard_link} \${_bin}/pagewright SYMBOLIC)")
install(FILES pagewright.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
pw_install_compressed(${CMAKE_SOURCE_DIR}/docs/man/pagewright.1 ${CMAKE_INSTALL_MANDIR}/man1)
# res/128.png is drawn at 256 x 256, the others at the size they name.
install(FILES ${CMAKE_SOURCE_DIR}/res/128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME pagewright.png)
foreach(size 16 32 48)
  install(FILES ${CMAKE_SOURCE_DIR}/res/128-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pagewright.png)
endforeach()
