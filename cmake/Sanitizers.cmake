# Sanitizer builds keep assertions and the library's debug-build checks (thread and lock
# rules) on, whatever the build type, so that the test runs under them check those too.
if(PELORIN_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -UNDEBUG)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PELORIN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -UNDEBUG)
  add_link_options(-fsanitize=thread)
endif()
