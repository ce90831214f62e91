# Applied per target so third-party code pulled in through headers is not affected.
function(kelvara_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wconversion -Wsign-conversion
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(KELVARA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
