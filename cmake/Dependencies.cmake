# Every outside library the project links, found through pkg-config or CMake's own modules.
# scripts/bootstrap installs the Debian packages that provide them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)

pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo pangoft2 fontconfig)
# litehtml: lays out and draws the in-app HTML pages through our container (platform/graphics/html).
find_package(litehtml REQUIRED)
pkg_check_modules(PROTOBUF_C REQUIRED IMPORTED_TARGET libprotobuf-c)
# GIO's D-Bus client: the desktop's location service (platform/services/SystemLocationService).
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
# SDL2 only for the display module that --window loads; without it the application still builds, headless.
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
# X11 with its test extension: the window's program test drives a virtual display with them.
pkg_check_modules(XTEST IMPORTED_TARGET xtst x11)

# GIF has no pkg-config file on Debian.
find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
find_library(GIF_LIBRARY gif REQUIRED)
add_library(PkgConfig::GIF INTERFACE IMPORTED)
target_include_directories(PkgConfig::GIF INTERFACE ${GIF_INCLUDE_DIR})
target_link_libraries(PkgConfig::GIF INTERFACE ${GIF_LIBRARY})

# cpp-httplib: only the sandbox includes it. Debian ships it as a compiled library (libcpp-httplib) whose
# pkg-config file carries the feature definitions it was built with; they must match, so they come from there.
find_package(OpenSSL REQUIRED)
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
add_library(httplib_target INTERFACE)
if(HTTPLIB_FOUND)
  target_link_libraries(httplib_target INTERFACE PkgConfig::HTTPLIB)
else()
  find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
  target_include_directories(httplib_target INTERFACE ${HTTPLIB_INCLUDE_DIR})
  target_compile_definitions(httplib_target INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)
endif()
target_link_libraries(httplib_target INTERFACE OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
