# Warnings that the code keeps clean in both builds; errors when ZEMQRA_WARNINGS_AS_ERRORS is on.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion
                                                  -Wno-sign-conversion)
if(ZEMQRA_WARNINGS_AS_ERRORS)
  target_compile_options(project_warnings INTERFACE -Werror)
endif()
