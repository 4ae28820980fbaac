# The Windows program, cross-built with mingw-w64 (cmake/mingw-w64.cmake, the
# preset "windows"), tested under Wine and packed as a zip. Included from
# CMakeLists.txt before its targets are made.

# GCC 12 sees overlapping copies in std::u16string's operator+ when it
# optimises; they are not there (GCC bug 105651, fixed in GCC 13).
add_compile_options(-Wno-restrict)

# One program file that needs no DLL beside it: zlib's static library too,
# not its import library (libz-mingw-w64-dev has both).
add_link_options(-static)
set(ZLIB_USE_STATIC_LIBS ON)

# The program's resources (windows/kelvara-docs.rc): its manifest, version
# information and icon. windres finds the manifest and the icon beside the
# .rc file.
enable_language(RC)
set(KELVARA_RESOURCES ${CMAKE_SOURCE_DIR}/windows/kelvara-docs.rc)
set_source_files_properties(${KELVARA_RESOURCES} PROPERTIES
  COMPILE_DEFINITIONS "KELVARA_VERSION=${PROJECT_VERSION};\
KELVARA_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};KELVARA_VERSION_MINOR=${PROJECT_VERSION_MINOR};\
KELVARA_VERSION_PATCH=${PROJECT_VERSION_PATCH}"
  INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/windows
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/windows/kelvara-docs.exe.manifest;\
${CMAKE_SOURCE_DIR}/windows/kelvara-docs.ico")

# What needs the targets and settings of CMakeLists.txt, once they are made.
function(kelvara_windows_targets)
  # Windows Sockets; Schannel (secur32) and the certificate store (crypt32)
  # for TLS; WinHTTP for the user's proxy settings; the system's random
  # numbers (bcrypt) for the names of temporary files.
  target_link_libraries(kelvara PUBLIC ws2_32 secur32 crypt32 winhttp bcrypt)
  target_sources(kelvara-docs PRIVATE ${KELVARA_RESOURCES})
  if(KELVARA_BUILD_TESTS)
    foreach(test_program kelvara-tests kelvara-netns-tests)
      target_sources(${test_program} PRIVATE tests/support/binary_mode_win32.cc)
    endforeach()
    # The user's proxy settings, written by the test: in the namespace tests,
    # which run in a Wine prefix of their own.
    target_sources(kelvara-netns-tests PRIVATE src/proxy/proxy_settings_win32_test.cc)
    kelvara_windows_tests()
  endif()
endfunction()
cmake_language(DEFER CALL kelvara_windows_targets)

# The program, its html folder and a README.txt for its user at the top of
# the install folder and of the zip: unpacked anywhere, the program finds
# html\ beside it. The README names the wiki's host of this build and has
# the CR LF line ends of a Windows text file.
set(KELVARA_PROGRAM_FOLDER .)
configure_file(windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION ${KELVARA_PROGRAM_FOLDER})
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kelvara-docs)
set(KELVARA_ZIP_NAME kelvara-docs-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_FILE_NAME ${KELVARA_ZIP_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(NOT KELVARA_BUILD_TESTS)
  return()
endif()

# Debian has no mingw build of GoogleTest: its source package is built here
# with the same compilers, and find_package(GTest) takes that build.
set(KELVARA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's sources (the Debian package googletest)")
include(FetchContent)
FetchContent_Declare(GTest SOURCE_DIR ${KELVARA_GOOGLETEST_SOURCE} OVERRIDE_FIND_PACKAGE)
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
FetchContent_MakeAvailable(GTest)

# The tests run the programs under Wine (the emulator of the preset), in a
# Wine prefix of the build folder's own, in a UTF-8 locale: Wine names the
# files of Windows programs in the locale's encoding, and in the C locale
# makes no name beyond ASCII. Test programs are listed when the tests start,
# so building needs no Wine.
set(KELVARA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
set(KELVARA_WINE_ENVIRONMENT WINEPREFIX=${KELVARA_WINEPREFIX} WINEDEBUG=-all LC_ALL=C.UTF-8)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${KELVARA_WINE_ENVIRONMENT} ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# The Windows program's output is compared with the POSIX program's.
set(KELVARA_POSIX_PROGRAM ${CMAKE_SOURCE_DIR}/build/default/kelvara-docs CACHE FILEPATH
    "The POSIX build's kelvara-docs, whose output the Windows program must match")
# The release zip is tested as CPack packs this build's program (its target
# "package", which scripts/test-windows.sh builds): the program of the same
# sources and options as the workflow preset "windows-zip" builds for a
# release without the tests (scripts/package-windows.sh), so the tests need
# no second build of it.
set(KELVARA_RELEASE_ZIP ${CMAKE_BINARY_DIR}/${KELVARA_ZIP_NAME}.zip)

# The tests that run programs in the network namespace, each with a Wine of
# its own there (tests/windows/own-wine.sh). The POSIX-only forms of these
# tests (netns, tls, whole_program, browser) are left out by the preset.
# A test under Wine, with kelvara_test's options (cmake/tests.cmake): it
# waits, on Wine's start, the servers and the program's pauses, in the Wine
# environment of the build.
function(wine_test)
  kelvara_test(${ARGN} WAITS COST 100 ENVIRONMENT ${KELVARA_WINE_ENVIRONMENT})
endfunction()

function(kelvara_windows_tests)
  set(top ${CMAKE_SOURCE_DIR})
  set(own_wine ${top}/tests/windows/own-wine.sh)
  set(python ${Python3_EXECUTABLE})
  # The test that compares the two programs' runs, the two programs, and
  # them with the whole job alone.
  set(whole_job ${top}/tests/windows/whole_program_test.py)
  set(programs ${KELVARA_POSIX_PROGRAM} $<TARGET_FILE:kelvara-docs>)
  set(the_whole_job_only --only WholeJobTest.test_the_whole_job ${programs})
  wine_test(NAME windows_netns
            COMMAND ${top}/tests/in-netns.sh --hosts ${CMAKE_BINARY_DIR}/netns-hosts ${own_wine}
                    wine $<TARGET_FILE:kelvara-netns-tests>)
  wine_test(NAME windows_whole_program
            COMMAND ${top}/tests/with-sample-wiki.sh ${own_wine} ${python} ${whole_job} ${programs})
  # Pictures of the dialog land in the build folder's windows_dialog/.
  wine_test(NAME windows_dialog LOCKS display
            COMMAND ${top}/tests/with-sample-wiki.sh
                    xvfb-run -a -s "-screen 0 1024x768x24" ${own_wine} ${python}
                    ${top}/tests/windows/dialog_test.py ${programs}
                    ${CMAKE_BINARY_DIR}/windows_dialog)
  wine_test(NAME windows_zip
            COMMAND ${top}/tests/with-sample-wiki.sh ${own_wine}
                    ${top}/tests/windows/zip_test.sh ${KELVARA_RELEASE_ZIP} ${KELVARA_POSIX_PROGRAM}
                    ${PROJECT_VERSION})
  # The TLS layer against nginx's test ports: Wine's Schannel trusts the
  # roots of the namespace, where the tests' CA is the only one.
  wine_test(NAME windows_tls
            COMMAND ${top}/tests/with-sample-wiki.sh --https good --proxy --resolves-to 127.0.0.1
                    ${own_wine} wine $<TARGET_FILE:kelvara-tls-tests>)
  # The whole job with the wiki moved to HTTPS, and with its certificate
  # refused: the same bytes as the POSIX program's.
  wine_test(NAME windows_https
            COMMAND ${top}/tests/with-sample-wiki.sh --https good ${own_wine} ${python} ${whole_job}
                    ${the_whole_job_only})
  # Another program holds the reference page or the keyword file for a
  # moment, then for longer than the program waits (kelvara-hold-file).
  add_executable(kelvara-hold-file tests/windows/hold_file.cc)
  wine_test(NAME windows_busy_file
            COMMAND ${top}/tests/with-sample-wiki.sh ${own_wine} ${python}
                    ${top}/tests/windows/busy_file_test.py $<TARGET_FILE:kelvara-docs>
                    $<TARGET_FILE:kelvara-hold-file>)
  # Two runs on one BlitzMax folder at once, the first stopped while it
  # holds the folder's lock; a reference page that is a link.
  wine_test(NAME windows_outputs
            COMMAND ${top}/tests/with-sample-wiki.sh ${own_wine} ${python}
                    ${top}/tests/windows/outputs_test.py $<TARGET_FILE:kelvara-docs>
                    $<TARGET_FILE:kelvara-hold-file>)
  wine_test(NAME windows_refused_certificate
            COMMAND ${top}/tests/with-sample-wiki.sh --https self-signed ${own_wine} ${python}
                    ${whole_job} --only RefusedWikiTest ${programs})
  # The network, the same bytes as the POSIX program's: the wiki on IPv6
  # only; a name whose first address drops every connect (well within the
  # 30 s of a connect time-out); the wiki only through tinyproxy, named in
  # the environment (plain HTTP, then HTTPS in its tunnels) or in the
  # user's proxy settings of Wine's registry.
  wine_test(NAME windows_ipv6
            COMMAND ${top}/tests/with-sample-wiki.sh --listen ::1 ${own_wine} ${python} ${whole_job}
                    ${the_whole_job_only})
  wine_test(NAME windows_address_race
            COMMAND ${top}/tests/with-sample-wiki.sh --resolves-to "::1 127.0.0.1" --silent ::1
                    ${own_wine} ${python} ${whole_job} --within 30 ${the_whole_job_only})
  wine_test(NAME windows_proxy
            COMMAND ${top}/tests/with-sample-wiki.sh --https good --proxy ${own_wine} ${python}
                    ${whole_job} --proxy http://127.0.0.1:3128 ${the_whole_job_only})
  wine_test(NAME windows_registry_proxy
            COMMAND ${top}/tests/with-sample-wiki.sh --proxy ${own_wine} ${python} ${whole_job}
                    --registry-proxy 127.0.0.1:3128 ${the_whole_job_only})
  # The whole job over HTTPS through Schannel, each server in a namespace of
  # its own (tests/https_keepalive_test.py's): nginx with gzip, closing kept
  # connections after a few requests; a server that closes each connection
  # after one answer without saying so; one that answers HTTP/1.0.
  foreach(server nginx_gzip close_after_one http10)
    wine_test(NAME windows_https_keepalive_${server}
              COMMAND ${python} ${top}/tests/windows/https_keepalive_test.py ${programs} ${server})
  endforeach()
  # Servers that misbehave, through Schannel (tests/misbehaving_servers_test.py):
  # a second answer nobody asked for, a stray CR LF, a body past its length,
  # a head of 300 MB; the drip (three tries of a minute) on its own.
  set(misbehaving ${python} ${top}/tests/misbehaving_servers_test.py --wine
                  $<TARGET_FILE:kelvara-docs>)
  wine_test(NAME windows_misbehaving_servers
            COMMAND ${misbehaving} unasked_answer stray_crlf long_body huge_head)
  wine_test(NAME windows_misbehaving_server_drip LABELS long COMMAND ${misbehaving} drip)
  set_tests_properties(windows_misbehaving_server_drip PROPERTIES TIMEOUT 550)
  add_test(NAME windows_resources
           COMMAND ${python} ${top}/tests/windows/resources_test.py $<TARGET_FILE:kelvara-docs>
                   ${PROJECT_VERSION} ${top}/windows/kelvara-docs.ico)
endfunction()
