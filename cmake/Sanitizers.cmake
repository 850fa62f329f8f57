# Instrumented native builds (clang or gcc): ZEMQRA_SANITIZE runs every suite under
# AddressSanitizer and UndefinedBehaviorSanitizer; ZEMQRA_BUILD_FUZZERS (clang) adds libFuzzer's
# coverage to all code and builds the fuzz targets; ZEMQRA_THREAD_SANITIZE runs them under
# ThreadSanitizer, for the run's second thread. The first report stops the program.
if(ZEMQRA_SANITIZE OR ZEMQRA_BUILD_FUZZERS)
  if(WIN32)
    message(FATAL_ERROR "the sanitizer and fuzz builds are native only")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
  # Bounds checks in the standard containers the tests and targets use.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
if(ZEMQRA_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "the fuzz targets need clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(ZEMQRA_THREAD_SANITIZE)
  if(WIN32 OR ZEMQRA_SANITIZE OR ZEMQRA_BUILD_FUZZERS)
    message(FATAL_ERROR "the ThreadSanitizer build is native and alone")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
endif()
