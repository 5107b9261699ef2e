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
install(TARGETS pagewright RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pagewright)
install(FILES help/Pagewright.html DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pagewright)
install(CODE "file(MAKE_DIRECTORY \$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR})
  file(CREATE_LINK ${CMAKE_INSTALL_FULL_LIBEXECDIR}/pagewright/pagewright
                   \$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/pagewright SYMBOLIC)")
install(FILES pagewright.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME pagewright.png)
foreach(size 16 32 48)
  install(FILES ${CMAKE_SOURCE_DIR}/res/128-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pagewright.png)
endforeach()
