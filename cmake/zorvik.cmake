# Helpers shared by every folder's CMakeLists.txt.

# Adds every immediate subfolder of DIR that has a CMakeLists.txt, in name order.
function(zorvik_add_subdirs dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}/${dir}"
       "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child ${children})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt")
      add_subdirectory("${dir}/${child}")
    endif()
  endforeach()
endfunction()

# A platform layer library: platform/<name>/*.cpp -> zorvik_<name>, include root platform/.
# Extra arguments are the libraries it links.
function(zorvik_platform_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(zorvik_${name} STATIC ${srcs})
  target_include_directories(zorvik_${name} PUBLIC "${CMAKE_SOURCE_DIR}/platform")
  target_compile_definitions(zorvik_${name} PUBLIC
    ZORVIK_RESOURCES_DIR="${ZORVIK_RESOURCES_DIR}")
  if(ARGN)
    target_link_libraries(zorvik_${name} PUBLIC ${ARGN})
  endif()
  target_link_libraries(zorvik_platform INTERFACE zorvik_${name})
endfunction()

# A service library: services/<name>/*.cpp -> zorvik_services_<name>.
function(zorvik_service_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(zorvik_services_${name} STATIC ${srcs})
  target_include_directories(zorvik_services_${name} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/platform")
  if(ARGN)
    target_link_libraries(zorvik_services_${name} PUBLIC ${ARGN})
  endif()
  target_link_libraries(zorvik_services_lib INTERFACE zorvik_services_${name})
endfunction()

# The game library: every .cpp under the game folders; include root is the project root.
function(zorvik_game_library)
  set(srcs "")
  foreach(dir core game content online chat presentation scene)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND srcs ${s})
  endforeach()
  add_library(zorvik_game STATIC ${srcs})
  target_include_directories(zorvik_game PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(zorvik_game PUBLIC zorvik_platform OpenSSL::Crypto)
endfunction()

# A GoogleTest executable registered with ctest: zorvik_test(NAME SOURCES... LIBS lib...)
function(zorvik_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock zorvik_test_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    ZORVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZORVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
