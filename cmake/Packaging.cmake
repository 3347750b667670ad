# The release, made from the win32 build by `cmake --build --preset win32 --target package`:
#   pogoda-<version>-win32.zip   pogoda.exe, the readmes and THIRD-PARTY-NOTICES.txt
#   pogoda-<version>-win32.exe   the installer (NSIS) of the same files
#   SHA256SUMS                   the checksums of both
# in the build folder; a build for the example informer address adds "-demo" to the names.
# pogoda.exe goes in as built: the very file the GUI tests run.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(POGODA_MAKENSIS makensis)

set(POGODA_RELEASE_VERSION "${PROJECT_VERSION}.0")
set(POGODA_RELEASE_NAME "pogoda-${POGODA_RELEASE_VERSION}-win32")
if(POGODA_DEMO_BUILD)
  # Built for the example informer address (cmake/Addresses.cmake): say so in the file name.
  string(APPEND POGODA_RELEASE_NAME "-demo")
endif()

# The notices and readmes are made here; Makefiles do not create their folder as Ninja does.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/release)
set(notices ${CMAKE_BINARY_DIR}/release/THIRD-PARTY-NOTICES.txt)
add_custom_command(
  OUTPUT ${notices}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/make_notices.py ${notices}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/make_notices.py
  COMMENT "Collecting the third-party notices")

# The readmes name the addresses the program was built with.
set(readmes)
foreach(lang ru en)
  set(readme ${CMAKE_BINARY_DIR}/release/readme-${lang}.txt)
  add_custom_command(
    OUTPUT ${readme}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/make_readme.py
            ${PROJECT_SOURCE_DIR}/packaging/readme-${lang}.txt ${readme}
            ${POGODA_INFORMER_URL} ${POGODA_FORECAST_URL} ${POGODA_CITY_URL} ${POGODA_DEMO_BUILD}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/make_readme.py ${PROJECT_SOURCE_DIR}/packaging/readme-${lang}.txt
    COMMENT "Writing readme-${lang}.txt"
    VERBATIM)
  list(APPEND readmes ${readme})
endforeach()

if(POGODA_MAKENSIS)
  add_custom_target(package
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/make_release.py
            --name ${POGODA_RELEASE_NAME} --version ${POGODA_RELEASE_VERSION}
            --source-dir ${PROJECT_SOURCE_DIR} --output-dir ${CMAKE_BINARY_DIR}
            --installer-script ${PROJECT_SOURCE_DIR}/packaging/installer.nsi
            --makensis ${POGODA_MAKENSIS}
            $<TARGET_FILE:pogoda> ${readmes} ${notices}
    DEPENDS pogoda ${notices} ${readmes}
            ${PROJECT_SOURCE_DIR}/packaging/make_release.py ${PROJECT_SOURCE_DIR}/packaging/installer.nsi
    COMMENT "Making ${POGODA_RELEASE_NAME}.zip, its installer and SHA256SUMS"
    VERBATIM)
else()
  add_custom_target(package
    COMMAND ${CMAKE_COMMAND} -E echo "makensis is not installed (run scripts/bootstrap)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
