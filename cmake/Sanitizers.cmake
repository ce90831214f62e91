if(KELVARA_SANITIZE AND KELVARA_TSAN)
  message(FATAL_ERROR "KELVARA_SANITIZE and KELVARA_TSAN are separate builds")
endif()

if(KELVARA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# A fuzzing build instruments everything it compiles (the libraries the targets call included)
# for coverage and for memory and undefined-behaviour errors, so a finding is a crash.
if(KELVARA_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Data races in the work that runs on worker threads (scans, searches, saves, deletions).
if(KELVARA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
