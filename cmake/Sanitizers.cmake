# VORBEL_SANITIZE: empty, "address;undefined" or "thread"; applied to every target of the project.
set(VORBEL_SANITIZE "" CACHE STRING "Sanitizers to build with (address;undefined or thread)")
if(VORBEL_SANITIZE)
  list(JOIN VORBEL_SANITIZE "," _vorbel_sanitizers)
  add_compile_options(-fsanitize=${_vorbel_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_vorbel_sanitizers})
endif()
