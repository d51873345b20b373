# The one set of warnings every C++ target of the project is built with:
# include this file, and every target made after it in that directory and
# below links launcher_warnings. CI turns the warnings into errors by
# setting LAUNCHER_WERROR=ON in the environment of the first configure.
include_guard(GLOBAL)

option(LAUNCHER_WERROR "Treat warnings as errors" "$ENV{LAUNCHER_WERROR}")

add_library(launcher_warnings INTERFACE)
target_compile_options(launcher_warnings INTERFACE -Wall -Wextra -Wpedantic $<$<BOOL:${LAUNCHER_WERROR}>:-Werror>)
link_libraries(launcher_warnings)
