# The browser build (emcmake cmake ...): the same engine and game libraries,
# with what the desktop takes from the system made here instead.
#   - glm, nlohmann-json and stb are header-only: their Debian headers are
#     reached through a folder of links, so nothing else of the system's
#     include folder (glibc's headers) is seen by emcc;
#   - Bullet is compiled from Debian's bullet source package
#     (RAILSHOT_BULLET_SOURCE, unpacked by scripts/install-web-deps.sh);
#   - OpenGL, EGL, SDL2 and threads are empty targets: WebGL2 comes from
#     emcc's own headers and libraries, and the page runs one thread.
# The tests and benchmarks stay desktop-only; the browser test drives the
# page instead (web/test).
set(RAILSHOT_BULLET_SOURCE "" CACHE PATH "Bullet's source folder (with src/)")
if(NOT EXISTS "${RAILSHOT_BULLET_SOURCE}/src/btBulletDynamicsCommon.h")
  message(FATAL_ERROR "RAILSHOT_BULLET_SOURCE must name Bullet's source (scripts/install-web-deps.sh unpacks it)")
endif()
# Built for size (-Os, MinSizeRel): a phone downloads the .wasm, and clang
# 14 crashes splitting some coroutines at -O2 and -O3 (engine/audio's
# AudioSource::PlayLater). Assertions stay on, as in every build.
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_MINSIZEREL "${CMAKE_CXX_FLAGS_MINSIZEREL}")
string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_MINSIZEREL "${CMAKE_C_FLAGS_MINSIZEREL}")
set(RAILSHOT_TESTS OFF CACHE BOOL "" FORCE)
set(RAILSHOT_BENCH OFF CACHE BOOL "" FORCE)

set(_rs_links "${CMAKE_BINARY_DIR}/system-headers")
file(MAKE_DIRECTORY "${_rs_links}")
foreach(dir glm nlohmann)
  if(NOT EXISTS "${_rs_links}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${_rs_links}/${dir}" SYMBOLIC)
  endif()
endforeach()

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${_rs_links}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${_rs_links}")
if(NOT EXISTS "${_rs_links}/stb")
  file(CREATE_LINK "/usr/include/stb" "${_rs_links}/stb" SYMBOLIC)
endif()
add_library(rs_stb STATIC "${CMAKE_SOURCE_DIR}/web/stb.c")
target_include_directories(rs_stb SYSTEM PUBLIC "${_rs_links}/stb")
target_compile_options(rs_stb PRIVATE -w -Wno-error)
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_link_libraries(PkgConfig::STB INTERFACE rs_stb)
add_library(OpenGL::OpenGL INTERFACE IMPORTED)
add_library(OpenGL::EGL INTERFACE IMPORTED)
add_library(SDL2::SDL2 INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)

# Bullet: the three libraries the engine links, built without our warning
# flags (it is not our code).
file(GLOB_RECURSE _rs_bullet_sources
  "${RAILSHOT_BULLET_SOURCE}/src/LinearMath/*.cpp"
  "${RAILSHOT_BULLET_SOURCE}/src/BulletCollision/*.cpp"
  "${RAILSHOT_BULLET_SOURCE}/src/BulletDynamics/*.cpp")
add_library(rs_bullet STATIC ${_rs_bullet_sources})
target_include_directories(rs_bullet SYSTEM PUBLIC "${RAILSHOT_BULLET_SOURCE}/src")
target_compile_options(rs_bullet PRIVATE -w -Wno-error)
set(BULLET_INCLUDE_DIRS "${RAILSHOT_BULLET_SOURCE}/src")
set(BULLET_LIBRARIES rs_bullet)

# libc++ 13 has only the Coroutines TS library (see engine/core/coroutine.h),
# which clang 14 accepts with a warning; emscripten's inline JavaScript
# (EM_ASM) names its arguments $0, $1, which -Wpedantic warns about.
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)

# Exceptions are caught at the engine's callback boundary, so they must work
# in the page too.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The content folder as the page's file system has it (preloaded there).
set(RAILSHOT_CONTENT_DIR "/content")
