# Initial cache for a libFuzzer build (cmake -C): clang, every object
# instrumented for coverage and checked by ASan and UBSan; the fuzz targets
# themselves link libFuzzer (see CMakeLists.txt beside this file).
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(MIMLOW_FUZZ ON CACHE BOOL "")
set(MIMLOW_BUILD_ASSETS_TOOL OFF CACHE BOOL "")
set(fuzz_flags "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${fuzz_flags}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${fuzz_flags}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
