# Every outside library, found once at the top so every folder sees the same imported targets.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET GLOBAL SDL2_ttf)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET GLOBAL SDL2_image)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET GLOBAL SDL2_mixer)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libswscale libavutil)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET GLOBAL fribidi)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET GLOBAL opus)

# Boost.Asio (and Beast, for the content service) are header-only; Boost.System is header-only since 1.69.
find_package(Boost 1.74 REQUIRED)
add_library(zorvik_asio INTERFACE)
# DISABLE_STD_ALIGNED_ALLOC: Asio picks aligned_alloc or operator new per translation unit, depending on whether a
# standard header came first; mixed units would free with the wrong call. DISABLE_CO_AWAIT: 1.74's awaitable header
# misses <utility> under C++20, and nothing here uses Asio's coroutines.
target_compile_definitions(zorvik_asio INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_ASIO_DISABLE_STD_ALIGNED_ALLOC BOOST_ASIO_DISABLE_CO_AWAIT)
target_link_libraries(zorvik_asio INTERFACE Boost::headers)
target_link_libraries(zorvik_asio INTERFACE Threads::Threads)

if(ZORVIK_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ZORVIK_BENCH)
  find_package(benchmark REQUIRED)
endif()
