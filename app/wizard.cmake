# The wizard: Qt Widgets pages over the runs of jobs/.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(PAGEWRIGHT_PRODUCT_WEB_PAGE "https://example.org/pagewright/" CACHE STRING
    "Web page opened after a confirmed close (empty: none)")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/ProductSettings.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/app/ProductSettings.h @ONLY)

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

add_library(pw_wizard STATIC
  CVarkelAboutDlg.cpp
  CVarkelPDFRecDlgProjApp.cpp
  DesktopActions.cpp
  FileChooser.cpp
  ImageButton.cpp
  MessagePresenter.cpp
  Resources.cpp
  RunPage.cpp
  WindowChrome.cpp
  WizardPage.cpp
  ${CMAKE_SOURCE_DIR}/pages/CVarkelMultiplePDFFilesDlg.cpp
  ${CMAKE_SOURCE_DIR}/pages/CVarkelPDFFilePreviewDlg.cpp
  ${CMAKE_SOURCE_DIR}/pages/CVarkelPDFRecDlgProjDlg.cpp
  ${CMAKE_SOURCE_DIR}/pages/CVarkelPDFRecModeDlg.cpp
  ${CMAKE_SOURCE_DIR}/pages/CVarkelPDFSaveFileDlg.cpp)
# Headers with Q_OBJECT outside this folder.
target_sources(pw_wizard PRIVATE
  ${CMAKE_SOURCE_DIR}/pages/CVarkelMultiplePDFFilesDlg.h
  ${CMAKE_SOURCE_DIR}/pages/CVarkelPDFFilePreviewDlg.h
  ${CMAKE_SOURCE_DIR}/pages/CVarkelPDFRecDlgProjDlg.h
  ${CMAKE_SOURCE_DIR}/pages/CVarkelPDFRecModeDlg.h
  ${CMAKE_SOURCE_DIR}/pages/CVarkelPDFSaveFileDlg.h)
target_include_directories(pw_wizard PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(pw_wizard PUBLIC pw_jobs pw_services pw_runstate Qt6::Widgets)
# Images and the style sheet, compiled in from the resource file.
target_sources(pw_wizard PRIVATE ${CMAKE_SOURCE_DIR}/res/pagewright.qrc)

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
